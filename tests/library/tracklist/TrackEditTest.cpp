#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "app/general.h"
#include "library/trackEdit.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"

#include <functional>

TEST(TrackEdit, WriteBackStoresEveryChangeLetterCaseIncluded) {
  struct Case {
    const char* what;
    int column;
    QString text;
    bool stored;
    QString key;
  };
  const Case cases[] = {
      {"new title", 1, "Yesterday (live)", true, "1"},
      {"same title", 1, "yesterday", false, "1"},
      {"letter case only", 1, "Yesterday", true, "1"},
      {"empty title", 1, "", false, "1"},
      {"blank title", 1, "  ", false, "1"},
      {"an artist may be cleared", 3, "", true, "1.artist"},
      {"artist", 3, "The Band", true, "1.artist"},
      {"album", 4, "Songs", true, "1.album"},
      {"length is not editable", 2, "00:00:01.000", false, "1.time"},
      {"mark column", 0, "x", false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fw::Dictionary dic = playlist({{"1", "yesterday"}});
    const QString before = dic.Value(c.key).toString();
    general::boolDirty = false;
    EXPECT_EQ(trackEdit::writeBack(dic, "1", c.column, c.text), c.stored);
    EXPECT_EQ(general::boolDirty, c.stored);
    EXPECT_EQ(dic.Value(c.key).toString(), c.stored ? c.text : before);
  }
  fw::Dictionary dic = playlist({{"1", "One"}});
  EXPECT_FALSE(trackEdit::writeBack(dic, "2", 1, "New"));  // the track has gone
  EXPECT_FALSE(dic.HasKey(QString("2")));
  general::boolDirty = false;
}

namespace {

// A track list of `titles` (column 1), each row tagged with its track "t<i>" (column 0),
// with row `selected` selected.
struct Tracks : fw::Window {
  explicit Tracks(const QStringList& titles, int selected) : list(*this, 2) {
    for (int i = 0; i < titles.size(); ++i) {
      list.AddRow(QStringList{QString(), titles[i]});
      list.setCellTag(i, 0, QString("t%1").arg(i));
    }
    list.setListIndex(selected);
  }
  fw::ListBox list;
};

}  // namespace

TEST(TrackEdit, PendingEditArmsOnlyOnTheSelectedRowAndMovesOverFivePixelsCancel) {
  fw::Timer timer;
  timer.setPeriod(750);
  PendingEdit edit(timer);
  Tracks t({"One", "Two", "Three"}, 1);
  int row = 0, column = 0;
  using Fired = PendingEdit::Fired;

  edit.press(t.list, 2, 1);  // a row not yet selected: only selects
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());

  edit.press(t.list, 1, 0);  // the mark column
  EXPECT_FALSE(edit.pending());

  edit.move(10, 20);
  edit.press(t.list, 1, 1);
  EXPECT_TRUE(timer.IsRunning());
  edit.move(15, 25);  // exactly 5 pixels on each axis: still pending
  EXPECT_TRUE(edit.pending());
  edit.move(16, 20);  // 6 pixels
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());

  edit.press(t.list, 1, 1);
  EXPECT_TRUE(edit.leave());  // the pointer left the list: no editor
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(edit.leave());

  edit.press(t.list, 1, 4);
  edit.pauseForMenu();  // recorded, timer off; moves no longer cancel, nor leaving
  edit.move(100, 100);
  EXPECT_FALSE(edit.leave());  // the context menu's popup takes the pointer
  EXPECT_TRUE(edit.pending());
  edit.release();  // armed again
  EXPECT_TRUE(timer.IsRunning());
  ASSERT_EQ(edit.fire(t.list, &row, &column), Fired::Edit);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 4);
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_EQ(edit.fire(t.list, &row, &column), Fired::Nothing);  // nothing pending: no editor

  edit.press(t.list, 1, 3);
  edit.clear();  // a double-click or a drag
  EXPECT_EQ(edit.fire(t.list, &row, &column), Fired::Nothing);
}

// The edit is meant for the track pressed on: when the rows move before the timer fires
// (a long list's sort landing) and another track stands in the row pressed, or none, the
// edit is given up; rows that move elsewhere leave it as it was.
TEST(TrackEdit, APendingEditIsGivenUpWhenItsRowHoldsAnotherTrackByThen) {
  using Fired = PendingEdit::Fired;
  const struct {
    const char* meanwhile;
    std::function<void(fw::ListBox&)> act;
    Fired fired;
  } cases[] = {
      {"nothing", [](fw::ListBox&) {}, Fired::Edit},
      {"the rows sorted",
       [](fw::ListBox& l) {
         l.setSortedColumn(1);
         l.Sort();
       },
       Fired::RowsMoved},
      {"a row moved past it", [](fw::ListBox& l) { l.MoveRow(0, 3); }, Fired::RowsMoved},
      {"rows after it moved", [](fw::ListBox& l) { l.MoveRow(3, 2); }, Fired::Edit},
      {"a row appended",
       [](fw::ListBox& l) {
         l.AddRow(QStringList{QString(), "Aa"});
       },
       Fired::Edit},
      {"its row removed", [](fw::ListBox& l) { l.RemoveRow(1); }, Fired::RowsMoved},
      {"the rows cleared", [](fw::ListBox& l) { l.DeleteAllRows(); }, Fired::RowsMoved},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meanwhile);
    fw::Timer timer;
    timer.setPeriod(750);
    PendingEdit edit(timer);
    Tracks t({"Delta", "Charlie", "Bravo", "Alpha"}, 1);
    edit.press(t.list, 1, 1);
    ASSERT_TRUE(edit.pending());
    c.act(t.list);
    int row = -1, column = -1;
    EXPECT_EQ(edit.fire(t.list, &row, &column), c.fired);
    if (c.fired == Fired::Edit) {
      EXPECT_EQ(t.list.CellTag(row, 0).toString(), "t1");
      EXPECT_EQ(column, 1);
    }
    EXPECT_FALSE(edit.pending());
  }
}

TEST(TrackEdit, AnEmptyOrBlankTitleGivesWayToTheStoredOne) {
  const fw::Dictionary dic = playlist({{"1", "Yesterday"}});
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, ""), "Yesterday");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, " \t"), "Yesterday");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, "Today"), "Today");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 3, ""), "");  // the artist may go
  EXPECT_EQ(trackEdit::committedText(dic, "2", 1, ""), "");  // no such track
}
