// The sliders', scroll bar's, check box's and value selector's looks, rendered
// off-screen with their children as a window shows them, at 1x and 2x and in
// the light and the dark palette. The checks read the pixels that matter: the
// track and its progress fill, the handle's gradient and outline, the margins
// left transparent, the check box's gradient and tinted tick, the selector's
// frame. Every rendering is also written to the build folder
// (test-output/controls/sliders) for a person to look at.
#include "../renderTestSupport.h"
#include "app/pictures.h"
#include "controls/customCheckBox.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "controls/customVertSlider.h"
#include "controls/selectText.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

struct Palette {
  const char* name;
  bool dark;
  QColor fill, border, progress;
  QColor gradStart, gradEnd, gradHighStart, gradHighEnd, handleBorder;
  QColor checkBorder, checkStart, checkEnd, tick;
  QColor selectBack, selectBorder, selectShadow, selectText;
};

// What the hosts push into these controls for the two appearances.
const Palette kPalettes[] = {
    {"light", false, QColor(0xC8, 0xC8, 0xC8), QColor(0x96, 0x96, 0x96), QColor(0x50, 0xB4, 0xE2),
     QColor(0xFA, 0xFA, 0xFA), QColor(0xD2, 0xD2, 0xD2), QColor(0xD2, 0xD2, 0xD2),
     QColor(0xFA, 0xFA, 0xFA), QColor(0x80, 0x80, 0x80), QColor(0x90, 0x90, 0x90),
     QColor(0xFF, 0xFF, 0xFF), QColor(0xDC, 0xDC, 0xDC), QColor(0x1E, 0x6F, 0xD9),
     QColor(0xF0, 0xF0, 0xF0), QColor(0xA0, 0xA0, 0xA0), QColor(0xFF, 0xFF, 0xFF),
     QColor(0x20, 0x20, 0x20)},
    {"dark", true, QColor(0x55, 0x55, 0x55), QColor(0x33, 0x33, 0x33), QColor(0x7E, 0x7B, 0x7D),
     QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43), QColor(0x37, 0x3F, 0x43),
     QColor(0x51, 0x5B, 0x61), QColor(0x20, 0x24, 0x26), QColor(0x20, 0x20, 0x20),
     QColor(0x60, 0x60, 0x60), QColor(0x40, 0x40, 0x40), QColor(0xFF, 0x9F, 0x0A),
     QColor(0x2A, 0x2A, 0x2A), QColor(0x11, 0x11, 0x11), QColor(0x44, 0x44, 0x44),
     QColor(0xE3, 0xE3, 0xE3)},
};

class SliderLooks : public ThemeStateTest {
 protected:
  void SetUp() override {
    ThemeStateTest::SetUp();
    QDir().mkpath(outputDir());
  }
  void usePalette(const Palette& p) {
    fw::gAppearance.dark = p.dark;
    fw::gAppearance.theme = p.dark ? 1 : 0;
  }
  static QString outputDir() { return QStringLiteral(CANTAVO_TEST_OUTPUT_DIR "/controls/sliders"); }

