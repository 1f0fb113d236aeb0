// The standard controls wear the system's appearance: a scroll bar, a text
// field and a label left at their default colours turn dark with it and light
// again; colours chosen in a design stay as chosen.
#include "RecordingApplication.h"

#include "platform/framework/SystemColors.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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

}  // namespace
