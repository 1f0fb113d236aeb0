#include "RecordingApplication.h"
#include "WaitFor.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Memory.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/Picture.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <tuple>
#include <utility>

namespace {

QTableView* view(fw::ListBox& list) { return static_cast<QTableView*>(list.widget()); }

// A press, move or release on the list's rows area, at a point of its viewport.
void mouse(fw::ListBox& list, QEvent::Type type, QPoint p, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWidget* vp = view(list)->viewport();
  QMouseEvent e(type, QPointF(p), vp->mapToGlobal(QPointF(p)),
                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, mods);
  QApplication::sendEvent(vp, &e);
}

void click(fw::ListBox& list, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  mouse(list, QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
  mouse(list, QEvent::MouseButtonRelease, p, Qt::NoButton, mods);
}

QPoint rowPoint(fw::ListBox& list, int row, int x = 5) {
  return QPoint(x, row * list.RowHeight() + list.RowHeight() / 2);
}

void key(fw::ListBox& list, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier,
         const QString& text = {}) {
  QKeyEvent e(QEvent::KeyPress, qtKey, mods, text);
  QApplication::sendEvent(list.widget(), &e);
}

QStringList column(const fw::ListBox& list, int c = 0) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Cell(r, c);
  return out;
}

std::vector<int> selectedRows(const fw::ListBox& list) {
  std::vector<int> out;
  for (int r = 0; r < list.RowCount(); ++r) {
    if (list.Selected(r)) out.push_back(r);
  }
  return out;
}

struct ListWindow : fw::Window {
  explicit ListWindow(int columns = 1) : list(*this, columns) {
    setBounds(0, 0, 300, 300);
    list.setBounds(0, 0, 300, 300);
    list.setDefaultRowHeight(20);
  }
  void fill(const QStringList& texts) {
    for (const QString& t : texts) list.AddRow(t);
  }
  fw::ListBox list;
};

}  // namespace

TEST(ListBox, SelectionByCodeRaisesChangeOnceForEachChangeAndSkipsUnselectableRows) {
  ListWindow w;
  w.fill({"a", "b", "c", "d"});
  w.list.setRowSelectable(2, false);
  int changes = 0;
  w.list.Change = [&] { ++changes; };

  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  w.list.setSelected(1, true);
  w.list.setSelected(3, true);
  w.list.setSelected(3, true);  // no change
  w.list.setSelected(2, true);  // unselectable
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 3}));
  EXPECT_EQ(w.list.ListIndex(), 1);
  EXPECT_EQ(w.list.SelCount(), 2);
  EXPECT_EQ(changes, 2);

  w.list.setListIndex(3);  // selects that row alone
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{3}));
  w.list.setListIndex(2);  // unselectable: none
  EXPECT_EQ(w.list.ListIndex(), -1);
  EXPECT_EQ(changes, 4);

  w.list.setSelectionType(fw::ListBox::SelectionType::Single);
  w.list.setSelected(0, true);
  w.list.setSelected(1, true);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1}));

  w.list.RemoveRow(1);  // the selected row goes: a change
  EXPECT_EQ(w.list.SelCount(), 0);
  EXPECT_EQ(changes, 7);
  w.list.setSelected(0, true);
  w.list.DeleteAllRows();
  EXPECT_EQ(changes, 9);
  EXPECT_THROW(w.list.Selected(0), fw::RuntimeException);
}

// A pending row's cells, made from its first tag.
class TagRowMaker : public fw::ListBox::RowMaker {
 public:
  void make(fw::ListBox::Row& row) const override {
    row.cells = QStringList{row.tags[0].toString() + " made", "pending"};
  }
};

// A list emptied for a refill hands over its rows as they are, in their storage, unless that
// storage has room for more than twice the new rows. New pending rows written over them fill
// the list again in that memory, their tags' texts in the old texts' memory where it is the
// row's own and has the room, and keep nothing of the old rows: not their cells, further
// tags, picture, offsets, selectability, selection or amounts; a text another holder shares
// stays that holder's.
TEST(ListBox, AListEmptiedForARefillHandsOverItsRowsToBeWrittenOver) {
  ListWindow w(2);
  const auto picture = std::make_shared<fw::Picture>(4, 4);
  const auto fill = [&] {
    std::vector<fw::ListBox::Row> rows;
    rows.reserve(8);
    for (const char* t : {"old-a-long", "old-b-long", "old-c-long", "old-d-long", "old-e"}) {
      fw::ListBox::Row& r = rows.emplace_back();
      r.cells = QStringList{t, "cell"};
      r.tags = {QString(t), QString("second tag"), 7};
      r.amount = 100;
    }
    rows[3].tags = {42};  // a first tag that holds no text
    w.list.AddRows(std::move(rows));
    w.list.setRowPicture(0, picture);
    w.list.setCellAlignmentOffset(0, 1, 5);
    w.list.setRowSelectable(1, false);
    w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    w.list.setSelected(0, true);
    w.list.setSelected(2, true);
  };
  fill();
  int changes = 0;
  w.list.Change = [&] { ++changes; };
  const QVariant shared = w.list.CellTag(2, 0);  // another holder of row 2's first text
  const QChar* const ownText = w.list.CellTagTexts(0)[0].data();

  std::vector<fw::ListBox::Row> rows = w.list.DeleteAllRowsForRefill(6);
  EXPECT_EQ(w.list.RowCount(), 0);
  EXPECT_EQ(w.list.AmountTotal(), 0);
  EXPECT_EQ(w.list.SelCount(), 0);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(rows.size(), 5u);  // the rows as they were
  EXPECT_EQ(rows[4].cells[0], "old-e");
  const fw::ListBox::Row* const storage = rows.data();

  const TagRowMaker maker;
  const QStringList ids = {"new-a", "new-b", "new-c", "new-d", "new-e-longer", "new-f"};
  for (int i = 0; i < 6; ++i) {
    if (i == 5) rows.emplace_back();
    rows[static_cast<size_t>(i)].reuseAsPending(maker, ids[i], i + 1);
  }
  EXPECT_EQ(rows.data(), storage);  // room for a sixth row already
  w.list.AddRows(std::move(rows));
  ASSERT_EQ(w.list.RowCount(), 6);
  EXPECT_EQ(w.list.CellTagTexts(0)[0].data(), ownText);  // written into the old text
  EXPECT_EQ(shared.toString(), "old-c-long");
  EXPECT_EQ(w.list.AmountTotal(), 1 + 2 + 3 + 4 + 5 + 6);
  EXPECT_EQ(w.list.SelCount(), 0);
  EXPECT_EQ(w.list.ListIndex(), -1);
  for (int r = 0; r < 6; ++r) {
    SCOPED_TRACE(r);
    EXPECT_FALSE(w.list.RowMade(r));
    EXPECT_EQ(w.list.CellTag(r, 0), QVariant(ids[r]));
    EXPECT_EQ(w.list.Cell(r, 0), ids[r] + " made");  // made afresh by the maker
    EXPECT_EQ(w.list.Cell(r, 1), "pending");
    EXPECT_FALSE(w.list.CellTag(r, 1).isValid());
    EXPECT_EQ(w.list.CellAlignmentOffset(r, 1), 0);
    EXPECT_FALSE(w.list.Selected(r));
    w.list.setListIndex(r);
    EXPECT_EQ(w.list.ListIndex(), r);  // selectable again
  }
  std::vector<fw::ListBox::Row> kept = w.list.DeleteAllRowsForRefill(6);
  ASSERT_EQ(kept.size(), 6u);
  EXPECT_EQ(kept[0].extras.picture(), nullptr);
  EXPECT_TRUE(kept[0].extras.alignmentOffsets().empty());

  // Storage of more than twice the rows to come is let go.
  w.list.AddRows(std::move(kept));
  EXPECT_EQ(w.list.DeleteAllRowsForRefill(2).capacity(), 0u);
  EXPECT_EQ(w.list.RowCount(), 0);
}

