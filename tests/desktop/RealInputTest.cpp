// The desktop tier's own check: a real window on the X server receives real
// pointer and keyboard input where the user puts it, and shows what it paints.
#include "Desktop.h"

#include "platform/framework/Canvas.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>

namespace {

// Fills itself with one flat colour and logs presses, releases and keys in arrival order, so a
// test can compare them with what was sent.
class Pad : public fw::Canvas {
 public:
  using fw::Canvas::Canvas;
  void Paint(fw::Graphics& g, const QRegion&) override {
    g.setForeColor(QColor(20, 120, 220));
    g.FillRect(0, 0, g.Width(), g.Height());
  }
  bool MouseDown(int x, int y) override {
    trace << QStringLiteral("down %1,%2").arg(x).arg(y);
    return true;
  }
  void MouseUp(int x, int y) override { trace << QStringLiteral("up %1,%2").arg(x).arg(y); }
  bool KeyDown(const QString& key) override {
    keys << key;
    return true;
  }
  QStringList trace;
  QStringList keys;
};

class PadWindow : public fw::Window {
 public:
  PadWindow() : pad(*this) {
    setBounds(100, 100, 300, 200);
    // Relative to the window: pad point (0, 0) is window point (50, 40), which the pixel check
    // below relies on.
    pad.setBounds(50, 40, 120, 80);
  }
  Pad pad;
};

}  // namespace

TEST(DesktopTier, RealPointerAndKeysReachTheControlAndTheScreenShowsItsPaint) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  PadWindow w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  QWidget* pad = w.pad.widget();

  desktop::click(desktop::globalPos(pad, QPoint(10, 20)));
  // Real input arrives through the X server some time after the call, so wait for both entries
  // before comparing.
  ASSERT_TRUE(desktop::waitUntil([&] { return w.pad.trace.size() == 2; }));
  // Pad coordinates: the same point counted from the window would read 60,60.
  EXPECT_EQ(w.pad.trace, (QStringList{"down 10,20", "up 10,20"}));

  // Keys go to the control with the focus, so it must be held before the key is sent.
  w.pad.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.pad.HasFocus(); }));
  desktop::key("a");
  ASSERT_TRUE(desktop::waitUntil([&] { return !w.pad.keys.isEmpty(); }));
  EXPECT_EQ(w.pad.keys.first(), QStringLiteral("a"));

  const QImage shot = desktop::screenshot(w.widget(), QStringLiteral("desktop-tier-pad"));
  ASSERT_FALSE(shot.isNull());
  // Window point (60, 50) lies 10 pixels inside the pad both ways; the mask leaves alpha out of
  // the comparison.
  EXPECT_EQ(shot.pixelColor(60, 50).rgb() & 0xffffff, QColor(20, 120, 220).rgb() & 0xffffff);
  w.Close();
}

TEST(DesktopTier, TheBuiltProgramShowsItsMainWindowAndEndsNormallyOnSigterm) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  // Declared before the program, so the folder is removed only after the program object is
  // destroyed.
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  desktop::Program program(home.path() + QStringLiteral("/data"));
  ASSERT_TRUE(program.start());
  // Not fatal, so SIGTERM is still sent when no window appears.
  EXPECT_NE(program.waitForWindow(QStringLiteral("^Cantavo 2$")), 0u)
      << qPrintable(program.output());
  EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
}
