#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>

#include "app/general.h"
#include "library/libListbox.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"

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

TEST_F(LibListbox, RowsPaintTheirBackgroundPictureAndTextOffsetByKind) {
  auto solid = [](int size, QColor colour) {
    auto p = std::make_shared<fw::Picture>(size, size);
    p->Graphics().setForeColor(colour);
    p->Graphics().FillRect(0, 0, size, size);
    return p;
  };
  list.picRow = solid(16, QColor(0, 200, 0));
  list.picRowRetina = solid(32, QColor(200, 0, 0));
  const QColor savedColour = general::libListboxColor;
  general::libListboxColor = QColor(240, 241, 242);
  host.setBounds(0, 0, 300, 200);
  list.setBounds(0, 0, 300, 200);
  list.setBorder(false);
  list.setListIndex(2);
  host.Show();
  list.SetFocus();
  auto shot = [&] {
    list.InvalidateCell(-1, -1);
    QApplication::processEvents();
    return static_cast<QAbstractScrollArea*>(list.widget())->viewport()->grab().toImage();
  };
  auto rgb = [](const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; };
  // The first column of a row (20 pixels high) right of `from` that differs
  // from the row's background at its right end.
  auto ink = [&](const QImage& image, int row, int from) {
    const QRgb plain = rgb(image, 290, row * 20 + 1);
    for (int x = from; x < 280; ++x) {
      for (int y = row * 20; y < row * 20 + 20; ++y) {
        if (rgb(image, x, y) != plain) return x;
      }
    }
    return -1;
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    general::boolIsDarkMode = dark;
    const QImage image = shot();
    const QRgb back = dark ? 0x171717u : 0xF0F1F2u;
    EXPECT_EQ(rgb(image, 290, 21), back);  // an ordinary row
    EXPECT_EQ(rgb(image, 290, 1), back);   // the heading
    EXPECT_EQ(rgb(image, 290, 41), fw::SelectionColor(list.IsWindowFocus()).rgb() & 0xFFFFFF);
    // The ordinary row: its picture at x 14, y 2 at its own size, the text
    // after the 35-pixel offset; the heading's text after 2 pixels.
    EXPECT_EQ(rgb(image, 13, 30), back);
    EXPECT_EQ(rgb(image, 14, 22), 0x00C800u);
    EXPECT_EQ(rgb(image, 29, 37), 0x00C800u);
    EXPECT_EQ(rgb(image, 30, 30), back);
    EXPECT_GE(ink(image, 1, 30), 37);
    EXPECT_LT(ink(image, 1, 30), 45);
    EXPECT_GE(ink(image, 0, 0), 4);
    EXPECT_LT(ink(image, 0, 0), 10);
    // The selected row's text is white.
    bool white = false;
    for (int x = 37; x < 60 && !white; ++x) {
      for (int y = 40; y < 60 && !white; ++y) white = rgb(image, x, y) == 0xFFFFFF;
    }
    EXPECT_TRUE(white);
  }
  general::boolIsDarkMode = false;
  general::libListboxColor = savedColour;
}
