#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QPalette>

#include <algorithm>
#include <cmath>
#include <map>

#include "Contrast.h"
#include "library/trackRowPaint.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"

namespace {

// Two columns as the track list shows them (the icon column and the title),
// five rows of 20 pixels without texts, painted as the main window does.
class TrackRowPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setBounds(0, 0, 300, 200);
    list.setBounds(0, 0, 300, 150);
    other.setBounds(0, 150, 300, 50);
    list.setBorder(false);
    list.setDefaultRowHeight(20);
    list.setColumnWidths("18,*");
    list.setSelectionType(fw::ListBox::SelectionType::Multiple);
    for (int r = 0; r < 5; ++r) list.AddRow(QStringList{QString(), QString()});
    list.CellBackgroundPaint = [this](fw::Graphics& g, int r, int) {
      return painted[r] = trackRowPaint::background(g, list, r, dark, active);
    };
    list.CellTextPaint = [this](fw::Graphics& g, int r, int c, int, int) {
      trackRowPaint::playingIcon(g, r, c, playing, scale, list.Selected(r));
      return false;
    };
    host.Show();
  }
  QImage shot() {
    painted.clear();
    list.InvalidateCell(-1, -1);
    QApplication::processEvents();
    return static_cast<QAbstractScrollArea*>(list.widget())->viewport()->grab().toImage();
  }
  static QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

  fw::Window host;
  fw::ListBox list{host, 2};
  fw::ListBox other{host, 1};
  bool dark = false;
  bool active = true;
  int playing = -1;
  float scale = 1.0f;
  std::map<int, bool> painted;
};

}  // namespace

TEST_F(TrackRowPaint, RowsAlternateTheirAppearancesColours) {
  struct Case {
    bool dark;
    QRgb even, odd;
  };
  for (const Case& c : {Case{false, 0xF6F7F9, 0xFFFFFF}, Case{true, 0x1D1E20, 0x161618}}) {
    dark = c.dark;
    const QImage image = shot();
    for (int r = 0; r < 5; ++r) {
      SCOPED_TRACE(testing::Message() << "dark " << dark << " row " << r);
      EXPECT_EQ(rgb(image, 5, r * 20 + 10), r % 2 == 0 ? c.even : c.odd);
      EXPECT_EQ(rgb(image, 200, r * 20 + 10), r % 2 == 0 ? c.even : c.odd);
      EXPECT_FALSE(painted[r]);
    }
  }
}

TEST_F(TrackRowPaint, SelectedRowsTakeTheSystemsSelectionColourOnlyWhileTheListHasTheFocus) {
  // Distinct colours for an active and an inactive window, whatever the style.
  const QPalette saved = QApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 90, 200));
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(180, 180, 180));
  QApplication::setPalette(palette);
  list.setSelected(1, true);
  list.setSelected(3, true);
  list.SetFocus();
  ASSERT_TRUE(list.IsWindowFocus());
  for (const bool a : {true, false}) {
    active = a;
    const QImage image = shot();
    SCOPED_TRACE(a ? "active window" : "inactive window");
    EXPECT_EQ(rgb(image, 200, 70), fw::SelectionColor(a).rgb() & 0xFFFFFF);
    EXPECT_EQ(rgb(image, 200, 30), fw::SelectionColor(a).rgb() & 0xFFFFFF);
    EXPECT_TRUE(painted[1] && painted[3]);
    EXPECT_FALSE(painted[2]);
    EXPECT_EQ(rgb(image, 200, 50), 0xF6F7F9u);
  }
  // Another control has the focus: the list draws its selected rows itself.
  other.SetFocus();
  ASSERT_FALSE(list.IsWindowFocus());
  shot();
  EXPECT_FALSE(painted[1] || painted[3]);
  QApplication::setPalette(saved);
}

TEST_F(TrackRowPaint, ThePlayingIconSitsWholeInTheFirstColumnOfThePlayingRowAtEitherScale) {
  playing = 2;
  for (const float s : {1.0f, 2.0f}) {
    scale = s;
    const QImage image = shot();
    SCOPED_TRACE(testing::Message() << "scale " << s);
    // Ink of the icon inset from the cell's left edge, centred in the row (y 4..15 of
    // its 20), and nowhere else.
    QRect inked;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 300; ++x) {
        const QRgb plain = (y / 20) % 2 == 0 ? 0xF6F7F9 : 0xFFFFFF;
        if (rgb(image, x, y) != plain) inked |= QRect(x, y, 1, 1);
      }
    }
    ASSERT_FALSE(inked.isEmpty());
    EXPECT_TRUE(QRect(trackRowPaint::kIconLeft, 40 + 4, 14, 12).contains(inked))
        << inked.x() << "," << inked.y() << " " << inked.width() << "x" << inked.height();
    EXPECT_GE(inked.width(), 7);  // drawn at its normal size, not at 28 by 24
  }
  playing = -1;
  EXPECT_EQ(shot().pixel(8, 50) & 0xFFFFFF, 0xF6F7F9u);
}

// On a selected row, whoever paints the selection (the list with the focus or not, in
// an active window or not), the mark is drawn in white and reads on it: light and dark,
// 1x and 2x.
TEST_F(TrackRowPaint, ThePlayingMarkReadsOnTheSelection) {
  using fixtures::contrast;
  playing = 2;
  list.setSelected(2, true);
  for (const bool d : {false, true}) {
    for (const bool listFocus : {true, false}) {
      for (const float s : {1.0f, 2.0f}) {
        dark = d;
        scale = s;
        if (listFocus) {
          list.SetFocus();
        } else {
          other.SetFocus();
        }
        const QImage image = shot();
        SCOPED_TRACE(testing::Message()
                     << (d ? "dark" : "light") << " list focus " << listFocus << " scale " << s);
        const QRgb selection = rgb(image, 200, 50);
        double best = 1;
        for (int y = 44; y < 56; ++y)
          for (int x = 0; x < 18; ++x) best = std::max(best, contrast(rgb(image, x, y), selection));
        EXPECT_GE(best, 3.0);
        // The cell's edge column shows the selection alone.
        for (int y = 40; y < 60; ++y) EXPECT_EQ(rgb(image, 0, y), selection) << y;
      }
    }
  }
}
