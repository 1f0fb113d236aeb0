#include <gtest/gtest.h>

#include "platform/framework/RuntimeException.h"
#include "platform/framework/Window.h"
#include "tracklist/libListbox.h"

class LibListbox : public ::testing::Test {
 protected:
  void SetUp() override {
    list.Open();
    list.SelectedChanged = [this] { ++changed; };
    list.CellClicked = [this](int r, int, int, int) { clicked << r; };
    list.AddHeading("PLAYLISTS");  // 0
    list.AddRow("A");              // 1
    list.setCellTag(1, 0, "a.cvpp");
    list.AddRow("B");          // 2
    list.AddSpacer();          // 3
    list.AddHeading("OTHER");  // 4
    list.AddRow("C");          // 5
  }
  fw::Window host;
  libListbox list{host};
  int changed = 0;
  QList<int> clicked;
};

TEST_F(LibListbox, SelectionSkipsHeadingsAndSpacersAndReportsEachChange) {
  EXPECT_TRUE(list.RequiresSelection());
  EXPECT_EQ(list.DefaultRowHeight(), 20);

  // A heading selected while the last accepted row is that heading: it stays, one report.
  list.setListIndex(0);
  EXPECT_EQ(list.ListIndex(), 0);
  EXPECT_EQ(changed, 1);

  list.setListIndex(1);
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(list.intLastSelected, 1);
  EXPECT_EQ(list.intCurrentHeader, 0);

  // A heading or spacer selected: back to row 1, reported for the restore and the attempt.
  for (int row : {4, 3}) {
    changed = 0;
    list.setListIndex(row);
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_EQ(changed, 2);
  }

  list.setListIndex(5);
  EXPECT_EQ(list.intCurrentHeader, 4);

  // No row selected: nothing reported, nothing recorded.
  changed = 0;
  list.setListIndex(-1);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(list.intLastSelected, 5);
}

TEST_F(LibListbox, AFailingHostHandlerDoesNotReachTheCaller) {
  list.SelectedChanged = [] { throw fw::RuntimeException("host failed"); };
  EXPECT_NO_THROW(list.setListIndex(2));
  EXPECT_EQ(list.ListIndex(), 2);
  EXPECT_EQ(list.intLastSelected, 2);
}

TEST_F(LibListbox, ArrowsStepOverHeadingsAndSpacersAndStopAtTheEnds) {
  struct Case {
    int from;
    int key;
    int to;
  };
  const Case cases[] = {{1, 30, 1}, {2, 30, 1}, {2, 31, 5}, {5, 30, 2}, {5, 31, 5}};
  for (const Case& c : cases) {
    list.setListIndex(c.from);
    EXPECT_TRUE(list.handleKeyDown(QString(QChar(c.key))));
    EXPECT_EQ(list.ListIndex(), c.to) << c.from << " key " << c.key;
  }
  EXPECT_FALSE(list.handleKeyDown("x"));
  int cleared = 0;
  list.ClearAction = [&] { ++cleared; };
  EXPECT_TRUE(list.handleKeyDown(QString(QChar(8))));
  EXPECT_TRUE(list.HandleMenuItem("EditClear"));
  EXPECT_EQ(cleared, 2);
}

TEST_F(LibListbox, ClicksOnHeadingsSelectNothing) {
  EXPECT_TRUE(list.handleCellClick(0, 0, 1, 1));
  EXPECT_TRUE(list.handleCellClick(3, 0, 1, 1));
  EXPECT_FALSE(list.handleCellClick(2, 0, 1, 1));
  EXPECT_EQ(clicked, QList<int>({2}));
  EXPECT_EQ(list.intLastSelected, 2);
}

TEST_F(LibListbox, DraggedRowsStayInTheirSection) {
  list.setListIndex(1);  // section 0
  struct Case {
    int position;
    bool between;
    bool refused;
  };
  const Case cases[] = {
      {0, false, true},   // above the first row
      {2, false, false},  // within the section
      {3, false, false},  // at the end of the section, above the spacer
      {4, false, true},   // directly below the spacer
      {6, false, true},   // into the other section
      {6, true, false},   // allowed between sections
  };
  for (const Case& c : cases) {
    list.DragBetweenSections = c.between;
    EXPECT_EQ(list.handleDragReorderRows(c.position), c.refused) << c.position;
  }
}