// Rows taken out of a list leave it empty and unselected, and come back as they were, in
// their storage, with their amounts' total, none selected: into the empty list in one step,
// after the rows of a list that has some. Made again pending, a made row keeps its first tag
// and amount alone. Rows dropped are freed on later turns, not in the step that drops them.
TEST(ListBox, RowsTakenOutComeBackAsTheyWereAndAreFreedOnLaterTurnsWhenDropped) {
  RecordingApplication app;
  ListWindow w(2);
  const TagRowMaker maker;
  std::vector<fw::ListBox::Row> rows;
  for (int i = 0; i < 6; ++i) {
    fw::ListBox::Row& r = rows.emplace_back();
    r.tags = {QStringLiteral("id%1").arg(i), QStringLiteral("second")};
    if (i % 2 == 0) {
      r.maker = &maker;  // pending
      r.tags.resize(1);
    } else {
      r.cells = QStringList{QStringLiteral("own %1").arg(i), "written"};
    }
    r.amount = i == 5 ? fw::ListBox::kNoAmount : 10 * i;
  }
  w.list.AddRows(std::move(rows));
  w.list.setCellAlignmentOffset(1, 1, 5);
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  w.list.setSelected(3, true);
  w.list.setSelected(4, true);
  int changes = 0;
  w.list.Change = [&] { ++changes; };
  const QChar* const firstText = w.list.CellTagTexts(0)[0].data();

  fw::ListBox::TakenRows taken = w.list.TakeRowsOut();
  EXPECT_EQ(w.list.RowCount(), 0);
  EXPECT_EQ(w.list.SelCount(), 0);
  EXPECT_EQ(w.list.AmountTotal(), 0);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 0);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(taken.size(), 6);

  w.list.PutRowsBack(std::move(taken));
  EXPECT_EQ(w.list.RowCount(), 6);
  EXPECT_EQ(w.list.AmountTotal(), 10 + 20 + 30 + 40);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 1);
  EXPECT_EQ(w.list.SelCount(), 0);
  EXPECT_EQ(w.list.ListIndex(), -1);
  EXPECT_EQ(w.list.LastIndex(), 5);
  EXPECT_FALSE(w.list.RowMade(0));
  EXPECT_TRUE(w.list.RowMade(1));
  EXPECT_EQ(w.list.Cell(1, 0), "own 1");
  EXPECT_EQ(w.list.CellAlignmentOffset(1, 1), 5);
  EXPECT_EQ(w.list.CellTagTexts(0)[0].data(), firstText);  // neither copied nor made anew

  // Made pending again, then put back after the rows of a list that has some.
  taken = w.list.TakeRowsOut();
  taken.makePending(maker);
  w.list.AddRow("first");
  w.list.PutRowsBack(std::move(taken));
  ASSERT_EQ(w.list.RowCount(), 7);
  EXPECT_EQ(w.list.AmountTotal(), 10 + 20 + 30 + 40);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 2);  // the row added, and id5
  EXPECT_EQ(w.list.LastIndex(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(w.list.RowMade(i + 1));
    EXPECT_EQ(w.list.CellTag(i + 1, 0), QVariant(QStringLiteral("id%1").arg(i)));
    EXPECT_FALSE(w.list.CellTag(i + 1, 1).isValid());
    EXPECT_EQ(w.list.Cell(i + 1, 0), QStringLiteral("id%1 made").arg(i));
    EXPECT_EQ(w.list.CellAlignmentOffset(i + 1, 1), 0);
    EXPECT_EQ(w.list.RowAmount(i + 1), i == 5 ? fw::ListBox::kNoAmount : 10 * i);
  }

  // Rows made every way (added made, inserted, made to be read), wherever they stand and
  // whatever was removed before them, are found and made pending again.
  w.list.DeleteAllRows();
  std::vector<fw::ListBox::Row> pending(3000);
  for (size_t i = 0; i < pending.size(); ++i) {
    pending[i].maker = &maker;
    pending[i].tags = {QStringLiteral("p%1").arg(i)};
  }
  w.list.AddRows(std::move(pending));
  w.list.Cell(2999, 0);
  w.list.InsertRow(1500, "inserted");
  w.list.Cell(1, 0);
  w.list.RemoveRows({0, 1, 2});
  w.list.Cell(3, 0);
  w.list.RemoveRow(3);
  std::vector<fw::ListBox::Row> last(1);
  last[0].cells = QStringList{"added made"};
  w.list.AddRows(std::move(last));
  w.list.Cell(2000, 0);
  taken = w.list.TakeRowsOut();
  taken.makePending(maker);
  w.list.PutRowsBack(std::move(taken));
  ASSERT_EQ(w.list.RowCount(), 2998);
  for (int r = 0; r < w.list.RowCount(); ++r) {
    ASSERT_FALSE(w.list.RowMade(r)) << r;
  }

  // Dropped: a long list's rows are freed on the turns after the drop.
  std::vector<fw::ListBox::Row> many(5000);
  const QString shared = QString::number(1) + QStringLiteral(" held by the first row");
  many[0].tags = {shared};
  w.list.DeleteAllRows();
  w.list.AddRows(std::move(many));
  taken = w.list.TakeRowsOut();
  EXPECT_FALSE(shared.isDetached());
  taken = fw::ListBox::TakenRows();
  EXPECT_FALSE(shared.isDetached()) << "freed in the step that dropped it";
  EXPECT_TRUE(waitFor([&] { return shared.isDetached(); }));
}

TEST(ListBox, MouseSelectsWithCtrlAndShiftAndAPressOnASelectedRowKeepsTheSelectionForADrag) {
  RecordingApplication app;
  ListWindow w;
  w.fill({"a", "b", "c", "d", "e"});
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  QStringList trace;
  w.list.CellClick = [&](int r, int c, int x, int y) {
    trace << QStringLiteral("cell %1,%2 at %3,%4 first %5")
                 .arg(r)
                 .arg(c)
                 .arg(x)
                 .arg(y)
                 .arg(w.list.ListIndex());
    if (r == 4) throw fw::NilObjectException(QStringLiteral("handler"));
    return r == 3;  // consumed: no selection change
  };
  w.list.MouseUp = [&](int, int) { trace << "up"; };

  click(w.list, rowPoint(w.list, 1));
  click(w.list, rowPoint(w.list, 2), Qt::ControlModifier);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 2}));
  mouse(w.list, QEvent::MouseButtonPress, rowPoint(w.list, 1), Qt::LeftButton);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 2}));  // kept while the button is down
  mouse(w.list, QEvent::MouseButtonRelease, rowPoint(w.list, 1), Qt::NoButton);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1}));
  click(w.list, rowPoint(w.list, 0), Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{0, 1}));
  click(w.list, rowPoint(w.list, 3));  // consumed by the handler
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{0, 1}));
  click(w.list, rowPoint(w.list, 4));  // a failing handler counts as not handled
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{4}));
  EXPECT_EQ(app.caught, QStringList{"NilObjectException: handler"});
  EXPECT_EQ(trace.first(), "cell 1,0 at 5,10 first -1");
  EXPECT_EQ(trace.size(), 12);
  EXPECT_EQ(trace.at(10), "cell 4,0 at 5,10 first 0");
}

// A Shift click selects the range from the anchor alone: rows selected before it, inside it
// and after it (Ctrl clicks) are dropped or kept as the range says.
TEST(ListBox, AShiftClickLeavesTheRangeFromTheAnchorAloneSelected) {
  ListWindow w;
  QStringList texts;
  for (int i = 0; i < 12; ++i) texts << QString::number(i);
  w.fill(texts);
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  w.Show();
  click(w.list, rowPoint(w.list, 6));
  for (int r : {1, 10, 4}) click(w.list, rowPoint(w.list, r), Qt::ControlModifier);  // anchor 4
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 4, 6, 10}));
  click(w.list, rowPoint(w.list, 7), Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(w.list.SelCount(), 4);
  click(w.list, rowPoint(w.list, 2), Qt::ShiftModifier);  // the other way from the anchor
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(w.list.ListIndex(), 2);
}

