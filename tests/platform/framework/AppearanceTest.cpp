// The standard controls wear the system's appearance: a scroll bar, a text
// field and a label left at their default colours turn dark with it and light
// again; colours chosen in a design stay as chosen.
#include "RecordingApplication.h"

#include "platform/framework/MenuItem.h"
#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <cmath>

namespace {

class Appearance : public ::testing::Test {
 protected:
  void SetUp() override {
    mOwn = QApplication::palette();
    bar.setBounds(0, 0, 200, 15);
    bar.setMaximum(1000);
    bar.setPageStep(10);
    field.setBounds(0, 20, 178, 22);
    chosen.setBounds(0, 50, 178, 22);
    chosen.setBackColor(QColor(0xFF, 0xFF, 0xE0));
    chosen.setTextColor(QColor(0x80, 0, 0));
    window.Show();
  }
  void TearDown() override {
    fw::followAppearance(false);
    window.Close();
  }

  // A point of the scroll bar's groove, right of its small handle, and a point
  // of a text field's empty background.
  static QColor groove(fw::ScrollBar& b) {
    return b.widget()->grab().toImage().pixelColor(b.Width() * 3 / 4, b.Height() / 2);
  }
  static QColor background(fw::TextField& f) {
    return f.widget()->grab().toImage().pixelColor(f.Width() - 20, f.Height() / 2);
  }
  static void switchTo(bool dark) {
    fw::followAppearance(dark);
    QApplication::processEvents();
  }

  QPalette mOwn;
  fw::Window window;
  fw::ScrollBar bar{window, false};
  fw::TextField field{window};
  fw::TextField chosen{window};
  fw::Label label{window};
};

TEST_F(Appearance, DefaultColouredControlsTurnDarkAndLightAgain) {
  ASSERT_GE(mOwn.color(QPalette::Window).lightness(), 128) << "the test starts in the light";
  const QColor lightGroove = groove(bar);
  const QColor lightField = background(field);
  EXPECT_GE(lightGroove.lightness(), 128);
  EXPECT_EQ(lightField, QColor(Qt::white));
  EXPECT_EQ(label.widget()->palette().color(QPalette::WindowText), QColor(Qt::black));

  switchTo(true);
  EXPECT_LT(groove(bar).lightness(), 128);
  EXPECT_LT(background(field).lightness(), 128);
  EXPECT_GE(field.widget()->palette().color(QPalette::Text).lightness(), 128);
  EXPECT_GE(label.widget()->palette().color(QPalette::WindowText).lightness(), 128);
  // Chosen colours are the design's, in either appearance.
  EXPECT_EQ(background(chosen), QColor(0xFF, 0xFF, 0xE0));
  EXPECT_EQ(chosen.widget()->palette().color(QPalette::Text), QColor(0x80, 0, 0));
  // A second dark report changes nothing.
  switchTo(true);
  EXPECT_LT(groove(bar).lightness(), 128);

  switchTo(false);
  EXPECT_EQ(groove(bar), lightGroove);
  EXPECT_EQ(background(field), lightField);
  EXPECT_EQ(label.widget()->palette().color(QPalette::WindowText), QColor(Qt::black));
  EXPECT_EQ(QApplication::palette(), mOwn);
}

TEST_F(Appearance, ADarkPlatformPaletteIsKept) {
  QPalette platform = mOwn;
  platform.setColor(QPalette::Window, QColor(0x20, 0x30, 0x40));
  QApplication::setPalette(platform);
  switchTo(true);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x30, 0x40));
  switchTo(false);  // nothing of ours to give back
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x20, 0x30, 0x40));
  QApplication::setPalette(mOwn);
}

// A greyed menu item's text is drawn flat: the same glyphs as the item
// enabled, in the greyed text colour, with no lighter copy one pixel off (Qt's
// etched text, which looks embossed on the dark appearance); in either
// appearance, at 1x and 2x.
TEST(MenuAppearance, GreyedItemTextIsFlatWithoutALightShadow) {
  fw::MenuItem root;
  fw::MenuItem* enabled = root.AddItem(QStringLiteral("Delete Marker"));
  fw::MenuItem* greyed = root.AddItem(QStringLiteral("Delete Marker"));
  greyed->setEnabled(false);
  QMenu* menu = root.menu();
  ASSERT_NE(menu, nullptr);

  for (const bool dark : {false, true}) {
    fw::followAppearance(dark);
    QApplication::processEvents();
    menu->ensurePolished();
    menu->adjustSize();
    const QPalette pal = menu->palette();
    for (const int scale : {1, 2}) {
      const QString name =
          QStringLiteral("menu-greyed-item-%1-%2x").arg(dark ? "dark" : "light").arg(scale);
      SCOPED_TRACE(name.toStdString());
      QPixmap shot(menu->size() * scale);
      shot.setDevicePixelRatio(scale);
      shot.fill(Qt::transparent);
      menu->render(&shot);
      QDir().mkpath(QStringLiteral(CANTAVO_TEST_OUTPUT_DIR "/screens"));
      shot.save(QStringLiteral(CANTAVO_TEST_OUTPUT_DIR "/screens/") + name +
                QStringLiteral(".png"));
      const QImage image = shot.toImage();

      // Each item within the menu's frame line, which crosses its edges.
      const QRect on = menu->actionGeometry(enabled->action()).adjusted(1, 1, -1, -1);
      const QRect off = menu->actionGeometry(greyed->action()).adjusted(1, 1, -1, -1);
      ASSERT_EQ(on.size(), off.size());
      const QColor back = image.pixelColor(off.topLeft() * scale);
      // How much of the text colour `ink` covers a pixel, 0 to 1, by its grey.
      const auto coverage = [&](QPoint p, const QColor& ink) {
        return (qGray(image.pixel(p)) - qGray(back.rgb())) /
               double(qGray(ink.rgb()) - qGray(back.rgb()));
      };
      int inked = 0;
      int astray = 0;
      for (int y = 0; y < off.height() * scale; ++y) {
        for (int x = 0; x < off.width() * scale; ++x) {
          const double shape =
              coverage(on.topLeft() * scale + QPoint(x, y), pal.color(QPalette::Text));
          const double greyedShape = coverage(off.topLeft() * scale + QPoint(x, y),
                                              pal.color(QPalette::Disabled, QPalette::Text));
          if (shape > 0.9) ++inked;
          if (std::abs(greyedShape - shape) > 0.3) ++astray;
        }
      }
      EXPECT_GT(inked, 20 * scale * scale) << "the enabled text is drawn";
      EXPECT_EQ(astray, 0) << "pixels where the greyed text differs from the enabled text's shape";
    }
  }
  fw::followAppearance(false);
}

}  // namespace
