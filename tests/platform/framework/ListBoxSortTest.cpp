// A heading click on a long list sorts away from the GUI thread: what reads the rows
// while the sort is in flight, and what changes them, meets a consistent list. Runs under
// ThreadSanitizer too.
#include "WaitFor.h"

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

QTableView* view(fw::ListBox& list) { return static_cast<QTableView*>(list.widget()); }

QStringList column(const fw::ListBox& list, int c = 0) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Cell(r, c);
  return out;
}

struct ListWindow : fw::Window {
  explicit ListWindow(int columns = 1) : list(*this, columns) {
    setBounds(0, 0, 300, 300);
    list.setBounds(0, 0, 300, 300);
    list.setHasHeading(true);
  }
  fw::ListBox list;
};

// Every list of two rows or more sorts away from the GUI thread here.
struct ListBoxSort : ::testing::Test {
  ListBoxSort() { fw::ListBox::setSortAwayFromForTests(2); }
  ~ListBoxSort() override { fw::ListBox::setSortAwayFromForTests(-1); }
};

}  // namespace

// A sort away from the GUI thread leaves the rows as they were until it lands, in one
// step, whatever reads them meanwhile; what happens to the list before it lands
// supersedes it (a second click), drops it (the sorted column set to none, as a search or
// a rebuild sets it; another Sort), or has it made again from the rows as they are then
// (a row removed, a cell edited): the landed order is always that of the rows it lands on.
TEST_F(ListBoxSort, ASortInFlightLandsOnTheRowsAsTheyAreOrNotAtAll) {
  const QStringList texts = {"pear", "Apple", "fig", "banana", "Cherry", "date"};
  const struct {
    const char* meanwhile;
    std::function<void(fw::ListBox&)> act;
    QStringList landed;  // column 0 at the end
    int sorted;          // Sorted events
  } cases[] = {
      {"nothing", [](fw::ListBox&) {}, {"Apple", "banana", "Cherry", "date", "fig", "pear"}, 1},
      {"a second click",
       [](fw::ListBox& l) { Q_EMIT view(l)->horizontalHeader()->sectionClicked(0); },
       {"pear", "fig", "date", "Cherry", "banana", "Apple"},
       1},
      {"a click on the other column",
       [](fw::ListBox& l) { Q_EMIT view(l)->horizontalHeader()->sectionClicked(1); },
       {"date", "Cherry", "banana", "fig", "Apple", "pear"},
       1},
      {"the sorted column set to none", [](fw::ListBox& l) { l.setSortedColumn(-1); }, texts, 0},
      {"a sort at once",
       [](fw::ListBox& l) {
         l.setSortedColumn(1);
         l.Sort();
       },
       {"date", "Cherry", "banana", "fig", "Apple", "pear"},
       0},
      {"a row removed",
       [](fw::ListBox& l) { l.RemoveRow(1); },
       {"banana", "Cherry", "date", "fig", "pear"},
       1},
      {"a cell edited",
       [](fw::ListBox& l) { l.setCell(0, 0, "Avocado"); },
       {"Apple", "Avocado", "banana", "Cherry", "date", "fig"},
       1},
      {"the rows refilled",
       [](fw::ListBox& l) {
         l.DeleteAllRows();
         for (const char* t : {"kiwi", "Grape", "lime"}) l.AddRow(QStringList{t, ""});
       },
       {"Grape", "kiwi", "lime"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    ListWindow w(2);
    const QStringList second = {"5", "4", "3", "2", "1", "0"};  // column 1, reversed
    for (int i = 0; i < texts.size(); ++i) w.list.AddRow(QStringList{texts[i], second[i]});
    w.list.setSelected(2, true);  // fig
    int sorted = 0;
    w.list.Sorted = [&] { ++sorted; };
    Q_EMIT view(w.list)->horizontalHeader()->sectionClicked(0);
    ASSERT_TRUE(w.list.Sorting());
    // Meanwhile the rows are whole and as they were.
    EXPECT_EQ(column(w.list), texts);
    EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{2}));
    c.act(w.list);
    ASSERT_TRUE(waitFor([&] { return !w.list.Sorting(); }));
    QCoreApplication::processEvents();  // a dropped sort's thread hands back its job
    EXPECT_EQ(column(w.list), c.landed);
    EXPECT_EQ(sorted, c.sorted);
    const int fig = static_cast<int>(column(w.list).indexOf("fig"));
    if (fig >= 0) {
      EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{fig}));
    }
  }
  // A list that goes with a sort in flight takes its thread with it.
  {
    auto w = std::make_unique<ListWindow>();
    for (const QString& t : texts) w->list.AddRow(t);
    Q_EMIT view(w->list)->horizontalHeader()->sectionClicked(0);
    ASSERT_TRUE(w->list.Sorting());
    w.reset();
    QCoreApplication::processEvents();
  }
}