TEST(ListBox, KeysReachTheHandlerFirstThenArrowsMoveTheSelectionPastUnselectableRows) {
  ListWindow w;
  w.fill({"a", "h", "b", "c"});
  w.list.setRowSelectable(1, false);
  QStringList keys;
  w.list.KeyDown = [&](const QString& k) {
    keys << (k.size() == 1 && k.at(0).unicode() < 32 ? QString::number(k.at(0).unicode()) : k);
    return k == "a";
  };
  w.list.setListIndex(0);
  key(w.list, Qt::Key_Down);
  EXPECT_EQ(w.list.ListIndex(), 2);
  key(w.list, Qt::Key_End);
  EXPECT_EQ(w.list.ListIndex(), 3);
  key(w.list, Qt::Key_Up);
  key(w.list, Qt::Key_Up);
  EXPECT_EQ(w.list.ListIndex(), 0);
  key(w.list, Qt::Key_A, Qt::ControlModifier, "\x01");  // Ctrl+A comes as its letter
  EXPECT_EQ(keys, (QStringList{"31", "4", "30", "30", "a"}));
}

TEST(ListBox, ShiftArrowsGrowAndShrinkTheSelectionFromItsAnchorInMultipleSelectionLists) {
  ListWindow w;
  w.fill({"a", "b", "h", "c", "d"});
  w.list.setRowSelectable(2, false);
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  int changes = 0;
  w.list.Change = [&] { ++changes; };
  click(w.list, rowPoint(w.list, 1));
  changes = 0;
  key(w.list, Qt::Key_Down, Qt::ShiftModifier);  // past the heading row
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 3}));
  key(w.list, Qt::Key_Down, Qt::ShiftModifier);
  key(w.list, Qt::Key_Down, Qt::ShiftModifier);  // at the end: nothing more
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(changes, 2);
  key(w.list, Qt::Key_Up, Qt::ShiftModifier);  // back toward the anchor
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{1, 3}));
  key(w.list, Qt::Key_Up, Qt::ShiftModifier);
  key(w.list, Qt::Key_Up, Qt::ShiftModifier);  // past the anchor: grows upward
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{0, 1}));
  // A plain arrow selects one row again; a single-selection list just moves.
  key(w.list, Qt::Key_Down);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{3}));
  w.list.setSelectionType(fw::ListBox::SelectionType::Single);
  key(w.list, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{4}));
}

TEST(ListBox, ShiftWithThePageKeysHomeAndEndGrowsTheSelectionAsFarAsThePlainKeyGoes) {
  ListWindow w;
  QStringList texts;
  for (int i = 0; i < 60; ++i) texts << QString::number(i);
  w.fill(texts);
  w.list.setRowSelectable(5, false);
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  w.Show();  // a page is what the view shows
  // The row that a plain key selects from row `from`, a single row selected.
  const auto plain = [&](int qtKey, int from) {
    w.list.setListIndex(from);
    key(w.list, qtKey);
    return w.list.ListIndex();
  };
  const int page = plain(Qt::Key_PageDown, 2);
  const int twoPages = plain(Qt::Key_PageDown, page);
  ASSERT_GT(page, 6);  // past the unselectable row
  ASSERT_GT(twoPages, page);
  // The selectable rows from..to.
  const auto range = [](int from, int to) {
    std::vector<int> rows;
    for (int r = from; r <= to; ++r)
      if (r != 5) rows.push_back(r);
    return rows;
  };
  // Row 2 selected by a key: the anchor.
  w.list.setListIndex(3);
  key(w.list, Qt::Key_Up);
  ASSERT_EQ(selectedRows(w.list), std::vector<int>{2});
  int changes = 0;
  w.list.Change = [&] { ++changes; };
  key(w.list, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), range(2, page));
  key(w.list, Qt::Key_PageDown, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), range(2, twoPages));
  key(w.list, Qt::Key_PageUp, Qt::ShiftModifier);  // back toward the anchor
  EXPECT_EQ(selectedRows(w.list), range(2, page));
  key(w.list, Qt::Key_PageUp, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), range(2, 2));
  key(w.list, Qt::Key_PageUp, Qt::ShiftModifier);  // past the anchor: grows upward
  EXPECT_EQ(selectedRows(w.list), range(0, 2));
  key(w.list, Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), range(2, 59));
  key(w.list, Qt::Key_Home, Qt::ShiftModifier);
  EXPECT_EQ(selectedRows(w.list), range(0, 2));
  key(w.list, Qt::Key_Home, Qt::ShiftModifier);  // already there: no change
  EXPECT_EQ(changes, 7);
  // A plain key selects one row again.
  key(w.list, Qt::Key_End);
  EXPECT_EQ(selectedRows(w.list), std::vector<int>{59});
}

TEST(ListBox, HeadingClicksSortByTheColumnAndReverseAndTheHandlerCanRefuse) {
  ListWindow w(2);
  w.list.setHasHeading(true);
  for (const auto& [a, b] : {std::pair{"b", "2"}, {"A", "4"}, {"c", "1"}, {"a", "3"}}) {
    w.list.AddRow(QStringList{a, b});
  }
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  w.list.setSelected(2, true);  // "c" stays selected wherever it goes
  bool refuse = false;
  QList<int> pressed;
  w.list.HeaderPressed = [&](int c) {
    pressed << c;
    return refuse;
  };
  QHeaderView* header = view(w.list)->horizontalHeader();
  const struct {
    int column;
    bool refuse;
    QStringList order;
    int sorted;
    Qt::SortOrder indicator;
  } cases[] = {
      {0,
       false,
       {"A", "a", "b", "c"},
       0,
       Qt::AscendingOrder},  // letter case ignored, ties keep their order
      {0, false, {"c", "b", "A", "a"}, 0, Qt::DescendingOrder},
      {1, false, {"c", "b", "a", "A"}, 1, Qt::AscendingOrder},
      {0, true, {"c", "b", "a", "A"}, 1, Qt::AscendingOrder},
  };
  for (const auto& c : cases) {
    refuse = c.refuse;
    Q_EMIT header->sectionClicked(c.column);
    EXPECT_EQ(column(w.list), c.order) << c.column;
    EXPECT_EQ(w.list.SortedColumn(), c.sorted);
    EXPECT_EQ(header->sortIndicatorSection(), c.sorted);
    EXPECT_EQ(header->sortIndicatorOrder(), c.indicator);
  }
  EXPECT_EQ(pressed, (QList<int>{0, 0, 1, 0}));
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{0}));
  w.list.setSortedColumn(-1);
  EXPECT_EQ(header->sortIndicatorSection(), -1);
}