  // Renders the control with its children, one look pixel on one device pixel.
  // Two passes: the handle painters place their canvas during the first paint
  // (as on screen, where the move schedules the next paint).
  static QImage render(fw::Control& c, int scale, const QString& saveAs) {
    QImage image;
    for (int pass = 0; pass < 2; ++pass) {
      image = QImage(c.Width() * scale, c.Height() * scale, QImage::Format_ARGB32);
      image.setDevicePixelRatio(scale);
      image.fill(Qt::transparent);
      c.widget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    image.save(outputDir() + "/" + saveAs + ".png");
    return image;
  }
};

// Within `tolerance` per channel, opaque (anti-aliased edges and gradient rows
// may round a step either way).
::testing::AssertionResult near(const QColor& got, const QColor& want, int tolerance = 2) {
  if (got.alpha() == 255 && std::abs(got.red() - want.red()) <= tolerance &&
      std::abs(got.green() - want.green()) <= tolerance &&
      std::abs(got.blue() - want.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString()
                                       << " want " << want.name().toStdString();
}

// An anti-aliased edge pixel: mostly opaque, its colour near `want`.
::testing::AssertionResult nearEdge(const QColor& got, const QColor& want, int tolerance = 40) {
  QColor solid = got;
  solid.setAlpha(255);
  if (got.alpha() >= 192 && near(solid, want, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.name(QColor::HexArgb).toStdString()
                                       << " want " << want.name().toStdString();
}

QColor mix(const QColor& a, const QColor& b, double f) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f));
}

template <class Slider>
void applySliderColours(Slider& s, const Palette& p) {
  s.setFillColor(p.fill);
  s.setBorderColor(p.border);
  s.setGradientStart(p.gradStart);
  s.setGradientEnd(p.gradEnd);
  s.setGradientHighlightStart(p.gradHighStart);
  s.setGradientHighlightEnd(p.gradHighEnd);
  s.setHandleBorder(p.handleBorder);
}

TEST_F(SliderLooks, HorizontalSliderTrackFillAndHandle) {
  for (const Palette& p : kPalettes) {
    usePalette(p);
    for (int scale : {1, 2}) {
      for (bool pressed : {false, true}) {
        fw::Window host;
        customHorizSlider s(host);
        s.setBounds(0, 0, 150, 17);
        s.setSmallHandle(true);
        s.setFillProgress(true);
        s.FillProgressColour = p.progress;
        applySliderColours(s, p);
        s.setValue(50);
        s.setScalingFactorOverride(static_cast<float>(scale));
        s.Open();
        if (pressed) s.canHandle().MouseDown(7, 7);  // press on the handle: it stays
        const QString name =
            QStringLiteral("horiz-%1-%2x-%3").arg(p.name).arg(scale).arg(pressed ? "h" : "n");
        const QImage img = render(s, scale, name);
        SCOPED_TRACE(name.toStdString());
        // 150 wide with the 15-point handle: travel 134, value 50 puts Left at 68;
        // the handle is centred across the 17-point track at Top 1.
        ASSERT_EQ(s.canHandle().Left(), 68);
        ASSERT_EQ(s.canHandle().Top(), 1);
        const int k = scale;
        // Track rows 6 … 10 at 1x (outline, fill inside); above and below it nothing.
        EXPECT_TRUE(near(at(img, 120 * k, 8 * k), p.fill));
        EXPECT_TRUE(near(at(img, 120 * k, 6 * k), p.border));
        EXPECT_EQ(at(img, 120 * k, 3 * k).alpha(), 0);
        EXPECT_EQ(at(img, 120 * k, 14 * k).alpha(), 0);
        // Progress fill left of the handle, track colour right of it.
        EXPECT_TRUE(near(at(img, 30 * k, 8 * k), p.progress));
        EXPECT_TRUE(near(at(img, 90 * k, 8 * k), p.fill));
        // The handle: a disc whose gradient runs top to bottom over its picture,
        // swapped when pressed; the corners of its canvas show the track or nothing.
        const QColor first = pressed ? p.gradHighStart : p.gradStart;
        const QColor last = pressed ? p.gradHighEnd : p.gradEnd;
        const int cx = 75 * k;  // the disc's centre column, in device pixels
        EXPECT_TRUE(near(at(img, cx, 1 * k + 3 * k), mix(first, last, 3.0 / 15.0), 3));
        EXPECT_TRUE(near(at(img, cx, 1 * k + 11 * k), mix(first, last, 11.0 / 15.0), 3));
        EXPECT_EQ(at(img, 68 * k, 1 * k).alpha(), 0);  // the canvas's top-left corner
        // The outline sits one device pixel inside the canvas at the disc's top.
        EXPECT_TRUE(nearEdge(at(img, cx, 1 * k + 1), p.handleBorder));
        EXPECT_EQ(at(img, cx, 1 * k).alpha(), 0);
      }
    }
  }
}

TEST_F(SliderLooks, VerticalSliderFillsFromTheHandleDown) {
  for (const Palette& p : kPalettes) {
    usePalette(p);
    for (int scale : {1, 2}) {
      fw::Window host;
      customVertSlider s(host);
      s.setBounds(0, 0, 17, 80);
      s.setMax(2400);
      s.setSmallHandle(true);
      s.setFillProgress(true);
      s.setFillProgressColour(p.progress);
      applySliderColours(s, p);
      s.setValue(1800);
      s.setScalingFactorOverride(static_cast<float>(scale));
      s.Open();
      const QString name = QStringLiteral("vert-%1-%2x").arg(p.name).arg(scale);
      const QImage img = render(s, scale, name);
      SCOPED_TRACE(name.toStdString());
      const int k = scale;
      const int top = s.canHandle().Top();
      ASSERT_EQ(s.canHandle().Left(), 1);  // centred across the 17-point width
      ASSERT_GT(top, 5);
      ASSERT_LT(top, 30);  // a value above the middle stands in the upper half
      EXPECT_TRUE(near(at(img, 8 * k, (top - 3) * k), p.fill));
      EXPECT_TRUE(near(at(img, 8 * k, (top + 20) * k), p.progress));
      EXPECT_TRUE(near(at(img, 6 * k, (top + 20) * k), p.border));
      EXPECT_EQ(at(img, 3 * k, (top + 20) * k).alpha(), 0);
      EXPECT_TRUE(near(at(img, 8 * k, (top + 7) * k), mix(p.gradStart, p.gradEnd, 7.0 / 15.0), 3));
    }
  }
}

TEST_F(SliderLooks, ScrollBarHandleIsAHorizontalGradientCapsule) {
  for (const Palette& p : kPalettes) {
    usePalette(p);
    for (int scale : {1, 2}) {
      fw::Window host;
      customVertScroll bar(host);
      bar.setBounds(0, 0, 12, 200);
      bar.setContentHeight(800);
      applySliderColours(bar, p);
      bar.setScalingFactorOverride(static_cast<float>(scale));
      bar.Open();
      bar.setMax(600);
      bar.setValue(300);  // shows the bar, opaque until the hide timer runs
      const QString name = QStringLiteral("scroll-%1-%2x").arg(p.name).arg(scale);
      const QImage img = render(bar, scale, name);
      SCOPED_TRACE(name.toStdString());
      const int k = scale;
      const int top = bar.canHandle().Top();
      const int height = bar.canHandle().Height();
      ASSERT_EQ(bar.canHandle().Width(), 10);
      ASSERT_EQ(bar.canHandle().Left(), 0);
      ASSERT_GT(height, 30);
      const int midY = (top + height / 2) * k;
      // Left to right across the 10-point handle; the right column of the bar and
      // the pixels beyond the capsule's ends stay transparent.
      EXPECT_TRUE(near(at(img, 5 * k, midY), mix(p.gradStart, p.gradEnd, 0.5), 3));
      EXPECT_TRUE(nearEdge(at(img, 1, midY), p.handleBorder));
      EXPECT_EQ(at(img, 0, midY).alpha(), 0);
      EXPECT_EQ(at(img, 11 * k, midY).alpha(), 0);
      EXPECT_EQ(at(img, 5 * k, (top - 2) * k).alpha(), 0);
      EXPECT_EQ(at(img, 5 * k, (top + height + 1) * k).alpha(), 0);
    }
  }
}

TEST_F(SliderLooks, HandleLooksFollowNewColoursAndNewLength) {
  fw::Window host;
  customHorizSlider s(host);
  s.setBounds(0, 0, 150, 17);
  s.setSmallHandle(true);
  s.setScalingFactorOverride(1.0f);
  s.Open();
  s.setGradientStart(Qt::red);
  s.setGradientEnd(Qt::red);
  const int cx = s.canHandle().Left() + 7;
  EXPECT_TRUE(near(at(render(s, 1, "recolour-before"), cx, 8), QColor(Qt::red)));
  // A palette push assigns new colours without emptying the cache.
  s.setGradientStart(Qt::blue);
  s.setGradientEnd(Qt::blue);
  EXPECT_TRUE(near(at(render(s, 1, "recolour-after"), cx, 8), QColor(Qt::blue)));

  // The scroll bar's handle grows when the content shrinks: the look is rendered
  // at the new length, with its lower end at the canvas's new bottom.
  customVertScroll bar(host);
  bar.setBounds(20, 0, 12, 200);
  bar.setScalingFactorOverride(1.0f);
  bar.setContentHeight(1000);
  bar.Open();
  bar.setMax(800);
  bar.setValue(0);
  render(bar, 1, "scroll-long-content");
  const int shortHeight = bar.canHandle().Height();
  bar.setContentHeight(400);
  bar.setMax(200);
  bar.setValue(0);
  const QImage img = render(bar, 1, "scroll-short-content");
  const int longHeight = bar.canHandle().Height();
  ASSERT_GT(longHeight, shortHeight + 20);
  EXPECT_EQ(at(img, 5, longHeight - 4).alpha(), 255);
  EXPECT_EQ(at(img, 5, longHeight + 2).alpha(), 0);
}

TEST_F(SliderLooks, CheckBoxGradientOutlineAndTintedTick) {
  // A pixel the tick picture covers fully, in the picture's own coordinates.
  auto opaquePixel = [](const fw::Picture& pic) {
    const QImage& im = pic.image();
    for (int y = 0; y < im.height(); ++y) {
      for (int x = 0; x < im.width(); ++x) {
        if (qAlpha(im.pixel(x, y)) == 255) return QPoint(x, y);
      }
    }
    return QPoint(-1, -1);
  };
  ASSERT_NE(pictures::tick(), nullptr);
  ASSERT_NE(pictures::tickX2(), nullptr);
  for (const Palette& p : kPalettes) {
    usePalette(p);
    for (int scale : {1, 2}) {
      for (bool checked : {false, true}) {
        fw::Window host;
        customCheckBox cb(host);
        cb.setBounds(0, 0, 215, 18);
        cb.setCaption(QStringLiteral("Bypass All Adjustments"));
        cb.setFontSize(12);
        cb.setFontColour(p.selectText);
        cb.setBorderColour(p.checkBorder);
        cb.setGradientStart(p.checkStart);
        cb.setGradientEnd(p.checkEnd);
        cb.setTickColour(p.tick);
        cb.setChecked(checked);
        cb.setScalingFactorOverride(static_cast<float>(scale));
        const QString name =
            QStringLiteral("check-%1-%2x-%3").arg(p.name).arg(scale).arg(checked ? "on" : "off");
        const QImage img = render(cb, scale, name);
        SCOPED_TRACE(name.toStdString());
        const int k = scale;
        // The 14-point box at (2, 2): gradient inside, outline on its edge, corners
        // cut away by the arcs.
        EXPECT_TRUE(near(at(img, 9 * k, 2 * k + 1 + (k - 1)),
                         mix(p.checkStart, p.checkEnd, (1.0 + k) / (14.0 * k)), 4));
        EXPECT_TRUE(nearEdge(at(img, 2 * k, 9 * k), p.checkBorder));
        if (k == 2) {
          EXPECT_TRUE(nearEdge(at(img, 5, 18), p.checkBorder));  // the second outline
        }
        EXPECT_LT(at(img, 2 * k, 2 * k).alpha(), 64);  // anti-aliased corner
        EXPECT_EQ(at(img, 1, 1).alpha(), 0);
        // The tick area at (4, 5): the tick picture for the scale, one picture pixel
        // on one device pixel, in TickColour; nothing of it while unchecked.
        const std::shared_ptr<fw::Picture> tick = k == 1 ? pictures::tick() : pictures::tickX2();
        const QPoint t = opaquePixel(*tick);
        ASSERT_GE(t.x(), 0);
        const QColor shown = at(img, 4 * k + t.x(), 5 * k + t.y());
        if (checked) {
          EXPECT_TRUE(near(shown, p.tick, 0));
        } else {
          EXPECT_FALSE(near(shown, p.tick, 30));
        }
      }
    }
  }
}

TEST_F(SliderLooks, TwoCheckBoxesShowTheirOwnTickColours) {
  fw::Window host;
  customCheckBox a(host);
  customCheckBox b(host);
  for (customCheckBox* cb : {&a, &b}) {
    cb->setBounds(0, 0, 24, 18);
    cb->setScalingFactorOverride(1.0f);
    cb->setGradientStart(Qt::white);
    cb->setGradientEnd(Qt::white);
    cb->setChecked(true);
  }
  a.setTickColour(Qt::red);
  b.setTickColour(Qt::blue);
  const QImage ia = render(a, 1, "check-tick-red");
  const QImage ib = render(b, 1, "check-tick-blue");
  int red = 0, blue = 0;
  for (int y = 5; y < 13; ++y) {
    for (int x = 4; x < 14; ++x) {
      if (at(ia, x, y) == QColor(Qt::red)) ++red;
      if (at(ib, x, y) == QColor(Qt::blue)) ++blue;
    }
  }
  EXPECT_GT(red, 5);
  EXPECT_EQ(red, blue);
}

TEST_F(SliderLooks, SelectorFrameAtBothScales) {
  for (const Palette& p : kPalettes) {
    usePalette(p);
    for (int scale : {1, 2}) {
      fw::Window host;
      selectText sel(host);
      sel.setBounds(0, 0, 62, 18);
      sel.setMaxvalue(200);
      sel.setMinvalue(25);
      sel.setPercentage(true);
      sel.setValueProperty(100);
      sel.setBackgroundColour(p.selectBack);
      sel.setBorderColour(p.selectBorder);
      sel.setBorderShadow(p.selectShadow);
      sel.setTextColour(p.selectText);
      sel.setScalingFactorOverride(static_cast<float>(scale));
      sel.Open();
      const QString name = QStringLiteral("select-%1-%2x").arg(p.name).arg(scale);
      const QImage img = render(sel, scale, name);
      SCOPED_TRACE(name.toStdString());
      const int k = scale;
      EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("100%"));
      // The field takes the frame's background colour and shows no selection
      // without the focus; the frame's round left end shows the background too,
      // edged by the border outline (two device pixels at 2x).
      EXPECT_EQ(sel.TextField1().SelText(), QStringLiteral("100%"));
      EXPECT_TRUE(near(at(img, 30 * k, 2 * k), p.selectBack, 0));
      const QColor highlight =
          QApplication::palette(sel.TextField1().widget()).color(QPalette::Highlight);
      int highlighted = 0;
      for (int y = 2 * k; y < 16 * k; ++y) {
        for (int x = 14 * k; x < 48 * k; ++x) highlighted += at(img, x, y) == highlight ? 1 : 0;
      }
      EXPECT_EQ(highlighted, 0);
      EXPECT_TRUE(near(at(img, 4 * k, 9 * k), p.selectBack));
      EXPECT_TRUE(nearEdge(at(img, 0, 9 * k), p.selectBorder));
      if (k == 2) {
        EXPECT_TRUE(nearEdge(at(img, 1, 9 * k), p.selectBorder));
      }
      EXPECT_EQ(at(img, 0, 0).alpha(), 0);
      // The step arrows: dimmed half-way to the background at rest, in the text's
      // colour under the pointer, so they show in both appearances.
      EXPECT_TRUE(near(at(img, 11 * k, 10 * k), mix(p.selectText, p.selectBack, 0.5), 1));
      sel.MouseMove(9, 10);
      const QImage lit = render(sel, scale, name + "-arrow");
      EXPECT_TRUE(near(at(lit, 11 * k, 10 * k), p.selectText, 0));
    }
  }
}

}  // namespace
