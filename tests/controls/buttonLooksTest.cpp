// The buttons' looks, painted off-screen at 1x and 2x, normal and highlight,
// in the light and the dark palette. The checks read the pixels that matter:
// the gradient's colours, the border and shadow rows, transparent corners and
// the icon tinted in the control's colour. Every rendering is also written to
// the build folder (test-output/controls) for a person to look at.
#include "controls/borderlessButton.h"
#include "controls/flatButtonText.h"
#include "controls/imageButton.h"
#include "platform/framework/Window.h"
#include "renderTestSupport.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QPainter>

#include <cmath>

namespace {

struct Palette {
  const char* name;
  bool dark;
  QColor icon, iconHighlight;
  QColor top, bottom, border, shadow;
};

// What a host pushes into its buttons for the two appearances.
const Palette kPalettes[] = {
    {"light", false, QColor(0x4A, 0x4A, 0x4A), QColor(0x1E, 0x6F, 0xD9), QColor(0xF4, 0xF4, 0xF4),
     QColor(0xD8, 0xD8, 0xD8), QColor(0xA0, 0xA0, 0xA0), QColor(0xFF, 0xFF, 0xFF)},
    {"dark", true, QColor(0xE3, 0xE3, 0xE3), QColor(0xFF, 0x9F, 0x0A), QColor(0x51, 0x5B, 0x61),
     QColor(0x37, 0x3F, 0x43), QColor(0x41, 0x47, 0x4B), QColor(0x55, 0x55, 0x55)},
};

class Looks : public ThemeStateTest {
 protected:
  void SetUp() override {
    ThemeStateTest::SetUp();
    fw::gAppearance.theme = 0;
    QDir().mkpath(outputDir());
  }
  static QString outputDir() { return QStringLiteral(CANTAVO_TEST_OUTPUT_DIR "/controls"); }

  // Paints the button as a window at `scale` would show it: one look pixel
  // on one device pixel.
  static QImage render(pushButtonBase& b, int scale, const QString& saveAs) {
    b.kit().setScalingFactorOverride(float(scale));
    QImage image(b.Width() * scale, b.Height() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      fw::Graphics g(&painter, b.Width(), b.Height());
      b.Paint(g, QRegion());
    }
    image.save(outputDir() + "/" + saveAs + ".png");
    return image;
  }
};

QColor opaque(const QColor& c) { return QColor(c.red(), c.green(), c.blue()); }

// How many pixels of the image are exactly c, alpha included.
int countOf(const QImage& image, const QColor& c) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      n += at(image, x, y) == c ? 1 : 0;
    }
  }
  return n;
}

// A stand-in icon: a filled square in an arbitrary colour (the button tints
// it), at double density with a transparent hole in its middle so that the
// tests can tell which of the two pictures was drawn.
std::shared_ptr<fw::Picture> squareIcon(int size, bool withHole) {
  auto icon = std::make_shared<fw::Picture>(size, size);
  fw::Graphics& g = icon->Graphics();
  g.setForeColor(QColor(0x12, 0x34, 0x56));
  g.FillRect(0, 0, size, size);
  if (withHole) g.ClearRect(size / 2 - 2, size / 2 - 2, 4, 4);
  g.end();
  return icon;
}