namespace {

// A list of `n` rows "Song NNN" in a scrambled order, in a window of a few rows' height.
std::unique_ptr<ListWindow> scrambled(int n) {
  auto w = std::make_unique<ListWindow>(2);
  for (int i = 0; i < n; ++i) {
    w->list.AddRow(QStringList{QString("Song %1").arg((i * 37) % n, 3, 10, QChar('0')), ""});
  }
  return w;
}

// Clicks the heading of column 0 and waits for the sort to land.
void sortLands(fw::ListBox& list) {
  Q_EMIT view(list)->horizontalHeader()->sectionClicked(0);
  ASSERT_TRUE(list.Sorting());
  ASSERT_TRUE(waitFor([&] { return !list.Sorting(); }));
}

void mouse(fw::ListBox& list, QEvent::Type type, int row, Qt::KeyboardModifiers mods = {}) {
  QWidget* vp = view(list)->viewport();
  const QPoint p = view(list)->visualRect(view(list)->model()->index(row, 0)).center();
  QMouseEvent e(type, QPointF(p), vp->mapToGlobal(QPointF(p)), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods);
  QApplication::sendEvent(vp, &e);
}

int rowOf(const fw::ListBox& list, const QString& text) {
  return static_cast<int>(column(list).indexOf(text));
}

}  // namespace

// What waits for the user names a row by its place: the open in-place editor, a press
// whose release selects the pressed row alone, the row a Shift selection grows from. When
// a sort lands meanwhile, each goes on naming the row it named: the editor moves with its
// row (and the view with it), and is committed to that row.
TEST_F(ListBoxSort, WhatWaitsForTheUserFollowsItsRowWhenASortLands) {
  {
    SCOPED_TRACE("an open editor");
    auto w = scrambled(60);
    std::vector<std::pair<int, int>> actions;
    int lost = 0;
    w->list.CellAction = [&](int r, int c) { actions.emplace_back(r, c); };
    w->list.CellLostFocus = [&](int, int) { ++lost; };
    w->Show();
    const QString edited = w->list.Cell(3, 0);  // "Song 111" of 60: lands far below
    w->list.EditCell(3, 0);
    auto* editor = view(w->list)->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Typed");
    sortLands(w->list);
    const int now = rowOf(w->list, edited);
    ASSERT_NE(now, 3);
    ASSERT_TRUE(w->list.Editing());
    QApplication::processEvents();  // the view lays its rows and editors out again
    // In sight, over its row.
    const QRect cell = view(w->list)->visualRect(view(w->list)->model()->index(now, 0));
    EXPECT_TRUE(view(w->list)->viewport()->rect().contains(cell)) << now;
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->geometry().center().y(), cell.center().y());
    EXPECT_EQ(editor->text(), "Typed");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(editor, &enter);
    QApplication::processEvents();
    EXPECT_EQ(w->list.Cell(now, 0), "Typed");
    EXPECT_EQ(rowOf(w->list, edited), -1);
    EXPECT_EQ(actions, (std::vector<std::pair<int, int>>{{now, 0}}));
    EXPECT_EQ(lost, 1);
  }
  {
    SCOPED_TRACE("a press on a selected row, released after the landing");
    auto w = scrambled(60);
    w->list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    w->list.setSelected(2, true);
    w->list.setSelected(3, true);
    const QString pressed = w->list.Cell(3, 0);
    mouse(w->list, QEvent::MouseButtonPress, 3);  // keeps both for a drag, until released
    sortLands(w->list);
    mouse(w->list, QEvent::MouseButtonRelease, 3);
    EXPECT_EQ(w->list.SelectedRows(), (std::vector<int>{rowOf(w->list, pressed)}));
  }
  {
    SCOPED_TRACE("a Shift selection's first row");
    auto w = scrambled(60);
    w->list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    const QString first = w->list.Cell(3, 0);
    mouse(w->list, QEvent::MouseButtonPress, 3);
    mouse(w->list, QEvent::MouseButtonRelease, 3);
    sortLands(w->list);
    const int from = rowOf(w->list, first);
    const int to = from + 2;
    view(w->list)->scrollTo(view(w->list)->model()->index(to, 0));
    mouse(w->list, QEvent::MouseButtonPress, to, Qt::ShiftModifier);
    mouse(w->list, QEvent::MouseButtonRelease, to, Qt::ShiftModifier);
    EXPECT_EQ(w->list.SelectedRows(), (std::vector<int>{from, from + 1, from + 2}));
  }
}

// Rows made anew under an open editor (a refill) or its own row removed: the edit is given
// up, nothing is committed, and the list says once that its editor closed.
TEST_F(ListBoxSort, AnEditorWhoseRowsAreMadeAnewIsGivenUpAndSaysSo) {
  const std::function<void(fw::ListBox&)> changes[] = {
      [](fw::ListBox& l) { l.AddRows(std::vector<fw::ListBox::Row>(3)); },
      [](fw::ListBox& l) { l.RemoveRow(3); },
      [](fw::ListBox& l) {
        l.RemoveRows({0, 3});
      },
      [](fw::ListBox& l) { l.DeleteAllRows(); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    auto w = scrambled(10);
    int actions = 0, lost = 0;
    w->list.CellAction = [&](int, int) { ++actions; };
    w->list.CellLostFocus = [&](int, int) { ++lost; };
    w->Show();
    w->list.EditCell(3, 0);
    ASSERT_TRUE(w->list.Editing());
    changes[i](w->list);
    QApplication::processEvents();
    EXPECT_FALSE(w->list.Editing());
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(actions, 0);
  }
}