TEST(ListBox, ColumnWidthsTextGivesPixelWidths) {
  const struct {
    const char* text;
    int columns;
    int total;
    std::vector<int> widths;
  } cases[] = {
      {"40, 30%, *", 3, 200, {40, 60, 100}},
      {"18,182,0,0", 4, 300, {18, 182, 0, 0}},
      {"*, 2*", 2, 300, {100, 200}},
      {"50", 3, 250, {50, 100, 100}},  // missing entries share the rest
      {"", 3, 100, {33, 33, 34}},      // the shares fill the width exactly
      {"300, *", 2, 200, {300, 0}},    // more than the width: nothing left to share
      {"abc, 10", 2, 100, {90, 10}},   // unreadable: a share
      {" 25% , 25%,-5", 3, 200, {50, 50, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fw::ListBox::columnPixelWidths(c.text, c.columns, c.total), c.widths) << c.text;
  }
}

TEST(ListBox, ColumnWidthsFollowTheListsWidthWithinEachColumnsLimits) {
  ListWindow w(3);
  w.list.setBorder(false);
  w.list.setScrollBarVertical(false);
  w.Show();
  w.list.setColumnWidths("18, 30%, *");
  w.list.setColumnMaxWidth(0, 10);
  EXPECT_EQ(w.list.ColumnWidth(0), 10);
  EXPECT_EQ(w.list.ColumnWidth(1), 90);
  EXPECT_EQ(w.list.ColumnWidth(2), 192);
  w.list.setWidth(200);
  QApplication::processEvents();
  EXPECT_EQ(w.list.ColumnWidth(1), 60);
  EXPECT_EQ(w.list.ColumnWidth(2), 122);
}

TEST(ListBox, CellsPaintThroughTheEventsAndOneCellRepaintsAlone) {
  ListWindow w(2);
  w.list.setBorder(false);
  w.list.setColumnWidths("100, *");
  w.fill({"a", "b", "c", "d"});
  w.list.setSelected(2, true);
  auto picture = std::make_shared<fw::Picture>(8, 8);
  picture->Graphics().setForeColor(QColor(0, 0, 255));
  picture->Graphics().FillRect(0, 0, 8, 8);
  w.list.setRowPicture(0, picture);
  std::set<std::pair<int, int>> painted;
  w.list.CellBackgroundPaint = [&](fw::Graphics& g, int r, int c) {
    painted.insert({r, c});
    if (r != 1) return false;
    g.setForeColor(QColor(255, 0, 0));
    g.FillRect(0, 0, g.Width(), g.Height());
    return true;
  };
  w.list.CellTextPaint = [&](fw::Graphics& g, int r, int c, int x, int y) {
    EXPECT_EQ(x, r == 0 && c == 0 ? 2 + 8 + 4 : 2);  // after the row picture
    EXPECT_GT(y, 0);
    EXPECT_LT(y, g.Height());
    return r == 3;  // row 3 draws no text of the list's
  };
  w.Show();
  const QImage shot = view(w.list)->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(150, 30), QColor(255, 0, 0));  // row 1: the handler's background
  EXPECT_EQ(shot.pixelColor(5, 9), QColor(0, 0, 255));     // row 0: its picture, centred
  const QPalette::ColorGroup group = w.list.HasFocus() ? QPalette::Active : QPalette::Inactive;
  EXPECT_EQ(shot.pixelColor(150, 50), view(w.list)->palette().color(group, QPalette::Highlight));
  auto inked = [&](int row) {
    for (int y = row * 20; y < row * 20 + 20; ++y) {
      for (int x = 14; x < 40; ++x) {
        if (shot.pixelColor(x, y) != shot.pixelColor(90, row * 20 + 1)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(inked(0));
  EXPECT_FALSE(inked(3));

  QApplication::processEvents();
  painted.clear();
  w.list.InvalidateCell(2, 1);
  QApplication::processEvents();
  EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{2, 1}}));
  painted.clear();
  w.list.InvalidateCell(0, -1);
  QApplication::processEvents();
  EXPECT_EQ(painted, (std::set<std::pair<int, int>>{{0, 0}, {0, 1}}));
}

// The first column of `row` that holds a pixel other than the row's colour at
// its right end; -1 when the row is plain.
int firstInk(const QImage& shot, int row, int rowHeight = 20) {
  const QColor plain = shot.pixelColor(shot.width() - 2, row * rowHeight + 1);
  for (int x = 0; x < shot.width() - 2; ++x) {
    for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y) {
      if (shot.pixelColor(x, y) != plain) return x;
    }
  }
  return -1;
}

TEST(ListBox, TextStandsRightByTheCellsOffsetAlsoWhenThePaintHandlerSetsIt) {
  ListWindow w;
  w.list.setBorder(false);
  w.fill({"W", "W", "W"});
  w.list.setCellAlignmentOffset(1, 0, 30);
  EXPECT_EQ(w.list.CellAlignmentOffset(1, 0), 30);
  EXPECT_EQ(w.list.CellAlignmentOffset(0, 0), 0);
  int handlerX = -1;
  w.list.CellTextPaint = [&](fw::Graphics&, int r, int c, int x, int) {
    if (r == 2) {
      handlerX = x;  // the position before the offset
      w.list.setCellAlignmentOffset(r, c, 60);
    }
    return false;
  };
  w.Show();
  QApplication::processEvents();
  const QImage shot = view(w.list)->viewport()->grab().toImage();
  const int plain = firstInk(shot, 0);
  ASSERT_GE(plain, 0);
  ASSERT_LT(plain, 10);
  EXPECT_EQ(firstInk(shot, 1), plain + 30);
  EXPECT_EQ(firstInk(shot, 2), plain + 60);
  EXPECT_EQ(handlerX, 2);
  EXPECT_THROW(w.list.setCellAlignmentOffset(3, 0, 1), fw::OutOfBoundsException);
}

TEST(ListBox, TheDarkAppearanceGivesTheListDarkRowsAndLightTextAndTheLightOneTakesThemBack) {
  ListWindow w;
  w.list.setBorder(false);
  w.fill({"WWWW"});
  w.Show();
  auto look = [&] {
    QApplication::processEvents();
    const QImage shot = view(w.list)->viewport()->grab().toImage();
    // The lightest and darkest pixels of the text, and the area below the rows.
    int lightest = 0, darkest = 255;
    for (int x = 0; x < 60; ++x) {
      for (int y = 0; y < 20; ++y) {
        const int v = shot.pixelColor(x, y).lightness();
        lightest = std::max(lightest, v);
        darkest = std::min(darkest, v);
      }
    }
    return std::tuple(shot.pixelColor(150, 100).lightness(), lightest, darkest);
  };
  const auto [lightBase, lightMax, lightMin] = look();
  EXPECT_GT(lightBase, 200);
  EXPECT_LT(lightMin, 100);  // dark text
  w.list.setDarkAppearance(true);
  EXPECT_TRUE(w.list.DarkAppearance());
  const auto [darkBase, darkMax, darkMin] = look();
  EXPECT_LT(darkBase, 60);
  EXPECT_GT(darkMax, 180);  // light text
  w.list.setDarkAppearance(false);
  EXPECT_EQ(std::get<0>(look()), lightBase);

  // A switch of the whole application as the program makes it: the list takes
  // the new appearance's colours at once, before the application's palette
  // change has reached its parents (the window repaints right after the push).
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "to dark" : "back to light");
    fw::followAppearance(dark);
    w.list.setDarkAppearance(dark);
    const int base = view(w.list)->palette().color(QPalette::Base).lightness();
    EXPECT_EQ(base > 128, !dark) << base;
    QApplication::processEvents();
  }
  fw::followAppearance(false);
}

TEST(ListBox, MovingTheSelectedRowsPutsThemBeforeThePositionInTheirOrder) {
  const struct {
    std::vector<int> selected;
    int position;
    QStringList order;
  } cases[] = {
      {{1, 3}, 5, {"a", "c", "e", "b", "d", "f"}}, {{1, 3}, 0, {"b", "d", "a", "c", "e", "f"}},
      {{1, 3}, 2, {"a", "b", "d", "c", "e", "f"}}, {{5}, 6, {"a", "b", "c", "d", "e", "f"}},
      {{0}, 99, {"b", "c", "d", "e", "f", "a"}},  // past the end: the end
  };
  for (const auto& c : cases) {
    ListWindow w;
    w.fill({"a", "b", "c", "d", "e", "f"});
    w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    for (int r : c.selected) w.list.setSelected(r, true);
    w.list.MoveSelectedRows(c.position);
    EXPECT_EQ(column(w.list), c.order) << c.position;
    EXPECT_EQ(w.list.SelCount(), static_cast<int>(c.selected.size()));
  }
}