TEST_F(Looks, IconButtonsTintTheIconForEachScaleLookAndPalette) {
  for (const Palette& p : kPalettes) {
    fw::gAppearance.dark = p.dark;
    for (int kind = 0; kind < 2; ++kind) {
      fw::Window host;
      std::unique_ptr<pushButtonBase> b;
      if (kind == 0) {
        b = std::make_unique<borderlessButton>(host);
      } else {
        b = std::make_unique<imageButton>(host);
      }
      b->setBounds(0, 0, 30, 20);
      b->setImage(squareIcon(12, false));
      b->setRetinaImage(squareIcon(24, true));
      b->setImageColor(p.icon);
      b->setImageColorHighlight(p.iconHighlight);
      for (int scale : {1, 2}) {
        for (bool highlight : {false, true}) {
          if (highlight) b->MouseDown(1, 1);
          const QString name = QStringLiteral("%1-%2-%3x-%4")
                                   .arg(kind == 0 ? "borderless" : "image", p.name)
                                   .arg(scale)
                                   .arg(highlight ? "h" : "n");
          const QImage image = render(*b, scale, name);
          if (highlight) b->MouseUp(1, 1);
          SCOPED_TRACE(name.toStdString());
          const QColor tint = highlight ? p.iconHighlight : p.icon;
          // The icon sits centred: 12 px (24 device px) of a 30 × 20 button.
          EXPECT_EQ(at(image, 10 * scale, 5 * scale), tint);
          EXPECT_EQ(at(image, 20 * scale - 1, 15 * scale - 1), tint);
          EXPECT_EQ(at(image, 9 * scale - 1, 10 * scale).alpha(), 0);  // left of the icon
          EXPECT_EQ(at(image, 0, 0).alpha(), 0);
          // Only the double-density picture has the hole in its middle.
          EXPECT_EQ(at(image, 15 * scale, 10 * scale).alpha(), scale == 2 ? 0 : 255);
        }
      }
    }
  }
}

TEST_F(Looks, IconLookIsCachedUntilReset) {
  fw::Window host;
  borderlessButton b(host);
  b.setBounds(0, 0, 30, 20);
  b.setImage(squareIcon(12, false));
  b.setRetinaImage(squareIcon(24, true));
  b.setImageColor(Qt::red);
  render(b, 1, "cache-first");
  ASSERT_NE(b.kit().picBackground()[0], nullptr);  // "101n"
  b.setImageColor(Qt::blue);
  // A colour change alone does not empty the cache: the cached tint stays.
  EXPECT_EQ(at(render(b, 1, "cache-hit"), 15, 10), QColor(Qt::red));
  b.resetCache();
  EXPECT_EQ(b.kit().picBackground()[0], nullptr);
  EXPECT_EQ(at(render(b, 1, "cache-reset"), 15, 10), QColor(Qt::blue));
}

TEST_F(Looks, LooksPaintedWhileThemeIsBeingSetAreDrawnButNotKept) {
  fw::Window host;
  imageButton b(host);
  b.setBounds(0, 0, 30, 20);
  b.setImage(squareIcon(12, false));
  fw::gAppearance.themeSet = false;
  b.setImageColor(Qt::green);
  EXPECT_EQ(at(render(b, 1, "themeset-off"), 15, 10), QColor(Qt::green));
  for (const auto& slot : b.kit().picBackground()) EXPECT_EQ(slot, nullptr);
  fw::gAppearance.themeSet = true;
  b.setImageColor(Qt::yellow);
  EXPECT_EQ(at(render(b, 1, "themeset-on"), 15, 10), QColor(Qt::yellow));
}

TEST_F(Looks, AppearanceSwitchRendersTheNewColoursInControlsNobodyResets) {
  // A sidebar button: no palette push ever calls its resetCache.
  fw::Window host;
  imageButton b(host);
  b.setBounds(0, 0, 30, 20);
  b.setImage(squareIcon(12, false));
  fw::gAppearance.dark = false;
  b.setImageColor(kPalettes[0].icon);
  render(b, 1, "appearance-light");
  fw::gAppearance.dark = true;
  b.setImageColor(kPalettes[1].icon);
  EXPECT_EQ(at(render(b, 1, "appearance-dark"), 15, 10), kPalettes[1].icon);
}

