// The dropdown button: which setters repaint and which empty the cache of
// rendered looks, the caption at the left cut short before the arrow, the
// arrow following the pointer and the right edge, and its clicks.
#include "WaitFor.h"
#include "controls/customDropdown.h"
#include "platform/framework/Window.h"
#include "renderTestSupport.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPainter>

#include <cstdlib>
#include <functional>

namespace {

class Dropdown : public ThemeStateTest {
 protected:
  void SetUp() override {
    ThemeStateTest::SetUp();
    fw::gAppearance.theme = 0;
  }
  static QImage render(customDropdown& d, int scale) {
    d.kit().setScalingFactorOverride(float(scale));
    QImage image(d.Width() * scale, d.Height() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fw::Graphics g(&painter, d.Width(), d.Height());
    d.Paint(g, QRegion());
    return image;
  }
  // Columns of the image holding a pixel mostly of the ink's colour (text is
  // drawn anti-aliased), first and last; -1 when none.
  static std::pair<int, int> columnsOf(const QImage& image, const QColor& ink) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 0; y < image.height(); ++y) {
        const QColor c = QColor::fromRgba(image.pixel(x, y));
        if (std::abs(c.red() - ink.red()) + std::abs(c.green() - ink.green()) +
                std::abs(c.blue() - ink.blue()) <
            120) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return {first, last};
  }
};

// Setter → does the control repaint, does the next paint render afresh (the
// cached look dropped)? Only Caption drops the cache; fontName, fontBold and
// value repaint a cached look; everything else is a store.
TEST_F(Dropdown, OnlyCaptionEmptiesTheCacheAndOnlyCaptionFontAndValueRepaint) {
  struct Case {
    const char* name;
    std::function<void(customDropdown&)> set;
    bool repaints;
    bool rendersAfresh;
  };
  const QColor red(0xFF, 0x00, 0x00);
  const Case cases[] = {
      {"Caption", [](customDropdown& d) { d.setCaption(QStringLiteral("Rock")); }, true, true},
      {"Caption unchanged", [](customDropdown& d) { d.setCaption(QStringLiteral("Flat")); }, true,
       true},
      {"fontName", [](customDropdown& d) { d.setFontName(QStringLiteral("Sans")); }, true, false},
      {"fontBold", [](customDropdown& d) { d.setFontBold(true); }, true, false},
      {"value", [](customDropdown& d) { d.setValue(true); }, true, false},
      {"fontSize", [](customDropdown& d) { d.setFontSize(20); }, false, false},
      {"gradientStart", [&](customDropdown& d) { d.setGradientStart(red); }, false, false},
      {"borderColor", [&](customDropdown& d) { d.setBorderColor(red); }, false, false},
      {"UseShadow", [](customDropdown& d) { d.setUseShadow(true); }, false, false},
      {"TextOnly", [](customDropdown& d) { d.setTextOnly(false); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fw::Window host;
    host.setBounds(0, 0, 200, 60);
    customDropdown d(host);
    d.setBounds(10, 10, 149, 21);
    d.setTextOnly(true);
    d.setUseShadow(false);
    d.setFontSize(11);
    d.setCaption(QStringLiteral("Flat"));
    int paints = 0;
    d.PaintEvent = [&](fw::Graphics&) { ++paints; };
    host.Show();
    ASSERT_TRUE(waitFor([&] { return paints > 0; }));
    ASSERT_NE(d.kit().loadImage(QStringLiteral("n")), nullptr);
    const QImage before = render(d, 1);
    // A store that shows only in a look rendered afresh.
    d.setImageColor(red);
    paints = 0;
    c.set(d);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(paints > 0, c.repaints);
    EXPECT_EQ(render(d, 1) != before, c.rendersAfresh);
    host.Close();
  }
}

// The caption starts 8 points in and is cut with an ellipsis where the arrow
// begins (23 points from the right, at 1x and 2x alike), on one line.
TEST_F(Dropdown, ALongCaptionIsCutShortBeforeTheArrow) {
  const QColor ink(0x10, 0xE0, 0x30);
  for (int s : {1, 2}) {
    SCOPED_TRACE(s);
    fw::Window host;
    customDropdown d(host);
    d.setBounds(0, 0, 98, 21);
    d.setTextOnly(true);
    d.setUseShadow(false);
    d.setFontSize(11);
    d.setImageColor(ink);
    d.setCaption(QStringLiteral("Medium"));
    const auto shortOne = columnsOf(render(d, s), ink);
    EXPECT_GE(shortOne.first, 8 * s);
    EXPECT_LE(shortOne.first, 10 * s);
    EXPECT_LT(shortOne.second, (98 - 23) * s);
    d.setCaption(QStringLiteral("A caption far too long for this button"));
    const QImage cut = render(d, s);
    const auto longOne = columnsOf(cut, ink);
    EXPECT_LE(longOne.second, 8 * s + (98 - 23) * s);
    EXPECT_GT(longOne.second, (98 - 40) * s);  // the text runs up to the cut
    // One line: nothing drawn in the top and bottom rows of the body.
    for (int x = 0; x < cut.width(); ++x) EXPECT_NE(QColor(cut.pixel(x, 2 * s)).rgb(), ink.rgb());
  }
}

TEST_F(Dropdown, ArrowFollowsThePointerAndTheRightEdgeAndAPressClicksOnRelease) {
  fw::Window host;
  host.setBounds(0, 0, 200, 60);
  customDropdown d(host);
  EXPECT_EQ(d.Width(), 146);
  EXPECT_EQ(d.Height(), 18);
  host.Show();
  d.setBounds(0, 0, 149, 21);
  ASSERT_TRUE(waitFor([&] { return d.canFocus().Width() == 149; }));
  EXPECT_EQ(d.PopupArrow1().Left(), 134);
  EXPECT_EQ(d.PopupArrow1().Top(), 8);
  EXPECT_EQ(d.canFocus().Width(), 149);
  EXPECT_EQ(d.canFocus().Height(), 21);
  EXPECT_FALSE(d.PopupArrow1().Enabled());
  d.MouseEnter();
  EXPECT_TRUE(d.PopupArrow1().Enabled());
  int clicks = 0;
  d.Click = [&] { ++clicks; };
  d.MouseDown(5, 5);
  EXPECT_EQ(clicks, 0);
  d.MouseUp(5, 5);
  EXPECT_EQ(clicks, 1);
  d.MouseExit();
  EXPECT_FALSE(d.PopupArrow1().Enabled());
  d.MouseDown(5, 5);
  d.MouseUp(200, 5);  // released outside: no click
  EXPECT_EQ(clicks, 1);
}

}  // namespace