TEST(ListBox, RemovingRowsInOneBatchKeepsTheOthersInOrderWithTheirSelectionAndScroll) {
  ListWindow w(2);
  QStringList texts;
  for (int i = 0; i < 40; ++i) texts << QString::number(i);
  w.fill(texts);
  // Each row's parts of its own (a second tag, a text offset, a picture on some) go with
  // it.
  const auto picture = std::make_shared<fw::Picture>(4, 4);
  for (int r = 0; r < 40; ++r) {
    w.list.setCellTag(r, 0, QStringLiteral("id %1").arg(r));
    w.list.setCellTag(r, 1, r * 10);
    w.list.setCellAlignmentOffset(r, 0, r + 1);
    if (r % 3 == 0) w.list.setRowPicture(r, picture);
  }
  const auto partsFollowTheirRows = [&] {
    for (int r = 0; r < w.list.RowCount(); ++r) {
      const int was = w.list.Cell(r, 0).toInt();
      EXPECT_EQ(w.list.CellTag(r, 0).toString(), QStringLiteral("id %1").arg(was)) << r;
      EXPECT_EQ(w.list.CellTag(r, 1).toInt(), was * 10) << r;
      EXPECT_EQ(w.list.CellAlignmentOffset(r, 0), was + 1) << r;
    }
  };
  w.Show();
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  for (int r : {3, 10, 11, 39}) w.list.setSelected(r, true);
  w.list.setScrollPosition(10);
  int changes = 0;
  w.list.Change = [&] { ++changes; };

  // Unsorted, repeated and missing indexes; the selected rows 3 and 11 go.
  w.list.RemoveRows({39, 0, 3, 3, 11, -1, 40, 12});
  QStringList left = texts;
  for (const char* gone : {"39", "12", "11", "3", "0"}) left.removeOne(QString(gone));
  EXPECT_EQ(column(w.list), left);
  EXPECT_EQ(selectedRows(w.list), (std::vector<int>{8}));  // "10" moved up by two
  EXPECT_EQ(w.list.SelCount(), 1);
  EXPECT_EQ(w.list.LastIndex(), w.list.RowCount() - 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.list.ScrollPosition(), 10);
  partsFollowTheirRows();

  w.list.RemoveRows({});      // nothing: no change
  w.list.RemoveRows({1, 2});  // no selected row among them
  EXPECT_EQ(changes, 1);
  // Runs side by side with one kept row between them, and the last rows.
  w.list.RemoveRows({4, 5, 7, 8, 9, w.list.RowCount() - 2, w.list.RowCount() - 1});
  partsFollowTheirRows();
  EXPECT_EQ(w.list.RowCount(), 26);
  // The picture's holders are the rows kept that had it, and the test's own.
  int withPicture = 0;
  for (int r = 0; r < w.list.RowCount(); ++r) withPicture += w.list.Cell(r, 0).toInt() % 3 == 0;
  EXPECT_EQ(picture.use_count(), withPicture + 1);
}

// The selection's reads start at the first row that may be selected: after each step,
// rows come, go and change places, they answer as a look at every row does.
TEST(ListBox, TheSelectedRowsAndTheFirstOneStayRightAsRowsComeGoAndChangePlaces) {
  ListWindow w;
  w.fill({"k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a"});
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  const struct {
    const char* step;
    std::function<void()> run;
  } steps[] = {
      {"select 7 and 9",
       [&] {
         for (int r : {7, 9}) w.list.setSelected(r, true);
       }},
      {"remove rows before them",
       [&] {
         w.list.RemoveRows({0, 2});
       }},
      {"select a row above", [&] { w.list.setSelected(1, true); }},
      {"remove it and others",
       [&] {
         w.list.RemoveRows({1, 3, 4});
       }},
      {"insert a row at the top", [&] { w.list.InsertRow(0, QStringLiteral("z")); }},
      {"remove one row", [&] { w.list.RemoveRow(0); }},
      {"sort",
       [&] {
         w.list.setSortedColumn(0);
         w.list.Sort();
       }},
      {"move the selected to the end", [&] { w.list.MoveSelectedRows(w.list.RowCount()); }},
      {"move a row to the top", [&] { w.list.MoveRow(w.list.RowCount() - 1, 0); }},
      {"select one alone", [&] { w.list.setListIndex(w.list.RowCount() - 1); }},
      {"select none", [&] { w.list.setListIndex(-1); }},
      {"select the first", [&] { w.list.setSelected(0, true); }},
      {"empty and fill",
       [&] {
         w.list.DeleteAllRows();
         w.fill({"b", "a"});
         w.list.setSelected(1, true);
       }},
  };
  for (const auto& s : steps) {
    s.run();
    const std::vector<int> each = selectedRows(w.list);
    EXPECT_EQ(w.list.SelectedRows(), each) << s.step;
    EXPECT_EQ(w.list.ListIndex(), each.empty() ? -1 : each.front()) << s.step;
    EXPECT_EQ(w.list.SelCount(), static_cast<int>(each.size())) << s.step;
  }
}

TEST(ListBox, ARowFoundByItsTagIsFollowedAsRowsComeGoAndChangePlaces) {
  // Two rows share the tag "x": the one found is given again, wherever it went, while it
  // keeps the tag; the first one only once the found one has lost it.
  ListWindow w;
  w.fill({"k", "j", "i", "h", "g", "f", "e", "d", "c", "b", "a"});
  for (int r = 0; r < w.list.RowCount(); ++r) w.list.setCellTag(r, 0, w.list.Cell(r, 0));
  w.list.setCellTag(7, 0, QStringLiteral("x"));  // "d"
  w.list.setCellTag(8, 0, QStringLiteral("x"));  // "c"
  const auto rowOf = [&](const char* text) {
    return static_cast<int>(column(w.list).indexOf(QString::fromLatin1(text)));
  };
  const struct {
    const char* step;
    std::function<void()> run;
    const char16_t* sought;
    const char* found;  // the text of the row given, nullptr for none
  } steps[] = {
      {"found first", [] {}, u"x", "d"},
      {"sorted: the other comes first",
       [&] {
         w.list.setSortedColumn(0);
         w.list.Sort();
       },
       u"x", "d"},
      {"a row above removed", [&] { w.list.RemoveRows({rowOf("a")}); }, u"x", "d"},
      {"a row above removed alone", [&] { w.list.RemoveRow(rowOf("b")); }, u"x", "d"},
      {"a row inserted at the top", [&] { w.list.InsertRow(0, QStringLiteral("z")); }, u"x", "d"},
      {"moved to the top", [&] { w.list.MoveRow(rowOf("d"), 0); }, u"x", "d"},
      {"moved with the selection to the end",
       [&] {
         w.list.setListIndex(rowOf("d"));
         w.list.MoveSelectedRows(w.list.RowCount());
       },
       u"x", "d"},
      {"rows below removed",
       [&] {
         w.list.RemoveRows({rowOf("f"), rowOf("g")});
       },
       u"x", "d"},
      {"its tag changed", [&] { w.list.setCellTag(rowOf("d"), 0, QStringLiteral("y")); }, u"x",
       "c"},
      {"the other sought", [] {}, u"y", "d"},
      {"removed with others",
       [&] {
         w.list.RemoveRows({rowOf("e"), rowOf("d")});
       },
       u"y", nullptr},
      {"a tag no row has", [] {}, u"q", nullptr},
      {"emptied and filled",
       [&] {
         w.list.DeleteAllRows();
         w.fill({"x", "x"});
         w.list.setCellTag(1, 0, QStringLiteral("x"));
       },
       u"x", "x"},
  };
  for (const auto& s : steps) {
    s.run();
    const int r = w.list.RowWithTag(0, QStringView(s.sought));
    if (s.found) {
      ASSERT_GE(r, 0) << s.step;
      EXPECT_EQ(w.list.Cell(r, 0), QString::fromLatin1(s.found)) << s.step;
      EXPECT_EQ(w.list.CellTag(r, 0).toString(), QString::fromUtf16(s.sought)) << s.step;
    } else {
      EXPECT_EQ(r, -1) << s.step;
    }
  }
}