TEST_F(Looks, BorderlessCaptionIsDrawnStraightIntoTheControlAndNeverCached) {
  fw::Window host;
  borderlessButton b(host);
  b.setBounds(0, 0, 60, 24);
  b.setTextOnly(true);
  b.setCaption(QStringLiteral("AB"));
  b.setFontSize(16);
  b.setFontBold(true);
  b.setImageColor(QColor(0x11, 0xAA, 0x33));
  b.setImageColorHighlight(QColor(0xEE, 0x22, 0x99));
  for (int scale : {1, 2}) {
    const QImage normal = render(b, scale, QStringLiteral("borderless-caption-%1x-n").arg(scale));
    EXPECT_GT(countOf(normal, b.imageColor()), 5) << scale;
    b.MouseDown(1, 1);
    const QImage held = render(b, scale, QStringLiteral("borderless-caption-%1x-h").arg(scale));
    b.MouseUp(1, 1);
    EXPECT_GT(countOf(held, b.imageColorHighlight()), 5) << scale;
    EXPECT_EQ(countOf(held, b.imageColor()), 0) << scale;
  }
  for (const auto& slot : b.kit().picBackground()) EXPECT_EQ(slot, nullptr);
  b.setCaption(QString());
  const QImage empty = render(b, 1, "borderless-caption-empty");
  for (int y = 0; y < empty.height(); ++y) {
    for (int x = 0; x < empty.width(); ++x) ASSERT_EQ(at(empty, x, y).alpha(), 0) << x << "," << y;
  }
}

TEST_F(Looks, ImageButtonWithoutIconDrawsNothingAndStillRaisesPaint) {
  fw::Window host;
  imageButton b(host);
  b.setBounds(0, 0, 30, 20);
  b.setImage(squareIcon(12, false));  // no double-density picture
  bool painted = false;
  b.PaintEvent = [&](fw::Graphics&) { painted = true; };
  const QImage image = render(b, 2, "image-missing-retina");
  EXPECT_TRUE(painted);
  EXPECT_EQ(at(image, 30, 20).alpha(), 0);
}

TEST_F(Looks, LatchedOnShowsTheHighlightLook) {
  fw::Window host;
  imageButton b(host);
  b.setBounds(0, 0, 30, 20);
  b.setImage(squareIcon(12, false));
  b.setImageColor(Qt::red);
  b.setImageColorHighlight(Qt::blue);
  b.setValue(true);
  EXPECT_EQ(at(render(b, 1, "value-not-latching"), 15, 10), QColor(Qt::red));
  b.setLatching(true);
  EXPECT_EQ(at(render(b, 1, "value-latching"), 15, 10), QColor(Qt::blue));
  b.MouseEnter();  // hover changes nothing
  EXPECT_EQ(at(render(b, 1, "value-latching-hover"), 15, 10), QColor(Qt::blue));
}

