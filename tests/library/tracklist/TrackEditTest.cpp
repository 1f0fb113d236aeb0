#include <gtest/gtest.h>

#include "TrackDictionary.h"
#include "app/general.h"
#include "library/trackEdit.h"
#include "platform/framework/Timer.h"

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

TEST(TrackEdit, PendingEditArmsOnlyOnTheSelectedRowAndMovesOverFivePixelsCancel) {
  fw::Timer timer;
  timer.setPeriod(750);
  PendingEdit edit(timer);
  int row = 0, column = 0;

  edit.press(2, 1, 1);  // a row not yet selected: only selects
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());

  edit.press(1, 0, 1);  // the mark column
  EXPECT_FALSE(edit.pending());

  edit.move(10, 20);
  edit.press(1, 1, 1);
  EXPECT_TRUE(timer.IsRunning());
  edit.move(15, 25);  // exactly 5 pixels on each axis: still pending
  EXPECT_TRUE(edit.pending());
  edit.move(16, 20);  // 6 pixels
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());

  edit.press(1, 1, 1);
  EXPECT_TRUE(edit.leave());  // the pointer left the list: no editor
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(edit.leave());

  edit.press(1, 4, 1);
  edit.pauseForMenu();  // recorded, timer off; moves no longer cancel, nor leaving
  edit.move(100, 100);
  EXPECT_FALSE(edit.leave());  // the context menu's popup takes the pointer
  EXPECT_TRUE(edit.pending());
  edit.release();  // armed again
  EXPECT_TRUE(timer.IsRunning());
  ASSERT_TRUE(edit.fire(&row, &column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 4);
  EXPECT_FALSE(edit.pending());
  EXPECT_FALSE(timer.IsRunning());
  EXPECT_FALSE(edit.fire(&row, &column));  // nothing pending: no editor

  edit.press(1, 3, 1);
  edit.clear();  // a double-click or a drag
  EXPECT_FALSE(edit.fire(&row, &column));
}

TEST(TrackEdit, AnEmptyOrBlankTitleGivesWayToTheStoredOne) {
  const fw::Dictionary dic = playlist({{"1", "Yesterday"}});
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, ""), "Yesterday");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, " \t"), "Yesterday");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 1, "Today"), "Today");
  EXPECT_EQ(trackEdit::committedText(dic, "1", 3, ""), "");  // the artist may go
  EXPECT_EQ(trackEdit::committedText(dic, "2", 1, ""), "");  // no such track
}