TEST(ListBox, TheRowsAmountsAddUpAsRowsComeGoAndMoveAndRowsWithoutOneAreCounted) {
  ListWindow w(2);
  struct Maker : fw::ListBox::RowMaker {
    void make(fw::ListBox::Row& row) const override {
      row.cells = QStringList{row.tags[0].toString()};
      row.amount = 999;  // a maker's own amount is not taken
    }
  } maker;
  // Amounts 1, 2, 4, … 2^11 (each sum tells its rows apart); row 5 pending.
  std::vector<fw::ListBox::Row> rows(12);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].cells = QStringList{QString::number(i)};
    rows[i].amount = int64_t{1} << i;
  }
  rows[5].cells.clear();
  rows[5].maker = &maker;
  rows[5].tags.emplace_back(QStringLiteral("5"));
  w.list.AddRows(std::move(rows));
  w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
  const auto sumOf = [&] {
    int64_t sum = 0;
    for (int r = 0; r < w.list.RowCount(); ++r) {
      if (w.list.RowAmount(r) != fw::ListBox::kNoAmount) sum += w.list.RowAmount(r);
    }
    return sum;
  };
  EXPECT_EQ(w.list.AmountTotal(), 4095);
  EXPECT_EQ(w.list.Cell(5, 0), "5");  // made: its amount stays the one given
  EXPECT_EQ(w.list.AmountTotal(), 4095);
  EXPECT_EQ(w.list.RowAmount(5), 32);

  w.list.AddRow(QStringLiteral("none"));
  w.list.InsertRow(0, QStringLiteral("none either"));
  EXPECT_EQ(w.list.RowsWithoutAmount(), 2);
  EXPECT_EQ(w.list.AmountTotal(), 4095);
  // A row's amount changed in place: the total and the count follow.
  w.list.setRowAmount(1, 4096);  // was 1
  EXPECT_EQ(w.list.AmountTotal(), 4095 - 1 + 4096);
  w.list.setRowAmount(1, fw::ListBox::kNoAmount);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 3);
  w.list.setRowAmount(1, 1);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 2);
  EXPECT_EQ(w.list.AmountTotal(), 4095);

  for (int r : {1, 4, 13}) w.list.setSelected(r, true);
  w.list.MoveSelectedRows(8);
  w.list.MoveRow(0, 6);
  w.list.setSortedColumn(0);
  w.list.Sort();
  EXPECT_EQ(w.list.AmountTotal(), sumOf());
  EXPECT_EQ(w.list.AmountTotal(), 4095);

  const int noneAt = static_cast<int>(column(w.list).indexOf("none"));
  w.list.RemoveRows({noneAt, 0, 3, 3, 40});
  w.list.RemoveRow(1);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 1);
  EXPECT_EQ(w.list.AmountTotal(), sumOf());
  EXPECT_LT(w.list.AmountTotal(), 4095);

  w.list.DeleteAllRows();
  EXPECT_EQ(w.list.AmountTotal(), 0);
  EXPECT_EQ(w.list.RowsWithoutAmount(), 0);
  EXPECT_THROW(w.list.RowAmount(0), fw::OutOfBoundsException);
}

// A long list emptied and filled again, batch by batch as a search fills it: its rows
// go into the storage the list had (kept until the program is idle), into fresh storage
// once that has been given back, and into their own when the first batch's room is far
// smaller; a first batch made in RowStorage is itself the storage the list had, or fresh
// storage with room for the rows asked. Each time the list shows the new rows alone, with
// their amounts.
TEST(ListBox, ALongListEmptiedAndFilledAgainInBatchesShowsTheNewRowsAlone) {
  ListWindow w;
  const auto batch = [](int from, int count, size_t room, bool inStorage) {
    std::vector<fw::ListBox::Row> rows;
    if (inStorage) {
      rows = fw::ListBox::RowStorage(room);
      EXPECT_TRUE(rows.empty());
      EXPECT_GE(rows.capacity(), room);
    } else {
      rows.reserve(room);
    }
    for (int i = from; i < from + count; ++i) {
      fw::ListBox::Row& r = rows.emplace_back();
      r.cells = QStringList{QString::number(i)};
      r.amount = i;
    }
    return rows;
  };
  const struct {
    int rows;
    bool releaseFirst;
    bool inStorage;
  } fills[] = {{6000, false, false}, {6000, false, false}, {6000, true, false}, {5000, false, true},
               {5000, false, true},  {300, false, true},   {300, false, false}};
  int first = 0;
  for (const auto& fill : fills) {
    if (w.list.RowCount() > 0) w.list.setSelected(0, true);
    w.list.DeleteAllRows();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();  // the old rows freed
    if (fill.releaseFirst) fw::ReleaseFreeMemory();
    first += 10000;
    for (int at = 0; at < fill.rows; at += 1000) {
      w.list.AddRows(batch(first + at, std::min(1000, fill.rows - at),
                           at == 0 ? static_cast<size_t>(fill.rows) : 1000,
                           at == 0 && fill.inStorage));
    }
    ASSERT_EQ(w.list.RowCount(), fill.rows);
    EXPECT_EQ(w.list.Cell(0, 0), QString::number(first));
    EXPECT_EQ(w.list.Cell(fill.rows - 1, 0), QString::number(first + fill.rows - 1));
    EXPECT_EQ(w.list.SelCount(), 0);
    EXPECT_EQ(w.list.AmountTotal(),
              int64_t{fill.rows} * first + int64_t{fill.rows} * (fill.rows - 1) / 2);
    w.list.setSelected(fill.rows - 1, true);
    EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{fill.rows - 1}));
  }
}

TEST(ListBox, TextTagsOfManyRowsAreReadInPlaceAndPendingRowsAreMadeOnlyForTagsTheyLack) {
  ListWindow w(2);
  struct Maker : fw::ListBox::RowMaker {
    void make(fw::ListBox::Row& row) const override {
      ++made;
      row.tags.emplace_back(QStringLiteral("made ") + row.tags[0].toString());
    }
    mutable int made = 0;
  } maker;
  std::vector<fw::ListBox::Row> rows(4);
  rows[0].tags = {QString("id0"), QString("file0")};
  rows[1].tags = {42};  // no text
  rows[2].maker = &maker;
  rows[2].tags = {QString("id2")};
  rows[3].tags = {QString()};
  w.list.AddRows(std::move(rows));
  const std::vector<QStringView> ids = w.list.CellTagTexts({3, 0, 2, 1}, 0);
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_TRUE(ids[0].isEmpty());
  EXPECT_EQ(ids[1], u"id0");
  EXPECT_EQ(ids[2], u"id2");
  EXPECT_TRUE(ids[3].isEmpty());
  EXPECT_EQ(maker.made, 0);
  EXPECT_EQ(ids[1].data(), w.list.CellTag(0, 0).toString().constData()) << "not a copy";
  // Every row's, top to bottom.
  const std::vector<QStringView> all = w.list.CellTagTexts(0);
  EXPECT_EQ(all, (std::vector<QStringView>{u"id0", QStringView(), u"id2", QStringView()}));
  EXPECT_EQ(all[0].data(), ids[1].data());
  EXPECT_EQ(maker.made, 0);
  const std::vector<QStringView> files = w.list.CellTagTexts({0, 2}, 1);
  EXPECT_EQ(files[0], u"file0");
  EXPECT_EQ(files[1], u"made id2");
  EXPECT_EQ(maker.made, 1);
  EXPECT_THROW(w.list.CellTagTexts({4}, 0), fw::OutOfBoundsException);
  EXPECT_THROW(w.list.CellTagTexts({0}, 2), fw::OutOfBoundsException);
  EXPECT_THROW(w.list.CellTagTexts(2), fw::OutOfBoundsException);
}