// The gradient colour of buffer row y of a two-stop ramp over `extent` rows.
QColor ramp(const QColor& a, const QColor& b, int y, int extent) {
  const double r = double(y) / extent;
  auto mix = [r](int x, int z) { return int(std::trunc(x * (1 - r) + z * r)); };
  return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

TEST_F(Looks, FlatButtonDrawsGradientBorderShadowAndEnds) {
  for (const Palette& p : kPalettes) {
    fw::gAppearance.dark = p.dark;
    fw::Window host;
    flatButtonText b(host);
    b.setBounds(0, 0, 60, 22);
    b.setGradientStart(p.top);
    b.setGradientEnd(p.bottom);
    b.setGradientStartHighlight(p.bottom);
    b.setGradientEndHighlight(p.top);
    b.setBorderColor(p.border);
    b.setBorderShadowColor(p.shadow);
    b.setTextOnly(true);
    b.setCaption(QString());
    b.setBorderRight(false);  // rounded left end, square right end
    for (int s : {1, 2}) {
      for (bool highlight : {false, true}) {
        if (highlight) b.MouseDown(1, 1);
        const QString name =
            QStringLiteral("flat-%1-%2x-%3").arg(p.name).arg(s).arg(highlight ? "h" : "n");
        const QImage image = render(b, s, name);
        if (highlight) b.MouseUp(1, 1);
        SCOPED_TRACE(name.toStdString());
        const int W = 60 * s, H = 22 * s;
        const QColor top = highlight ? p.bottom : p.top;
        const QColor bottom = highlight ? p.top : p.bottom;
        // Interior rows follow the ramp, away from the border lines.
        for (int y : {4 * s, H / 2, H - 4 * s}) {
          EXPECT_EQ(at(image, W / 3, y), ramp(top, bottom, y, H)) << y;
        }
        // Border on top, doubled inwards at 2x; shadow under it; the bottom
        // border one row over the shadow's last row.
        EXPECT_EQ(at(image, W / 2, 0), p.border);
        if (s == 2) {
          EXPECT_EQ(at(image, W / 2, 1), p.border);
        }
        EXPECT_EQ(at(image, W / 2, s == 2 ? 2 : 1), p.shadow);
        EXPECT_EQ(at(image, W / 2, H - 2), p.border);
        EXPECT_EQ(at(image, W / 2, H - 1), p.shadow);
        // Rounded left end: transparent corner. Square right end: opaque
        // corner with a straight edge line.
        EXPECT_EQ(at(image, 0, 0).alpha(), 0);
        EXPECT_EQ(at(image, W - 1, 0), p.border);
        EXPECT_EQ(at(image, W - 1, H / 2), p.border);
        if (s == 2) {
          EXPECT_EQ(at(image, W - 2, H / 2), p.border);
        }
        EXPECT_EQ(at(image, W - 1, H - 1), p.shadow);
      }
    }
  }
}

TEST_F(Looks, FlatButtonWithoutShadowPutsTheBorderOnTheLastRow) {
  fw::Window host;
  flatButtonText b(host);
  b.setBounds(0, 0, 40, 20);
  b.setUseShadow(false);
  b.setBorderLeft(false);
  b.setBorderRight(false);
  b.setTextOnly(true);
  b.setCaption(QString());
  const QImage image = render(b, 1, "flat-square-noshadow");
  const QColor border = b.borderColor();
  EXPECT_EQ(at(image, 20, 19), border);
  EXPECT_EQ(at(image, 0, 0), border);  // square: opaque corners
  EXPECT_EQ(at(image, 39, 10), border);
  EXPECT_EQ(at(image, 20, 1), ramp(b.gradientStart(), b.gradientEnd(), 1, 20));
}

TEST_F(Looks, FlatButtonCaptionAndIconColours) {
  fw::Window host;
  flatButtonText b(host);
  b.setBounds(0, 0, 80, 26);
  b.setTextOnly(true);
  b.setCaption(QStringLiteral("MARK"));
  b.setFontSize(14);
  b.setFontBold(true);
  b.setImageColor(QColor(0xE3, 0xE3, 0xE3));
  b.setImageColorHighlight(QColor(0xFF, 0x00, 0x00));
  EXPECT_GT(countOf(render(b, 1, "flat-caption-n"), QColor(0xE3, 0xE3, 0xE3)), 5);
  b.setLatching(true);
  b.setValue(true);
  EXPECT_GT(countOf(render(b, 2, "flat-caption-latched-2x"), QColor(0xFF, 0x00, 0x00)), 5);

  // Icon form: latched on tints the icon in latchedImageColour.
  flatButtonText icon(host);
  icon.setBounds(0, 0, 40, 24);
  icon.setImage(squareIcon(10, false));
  icon.setLatching(true);
  icon.setValue(true);
  EXPECT_EQ(opaque(at(render(icon, 1, "flat-icon-latched"), 20, 12)), icon.latchedImageColour());
  icon.setValue(false);
  icon.MouseDown(1, 1);  // toggles on again: the highlight look is cached under "h"
  EXPECT_EQ(opaque(at(render(icon, 1, "flat-icon-pressed"), 20, 12)), icon.latchedImageColour());
}

}  // namespace
