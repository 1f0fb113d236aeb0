// The list box under real X input: rows dragged with the mouse land where the
// pointer lets them go, and the screen shows the new order.
#include "Desktop.h"

#include "platform/framework/DragItem.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTableView>

namespace {

// A two-column list of five known rows, with multiple selection, dragging and reordering all on,
// so both tests start from the order One to Five.
class ListWindow : public fw::Window {
 public:
  ListWindow() : list(*this, 2) {
    setTitle(QStringLiteral("List drag"));
    setBounds(100, 100, 320, 260);
    list.setBounds(10, 10, 300, 240);
    list.setHasHeading(true);
    list.setHeading(0, QStringLiteral("Title"));
    list.setHeading(1, QStringLiteral("Length"));
    list.setColumnWidths(QStringLiteral("*, 80"));
    // The pointer positions in the tests rest on this height: row r covers y from r * 20 to r * 20
    // + 19, with its centre at r * 20 + 10.
    list.setDefaultRowHeight(20);
    list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    list.setEnableDrag(true);
    list.setEnableDragReorder(true);
    for (const char* t : {"One", "Two", "Three", "Four", "Five"})
      list.AddRow(QStringList{t, "00:03:00"});
  }
  fw::ListBox list;
};

// Stands clear of the list window (x from 500, where the list ends at 420) and keeps the text of
// each drop in order, so a second drop would show as a second entry.
class TextTarget : public fw::Window {
 public:
  TextTarget() {
    setTitle(QStringLiteral("Drop target"));
    setBounds(500, 100, 200, 200);
    AcceptTextDrop();
  }
  void Event_DropObject(fw::DragItem& item, int) override { texts << item.Text(); }
  QStringList texts;
};

QStringList titles(const fw::ListBox& list) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Cell(r, 0);
  return out;
}

}  // namespace

TEST(DesktopList, DraggingTwoSelectedRowsWithTheMouseMovesThemBelowTheRowWhereTheyAreDropped) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  ListWindow w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  // The viewport leaves out the heading, so y 0 is the top of the first row.
  QWidget* rows = static_cast<QTableView*>(w.list.widget())->viewport();
  auto rowCentre = [&](int r) { return desktop::globalPos(rows, QPoint(60, r * 20 + 10)); };
  QList<int> positions;
  // Only notes the position and returns false; the new order checked below has to come from the
  // list itself.
  w.list.DragReorderRows = [&](int position, int) {
    positions << position;
    return false;
  };

  desktop::click(rowCentre(0));
  desktop::keyDown(QStringLiteral("ctrl"));
  desktop::click(rowCentre(1));
  desktop::keyUp(QStringLiteral("ctrl"));
  // X input arrives asynchronously, and a drag begun before both rows are selected would not carry
  // the pair.
  ASSERT_TRUE(desktop::waitUntil([&] { return w.list.SelCount() == 2; }));

  // Grab "Two" and let go in the lower half of "Four".
  desktop::drag(rowCentre(1), rowCentre(3) + QPoint(0, 6), 12);
  ASSERT_TRUE(desktop::waitUntil([&] { return !positions.isEmpty(); }));
  // The position counts gaps in the old order: the drop at y 76 is in the lower half of row 3 (60
  // to 79), so gap 4. With the two dragged rows taken out from above it, they land at index 2.
  EXPECT_EQ(positions, QList<int>{4});
  EXPECT_EQ(titles(w.list), (QStringList{"Three", "Four", "One", "Two", "Five"}));
  EXPECT_TRUE(w.list.Selected(2) && w.list.Selected(3));

  const QImage shot = desktop::screenshot(w.widget(), QStringLiteral("list-drag-reordered"));
  EXPECT_FALSE(shot.isNull());
  w.Close();
}

TEST(DesktopList, RowsDraggedOutOfTheListCarryTheItemsTheDragRowHandlerGaveThem) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  ListWindow w;
  TextTarget target;
  w.Open();
  target.Open();
  target.Show();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  QWidget* rows = static_cast<QTableView*>(w.list.widget())->viewport();
  w.list.DragRow = [&](fw::DragItem& drag, int) {
    for (int r = 0; r < w.list.RowCount(); ++r) {
      if (!w.list.Selected(r)) continue;
      drag.AddItem(0, 0, 20, 4);
      drag.setText(w.list.Cell(r, 0));
    }
    return true;
  };
  bool reordered = false;
  w.list.DragReorderRows = [&](int, int) { return reordered = true; };

  // The click selects the row for the DragRow handler to find, and leaves the pointer where the
  // gesture's mousedown needs it.
  const QPoint from = desktop::globalPos(rows, QPoint(60, 30));  // "Two"
  desktop::click(from);
  // A drag out of the list runs the system's drag loop inside the move that
  // starts it, so the whole gesture is handed to xdotool at once and the
  // event loop runs while it plays.
  const QPoint to = desktop::centreOf(target.widget());
  QStringList gesture{"mousedown", "1"};
  // Twenty moves 50 ms apart; at i = 20 the point is exactly the target's centre.
  for (int i = 1; i <= 20; ++i) {
    const QPoint p = from + (to - from) * i / 20;
    gesture << "sleep"
            << "0.05"
            << "mousemove" << QString::number(p.x()) << QString::number(p.y());
  }
  gesture << "sleep"
          << "0.3"
          << "mouseup"
          << "1";
  ASSERT_TRUE(QProcess::startDetached("xdotool", gesture));
  ASSERT_TRUE(desktop::waitUntil([&] { return !target.texts.isEmpty(); }));
  EXPECT_EQ(target.texts, QStringList{"Two"});
  EXPECT_FALSE(reordered);
  EXPECT_EQ(titles(w.list), (QStringList{"One", "Two", "Three", "Four", "Five"}));
  w.Close();
  target.Close();
}