TEST(ListBox, DraggingRowsReordersThemUnlessTheHandlerRefuses) {
  ListWindow w;
  w.fill({"a", "b", "c", "d"});
  w.list.setEnableDragReorder(true);
  bool refuse = true;
  QList<int> positions;
  w.list.DragReorderRows = [&](int position, int parent) {
    positions << position << parent;
    return refuse;
  };
  auto drag = [&](int from, QPoint to) {
    mouse(w.list, QEvent::MouseButtonPress, rowPoint(w.list, from), Qt::LeftButton);
    mouse(w.list, QEvent::MouseMove, rowPoint(w.list, from) + QPoint(0, 8), Qt::LeftButton);
    mouse(w.list, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w.list, QEvent::MouseButtonRelease, to, Qt::NoButton);
  };
  drag(0, rowPoint(w.list, 2) + QPoint(0, 6));  // lower half of row 2: before row 3
  EXPECT_EQ(column(w.list), (QStringList{"a", "b", "c", "d"}));
  refuse = false;
  drag(0, rowPoint(w.list, 2) + QPoint(0, 6));
  EXPECT_EQ(column(w.list), (QStringList{"b", "c", "a", "d"}));
  drag(3, QPoint(5, 200));  // below the rows: the end
  EXPECT_EQ(column(w.list), (QStringList{"b", "c", "a", "d"}));
  drag(0, rowPoint(w.list, 3) - QPoint(0, 6));  // upper half of row 3
  EXPECT_EQ(column(w.list), (QStringList{"c", "a", "b", "d"}));
  EXPECT_EQ(positions, (QList<int>{3, -1, 3, -1, 4, -1, 3, -1}));
  EXPECT_EQ(w.list.ListIndex(), 2);

  w.list.setEnableDragReorder(false);  // a press and move only select
  drag(0, rowPoint(w.list, 3));
  EXPECT_EQ(column(w.list), (QStringList{"c", "a", "b", "d"}));
  EXPECT_EQ(positions.size(), 8);
}

TEST(ListBox, FillingManyRowsKeepsThemAsDataAndEditingCommitsThroughCellAction) {
  ListWindow w(3);
  std::vector<fw::ListBox::Row> rows(50000);
  for (size_t i = 0; i < rows.size(); ++i) rows[i].cells = QStringList{QString::number(i)};
  w.list.AddRows(std::move(rows));
  EXPECT_EQ(w.list.RowCount(), 50000);
  EXPECT_EQ(w.list.LastIndex(), 49999);
  EXPECT_EQ(w.list.Cell(49999, 2), QString());
  w.list.InsertRow(1, "inserted");
  EXPECT_EQ(w.list.Cell(1, 0), "inserted");
  EXPECT_EQ(w.list.LastIndex(), 1);
  EXPECT_EQ(w.list.Cell(2, 0), "1");

  QStringList events;
  w.list.CellAction = [&](int r, int c) { events << QStringLiteral("action %1,%2").arg(r).arg(c); };
  w.list.CellLostFocus = [&](int r, int c) {
    events << QStringLiteral("lost %1,%2").arg(r).arg(c);
  };
  w.Show();
  w.list.EditCell(3, 0);
  auto* editor = view(w.list)->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "2");
  editor->setText("edited");
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(editor, &enter);
  QApplication::processEvents();  // the editor commits on the next turn
  EXPECT_EQ(w.list.Cell(3, 0), "edited");
  EXPECT_EQ(events, (QStringList{"action 3,0", "lost 3,0"}));
}

TEST(ListBox, PendingRowsAreMadeOnlyWhenNeededAndTheirGivenTagsAnswerWithout) {
  ListWindow w(3);
  struct Maker : fw::ListBox::RowMaker {
    void make(fw::ListBox::Row& row) const override {
      const int n = row.tags[0].toInt();
      made.push_back(n);
      row.cells = QStringList{QStringLiteral("r%1").arg(n), QString::number(1000 - n)};
      row.tags.emplace_back(QStringLiteral("t%1").arg(n));
    }
    mutable std::vector<int> made;
  } maker;
  std::vector<int>& made = maker.made;
  std::vector<fw::ListBox::Row> rows(1000);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].maker = &maker;
    rows[i].tags.emplace_back(static_cast<int>(i));
  }
  w.list.AddRows(std::move(rows));
  w.list.setListIndex(500);
  w.list.setSelected(501, true);
  EXPECT_EQ(w.list.RowCount(), 1000);
  EXPECT_EQ(w.list.CellTag(999, 0).toInt(), 999);  // a given tag: nothing made
  EXPECT_EQ(w.list.SelCount(), 1);
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(w.list.RowMade(7));

  EXPECT_EQ(w.list.Cell(7, 1), "993");
  EXPECT_EQ(w.list.Cell(7, 2), QString());           // padded to the column count
  EXPECT_EQ(w.list.CellTag(8, 1).toString(), "t8");  // a tag beyond the given ones
  EXPECT_EQ(made, (std::vector<int>{7, 8}));
  EXPECT_TRUE(w.list.RowMade(7));

  // Painting makes the rows shown and no others.
  made.clear();
  w.Show();
  EXPECT_FALSE(view(w.list)->viewport()->grab().isNull());
  ASSERT_FALSE(made.empty());
  EXPECT_LT(made.size(), 100u);
  for (const int r : made) EXPECT_LT(r, 300 / 20 + 1);

  // Sorting reads every row's text, but leaves the rows that were pending so (a long
  // list sorted keeps no cells of rows never shown), each made row still made; the order
  // follows their cells.
  const auto madeTags = [&w] {
    std::vector<int> tags;
    for (int r = 0; r < w.list.RowCount(); ++r) {
      if (w.list.RowMade(r)) tags.push_back(w.list.CellTag(r, 0).toInt());
    }
    std::sort(tags.begin(), tags.end());
    return tags;
  };
  const std::vector<int> madeBefore = madeTags();
  made.clear();
  w.list.setSortedColumn(1);
  w.list.Sort();
  EXPECT_EQ(made.size(), 1000u - madeBefore.size());  // each pending row's text read once
  EXPECT_EQ(madeTags(), madeBefore);
  EXPECT_EQ(w.list.CellTag(0, 0).toInt(), 999);
  EXPECT_EQ(w.list.CellTag(999, 0).toInt(), 0);  // numbers by value: "1000" last
  for (int r = 0; r < w.list.RowCount(); ++r) {
    EXPECT_EQ(w.list.Cell(r, 1), QString::number(1 + r)) << r;
  }
  EXPECT_EQ(w.list.Cell(0, 0), "r999");
  EXPECT_EQ(w.list.CellTag(0, 1).toString(), "t999");
  EXPECT_EQ(w.list.SelectedRows(), (std::vector<int>{498}));  // row 501, the one selected
}

// Lists from this many rows on sort away from the GUI thread while a test runs.
struct SortAwayFrom {
  explicit SortAwayFrom(int rows) { fw::ListBox::setSortAwayFromForTests(rows); }
  ~SortAwayFrom() { fw::ListBox::setSortAwayFromForTests(-1); }
  SortAwayFrom(const SortAwayFrom&) = delete;
  SortAwayFrom& operator=(const SortAwayFrom&) = delete;
};

