// The stop-filter strip: bar assignments, the recorded drag arithmetic, and that
// nothing moves, relabels or reports.
#include "controls/stopFilter.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>

namespace {

struct Host : fw::Window {};

TEST(StopFilter, BarsAndDrags) {
  Host host;
  stopFilter s(host);
  int changed = 0;
  s.setBackgroundColour(QColor(0xCC, 0xCC, 0xCC));
  s.setLeftBar(70);
  s.setRightBar(75);
  s.Changed = [&] { ++changed; };
  EXPECT_EQ(s.recBlock().Left(), 70);
  EXPECT_EQ(s.recBlock().Width(), 5);
  EXPECT_EQ(s.LeftX(), 70);
  EXPECT_EQ(s.RightX(), 75);
  s.setLeftBar(80);
  EXPECT_EQ(s.recBlock().Left(), 80);
  EXPECT_EQ(s.recBlock().Width(), 5);
  EXPECT_EQ(s.LeftX(), 80);
  EXPECT_EQ(s.RightX(), 75);
  EXPECT_EQ(s.rightBar(), 75);

  // Left line towards the right one stops at RightX − 6.
  s.leftLine().MouseDown(0, 0);
  s.leftLine().MouseDrag(50, 0);
  EXPECT_EQ(s.LeftX(), 75 - 6);
  // Each drag event adds its whole offset from the press point.
  s.rightLine().MouseDown(1, 0);
  s.rightLine().MouseDrag(5, 0);
  s.rightLine().MouseDrag(11, 0);
  EXPECT_EQ(s.RightX(), 75 + 14);
  s.rightLine().MouseDrag(-500, 0);
  EXPECT_EQ(s.RightX(), s.LeftX() + 6);
  // The block has no bounds and keeps its width.
  s.recBlock().MouseDown(2, 0);
  s.recBlock().MouseDrag(-300, 0);
  EXPECT_EQ(s.LeftX(), 69 - 302);
  EXPECT_EQ(s.RightX(), s.LeftX() + 5);
  // A press alone changes nothing; nothing moved on screen, nothing reported.
  const auto left = s.LeftX();
  s.recBlock().MouseDown(7, 0);
  EXPECT_EQ(s.LeftX(), left);
  EXPECT_EQ(s.recBlock().Left(), 80);
  EXPECT_EQ(s.leftLine().Left(), 10);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(s.currentLeft(), 0);
  EXPECT_EQ(s.currentRight(), 0);
  EXPECT_EQ(s.labFreqs().Text(), QStringLiteral("300Hz to 1KHz"));
  EXPECT_EQ(s.backgroundFill(), QColor(0xCC, 0xCC, 0xCC));
}

}  // namespace
