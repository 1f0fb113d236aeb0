// Behaviour of the auto-hiding scroll bar's interaction state: handle length, value ↔
// position, the nested clamps and their Changed counts, keys, and the hide timer's
// wait-and-fade cycle (the timer is a recorded fake; ticks are fired directly).
#include "controls/vertScrollModel.h"

#include <gtest/gtest.h>

namespace {

using Integer = std::int64_t;

struct Bar {
  vertScrollModel m;
  int changed = 0;
  bool timerRunning = false;
  int timerPeriod = 0;
  explicit Bar(Integer height = 300, Integer content = 0, Integer min = 0, Integer max = 100,
               Integer value = 0) {
    m.startHideTimer = [this](int ms) {
      timerRunning = true;
      timerPeriod = ms;
    };
    m.setHideTimerPeriod = [this](int ms) { timerPeriod = ms; };
    m.stopHideTimer = [this] { timerRunning = false; };
    m.height = height;
    m.setContentHeight(content);
    m.setMin(min);
    m.setMax(max);
    m.setValue(value);
    m.Changed = [this] { ++changed; };
    m.Open();
    changed = 0;
  }
  void dragTopTo(Integer top) {
    m.canHandle_MouseDown(0);
    m.canHandle_MouseDrag(top - m.handleTop);
  }
};

TEST(VertScroll, HandleLengthFromContent) {
  struct Case {
    Integer height, content, handle;
  };
  for (const Case c : {Case{300, 0, 30}, Case{300, -5, 30}, Case{0, 600, 30}, Case{300, 600, 150},
                       Case{300, 350, 257}, Case{300, 100000, 30}}) {
    Bar b(c.height, c.content, 0, 10);
    EXPECT_EQ(b.m.handleHeight, c.handle) << c.height << " " << c.content;
    EXPECT_TRUE(b.m.handleVisible);
  }
  Bar flat(300, 600, 0, 0);
  EXPECT_FALSE(flat.m.handleVisible);
  flat.m.setMax(10);
  EXPECT_TRUE(flat.m.handleVisible);
  EXPECT_EQ(flat.changed, 0) << "max neither moves the handle nor reports";
}

TEST(VertScroll, ValueToPositionAndDrag) {
  Bar defaults;
  EXPECT_EQ(defaults.m.handleTop, 1);
  defaults.m.setValue(50);
  EXPECT_EQ(defaults.m.handleTop, 135);
  EXPECT_EQ(defaults.changed, 1);

  Bar b(300, 600, 0, 300);
  b.m.setValue(150);
  EXPECT_EQ(b.m.handleTop, 75);
  b.changed = 0;
  b.dragTopTo(75);
  EXPECT_EQ(b.m.value(), 150);
  b.dragTopTo(400);
  EXPECT_EQ(b.m.handleTop, 150);
  EXPECT_EQ(b.m.value(), 300);
  EXPECT_EQ(b.changed, 2) << "one per drag step";
  b.m.canHandle_MouseUp();
  b.m.MouseDown(-50);  // above the top: exactly min, top 1
  EXPECT_EQ(b.m.value(), 0);
  EXPECT_EQ(b.m.handleTop, 1);
  b.m.MouseDown(200);  // centres the handle on the pointer
  EXPECT_EQ(b.m.handleTop, 125);

  Bar clamped(300, 350, 0, 50);
  clamped.dragTopTo(500);
  EXPECT_EQ(clamped.m.value(), 50);
  EXPECT_EQ(clamped.m.handleTop, 43);
  EXPECT_EQ(clamped.changed, 2) << "a clamped drag step reports twice";

  Bar short29(300, 600, 0, 29);
  short29.dragTopTo(150);
  EXPECT_EQ(short29.m.value(), 28);
  short29.m.setValue(29);
  EXPECT_EQ(short29.m.value(), 29);
  EXPECT_EQ(short29.m.handleTop, 150);
}

TEST(VertScroll, KeysAndAssignments) {
  Bar b(300, 600, 0, 300, 100);
  EXPECT_FALSE(b.m.canHandle_KeyDown(31));
  b.m.canHandle_GotFocus();
  EXPECT_TRUE(b.m.canHandle_KeyDown(31));
  EXPECT_EQ(b.m.value(), 101);
  EXPECT_TRUE(b.m.canHandle_KeyDown(29));
  EXPECT_TRUE(b.m.canHandle_KeyDown(30));
  EXPECT_TRUE(b.m.canHandle_KeyDown(28));
  EXPECT_EQ(b.m.value(), 100);
  EXPECT_FALSE(b.m.canHandle_KeyDown(13));
  EXPECT_EQ(b.changed, 4);
  b.changed = 0;
  b.m.setValue(900);
  EXPECT_EQ(b.m.value(), 300);
  EXPECT_EQ(b.changed, 1) << "an outside assignment reports once, clamped or not";
  b.changed = 0;
  b.m.setValue(0);
  EXPECT_TRUE(b.m.canHandle_KeyDown(30));
  EXPECT_EQ(b.m.value(), 0);
  EXPECT_EQ(b.changed, 2);
}

TEST(VertScroll, DegenerateRanges) {
  // min above max is lowered to max at the next clamp.
  Bar crossed(300, 600, 0, 100, 50);
  crossed.m.setMin(200);
  crossed.m.setValue(70);
  EXPECT_EQ(crossed.m.min(), 100);
  EXPECT_EQ(crossed.m.value(), 100);

  // Zero range: handle hidden, value min, the handle placed at the top.
  Bar zero(300, 600, 40, 40, 40);
  zero.m.setValue(7);
  EXPECT_EQ(zero.m.value(), 40);
  EXPECT_EQ(zero.m.handleTop, 1);
  EXPECT_EQ(zero.changed, 1);

  // A handle as tall as the track (content one pixel taller than the bar): it has no
  // travel; a drag keeps the value in range and reads the top end.
  Bar full(300, 301, 0, 1, 1);
  EXPECT_EQ(full.m.handleHeight, 299);
  full.dragTopTo(200);
  EXPECT_EQ(full.m.handleTop, 1);
  EXPECT_EQ(full.m.value(), 0);
  full.m.MouseDown(150);
  EXPECT_EQ(full.m.value(), 0);
  // Taller still (a bar of 20 with its minimum handle of 30).
  Bar tiny(20, 0, 0, 10, 5);
  tiny.m.MouseDown(10);
  EXPECT_GE(tiny.m.value(), 0);
  EXPECT_LE(tiny.m.value(), 10);
  EXPECT_EQ(tiny.m.handleTop, -10);
}

TEST(VertScroll, ShowWaitAndFade) {
  Bar b;
  b.m.setTransparency(30);
  // Open left the bar shown with the timer waiting, from the design assignments.
  EXPECT_TRUE(b.m.showBar);
  EXPECT_TRUE(b.timerRunning);
  EXPECT_EQ(b.m.handleTransparency(), 30);
  std::vector<Integer> seen;
  for (int tick = 0; tick < 10; ++tick) {
    b.m.tmrHideBar_Action();
    EXPECT_EQ(b.timerPeriod, 40);
    seen.push_back(b.m.handleTransparency());
  }
  EXPECT_EQ(seen, (std::vector<Integer>{37, 44, 51, 58, 65, 72, 79, 86, 93, 100}));
  EXPECT_TRUE(b.timerRunning);
  b.m.tmrHideBar_Action();
  EXPECT_FALSE(b.timerRunning);
  EXPECT_FALSE(b.m.showBar);
  EXPECT_EQ(b.m.handleTransparency(), 100);

  b.m.MouseEnter();
  EXPECT_FALSE(b.timerRunning);
  EXPECT_EQ(b.m.handleTransparency(), 30);
  b.m.tmrHideBar_Action();  // a stray tick cannot fade a bar under the pointer for good
  b.m.MouseExit();
  EXPECT_TRUE(b.timerRunning);
  EXPECT_EQ(b.timerPeriod, 500);
  EXPECT_EQ(b.m.handleTransparency(), 30);

  b.m.setTransparency(150);
  EXPECT_EQ(b.m.transparency(), 100);
  b.m.setTransparency(-3);
  EXPECT_EQ(b.m.transparency(), 0);
  b.m.setMax(100);
  EXPECT_EQ(b.timerPeriod, 500) << "max shows the bar again";
  EXPECT_EQ(b.m.intFade, 0);
}

}  // namespace