// A sort reads pending rows' texts from their maker a batch at a time where it answers and
// from a copy of the row where it does not, and moves the rows into place: on a long list
// of many equal texts (across batches, made rows among pending ones, two makers), in both
// directions, equal texts keep their order, every row keeps its tags and selection, and
// only the rows left unanswered are made, each once and on a copy; alike whether the click
// sorts at once or away from the GUI thread (the second click then turns the direction of
// the sort in flight, each row read once).
// A second click on a list sorted at once orders it by the ranks the first kept: no row is
// read or made.
TEST(ListBox, SortingPendingRowsKeepsTheOrderOfEqualTextsWhereverTheTextCameFrom) {
  struct Maker : fw::ListBox::RowMaker {
    static QString text(int n) { return QStringLiteral("Take %1").arg(n % 7 * 5 % 11); }
    void make(fw::ListBox::Row& row) const override {
      made.push_back(row.tags[0].toInt());
      row.cells = QStringList{QString(), text(row.tags[0].toInt())};
    }
    void cellTexts(const fw::ListBox::Row* const* rows, int count, int column, QString* texts,
                   bool* given) const override {
      for (int k = 0; k < count; ++k) {
        const int n = rows[k]->tags[0].toInt();
        if (answers && n % 3 != 0) {
          texts[k] = column == 1 ? text(n) : QString();
          given[k] = true;
        }
      }
    }
    bool answers = true;
    mutable std::vector<int> made;
  };
  const struct {
    bool answers;
    int clicks;  // on the heading of column 1: 1 ascending, 2 descending
    bool away;   // sorted away from the GUI thread
  } cases[] = {{true, 1, false}, {true, 2, false}, {false, 1, false}, {false, 2, false},
               {true, 1, true},  {true, 2, true},  {false, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.answers << " " << c.clicks << " " << c.away);
    const SortAwayFrom away(c.away ? 2 : -1);
    ListWindow w(2);
    w.list.setHasHeading(true);
    w.list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    Maker first, second;
    first.answers = second.answers = c.answers;
    constexpr int kRows = 3000;
    std::vector<fw::ListBox::Row> rows(kRows);
    for (int n = 0; n < kRows; ++n) {
      rows[n].maker = n / 700 % 2 ? &second : &first;
      rows[n].tags.emplace_back(n);
    }
    w.list.AddRows(std::move(rows));
    std::set<int> madeBefore;
    for (int n = 0; n < kRows; n += 97) {
      madeBefore.insert(n);
      EXPECT_EQ(w.list.Cell(n, 1), Maker::text(n));
    }
    for (int n = 5; n < kRows; n += 50) w.list.setSelected(n, true);
    for (int k = 0; k < c.clicks; ++k) {
      // A sort in flight goes on after a second click: what it made counts.
      if (k == 0 || !c.away) {
        first.made.clear();
        second.made.clear();
      }
      Q_EMIT view(w.list)->horizontalHeader()->sectionClicked(1);
    }
    EXPECT_EQ(w.list.Sorting(), c.away);
    ASSERT_TRUE(waitFor([&] { return !w.list.Sorting(); }));

    // Expected: by value, then by place before the sort.
    std::vector<int> expected(kRows);
    for (int n = 0; n < kRows; ++n) expected[n] = n;
    std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
      const int x = a % 7 * 5 % 11, y = b % 7 * 5 % 11;
      return c.clicks == 1 ? x < y : x > y;
    });
    std::vector<int> made = first.made;  // by the last sort (or the one in flight)
    made.insert(made.end(), second.made.begin(), second.made.end());
    std::sort(made.begin(), made.end());
    std::vector<int> unanswered;
    for (int n = 0; n < kRows; ++n) {
      if (!madeBefore.count(n) && (!c.answers || n % 3 == 0)) unanswered.push_back(n);
    }
    const bool read = c.clicks == 1 || c.away;
    EXPECT_EQ(made, read ? unanswered : std::vector<int>{});
    for (int r = 0; r < kRows; ++r) {
      const int n = expected[r];
      ASSERT_EQ(w.list.CellTag(r, 0).toInt(), n) << r;
      EXPECT_EQ(w.list.RowMade(r), madeBefore.count(n) == 1) << r;
      EXPECT_EQ(w.list.Selected(r), n >= 5 && n % 50 == 5) << r;
    }
    EXPECT_EQ(w.list.Cell(0, 1), c.clicks == 1 ? "Take 0" : "Take 10");
  }
}

// A row's tags keep the first in the row itself: every step of a random mix of adds,
// resizes and writes reads back as a plain vector of the same steps does.
TEST(ListBoxTags, ReadBackAsAVectorOfTheSameSteps) {
  fw::ListBox::Tags tags;
  std::vector<QVariant> model;
  uint32_t x = 99;
  auto next = [&] { return x = x * 1664525u + 1013904223u; };
  for (int step = 0; step < 3000; ++step) {
    const uint32_t op = next() % 8;
    if (op < 3) {
      tags.emplace_back(step);
      model.emplace_back(step);
    } else if (op < 5) {
      const size_t n = next() % 5;
      tags.resize(n);
      model.resize(n);
    } else if (op < 7 && !model.empty()) {
      const size_t i = next() % model.size();
      tags[i] = QStringLiteral("s%1").arg(step);
      model[i] = QStringLiteral("s%1").arg(step);
    } else {
      fw::ListBox::Tags copy = tags;
      tags = std::move(copy);
    }
    ASSERT_EQ(tags.size(), model.size()) << step;
    ASSERT_EQ(tags.empty(), model.empty());
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(tags[i], model[i]) << step << " " << i;
  }
  const fw::ListBox::Tags given = {1, QStringLiteral("two")};
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given.front(), 1);
  EXPECT_EQ(given[1], QStringLiteral("two"));
}

namespace {

// A list of `n` rows "Song NNN" in a scrambled order, in a window of a few rows' height.
std::unique_ptr<ListWindow> scrambled(int n) {
  auto w = std::make_unique<ListWindow>(2);
  w->list.setHasHeading(true);
  for (int i = 0; i < n; ++i) {
    w->list.AddRow(QStringList{QString("Song %1").arg((i * 37) % n, 3, 10, QChar('0')), ""});
  }
  return w;
}

// Every list of two rows or more sorts away from the GUI thread here: a sort lands later.
struct ListBoxLanding : ::testing::Test {
  ListBoxLanding() { fw::ListBox::setSortAwayFromForTests(2); }
  ~ListBoxLanding() override { fw::ListBox::setSortAwayFromForTests(-1); }
};

// Clicks the heading of column 0 and waits for the sort to land.
void sortLands(fw::ListBox& list) {
  Q_EMIT view(list)->horizontalHeader()->sectionClicked(0);
  ASSERT_TRUE(list.Sorting());
  ASSERT_TRUE(waitFor([&] { return !list.Sorting(); }));
}

void mouseOnRow(fw::ListBox& list, QEvent::Type type, int row, Qt::KeyboardModifiers mods = {}) {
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
TEST_F(ListBoxLanding, WhatWaitsForTheUserFollowsItsRowWhenASortLands) {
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
    mouseOnRow(w->list, QEvent::MouseButtonPress, 3);  // keeps both for a drag, until released
    sortLands(w->list);
    mouseOnRow(w->list, QEvent::MouseButtonRelease, 3);
    EXPECT_EQ(w->list.SelectedRows(), (std::vector<int>{rowOf(w->list, pressed)}));
  }
  {
    SCOPED_TRACE("a Shift selection's first row");
    auto w = scrambled(60);
    w->list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    const QString first = w->list.Cell(3, 0);
    mouseOnRow(w->list, QEvent::MouseButtonPress, 3);
    mouseOnRow(w->list, QEvent::MouseButtonRelease, 3);
    sortLands(w->list);
    const int from = rowOf(w->list, first);
    const int to = from + 2;
    view(w->list)->scrollTo(view(w->list)->model()->index(to, 0));
    mouseOnRow(w->list, QEvent::MouseButtonPress, to, Qt::ShiftModifier);
    mouseOnRow(w->list, QEvent::MouseButtonRelease, to, Qt::ShiftModifier);
    EXPECT_EQ(w->list.SelectedRows(), (std::vector<int>{from, from + 1, from + 2}));
  }
}

// Rows made anew under an open editor (a refill) or its own row removed: the edit is given
// up, nothing is committed, and the list says once that its editor closed.
TEST_F(ListBoxLanding, AnEditorWhoseRowsAreMadeAnewIsGivenUpAndSaysSo) {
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
