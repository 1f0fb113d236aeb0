// Behaviour of the two sliders' interaction state: value ↔ position at both ends and
// between, mouse, keys, the number of Changed events, and the degenerate ranges.
#include "controls/horizSliderModel.h"
#include "controls/vertSliderModel.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace {

using Integer = std::int64_t;

// A horizontal slider as a host sets it up: size, bounds, small handle, opened.
struct Horiz {
  horizSliderModel m;
  int changed = 0;
  Horiz(Integer width, Integer min, Integer max, Integer value) {
    m.width = width;
    m.setMax(max);
    m.setMin(min);
    m.setSmallHandle(true);
    m.setValue(value);
    m.Changed = [this] { ++changed; };
    m.Open();
    changed = 0;
  }
  // Puts the handle's Left at a place by a drag on the handle (its centre at x).
  void dragLeftTo(Integer left) { m.canHandle_MouseDrag(left - m.handleLeft + 7 + 1); }
};

TEST(HorizSlider, ValueToPositionAndBack) {
  struct Case {
    Integer width, min, max, value, left;
  };
  const Case cases[] = {
      {131, 0, 10000, 5000, 58}, {131, 0, 10000, 4999, 57}, {131, 0, 10000, 10000, 115},
      {131, 0, 10000, 0, 1},     {150, 25, 200, 100, 57},   {150, 0, 100, 50, 68},
      {150, 25, 200, 25, 1},
  };
  for (const Case& c : cases) {
    Horiz s(c.width, c.min, c.max, c.value);
    s.m.setValue(c.value);
    EXPECT_EQ(s.m.handleLeft, c.left) << c.width << " " << c.value;
    EXPECT_EQ(s.m.value(), c.value);
    EXPECT_EQ(s.changed, 1);
  }
}

TEST(HorizSlider, DragGivesWholePercentSteps) {
  struct Case {
    Integer width, min, max, left, value;
  };
  const Case cases[] = {
      {131, 0, 10000, 2, 100}, {131, 0, 10000, 116, 10000}, {150, 25, 200, 57, 98},
      {150, 25, 200, 2, 26},   {150, 25, 200, 135, 200},    {150, 0, 100, 68, 50},
  };
  for (const Case& c : cases) {
    Horiz s(c.width, c.min, c.max, c.min);
    s.m.canHandle_MouseDown();
    s.dragLeftTo(c.left);
    EXPECT_EQ(s.m.handleLeft, c.left);
    EXPECT_EQ(s.m.value(), c.value) << c.width << " left " << c.left;
    EXPECT_EQ(s.changed, 1);
  }
  // The tempo slider's first mouse values, and every semitone reachable.
  Horiz tempo(150, 25, 200, 25);
  std::vector<Integer> firsts;
  for (Integer left = 1; left <= 7; ++left) {
    tempo.dragLeftTo(left);
    if (firsts.empty() || firsts.back() != tempo.m.value()) firsts.push_back(tempo.m.value());
  }
  EXPECT_EQ(firsts, (std::vector<Integer>{25, 26, 28, 30, 32, 33}));
  Horiz semi(150, 0, 48, 0);
  std::set<Integer> seen;
  for (Integer left = 1; left <= 135; ++left) {
    semi.dragLeftTo(left);
    seen.insert(semi.m.value());
  }
  EXPECT_EQ(seen.size(), 49u);
}

TEST(HorizSlider, PastTheEndsAndTrackPress) {
  Horiz s(150, 25, 200, 100);
  s.m.MouseDown(-40);  // centre left of the track
  EXPECT_EQ(s.m.handleLeft, 1);
  EXPECT_EQ(s.m.value(), 25);
  EXPECT_TRUE(s.m.boolMouseDown);
  s.m.MouseDrag(1000);
  EXPECT_EQ(s.m.handleLeft, 150 - 15);
  EXPECT_EQ(s.m.value(), 200);
  s.m.MouseDrag(1000);  // a drag without movement still reports
  EXPECT_EQ(s.changed, 3);
  s.m.MouseUp();
  EXPECT_FALSE(s.m.boolMouseDown);
  // Press on the track centres the handle on the pointer.
  s.m.MouseDown(75);
  EXPECT_EQ(s.m.handleLeft, 67);
  EXPECT_EQ(s.changed, 4);
  // Press and release on the handle change nothing.
  s.changed = 0;
  s.m.canHandle_MouseDown();
  s.m.canHandle_MouseUp();
  EXPECT_EQ(s.changed, 0);
  EXPECT_EQ(s.m.handleLeft, 67);
}

TEST(HorizSlider, ChangedCountsForAssignmentsAndKeys) {
  Horiz s(131, 0, 10000, 5000);
  s.m.setValue(5000);
  EXPECT_EQ(s.changed, 1) << "the same value again still reports once";
  EXPECT_EQ(s.m.handleLeft, 58);
  s.changed = 0;
  s.m.setValue(12000);
  EXPECT_EQ(s.m.value(), 10000);
  EXPECT_EQ(s.changed, 2) << "clamped assignments report twice";
  s.changed = 0;
  s.m.setValue(-5);
  EXPECT_EQ(s.m.value(), 0);
  EXPECT_EQ(s.changed, 2);
  s.changed = 0;
  s.m.setMin(0);
  EXPECT_EQ(s.changed, 1);

  // Keys act only with the focus; one key is one unit of the value.
  s.m.setValue(5000);
  s.changed = 0;
  EXPECT_FALSE(s.m.canHandle_KeyDown(29));
  EXPECT_EQ(s.m.value(), 5000);
  s.m.canHandle_GotFocus();
  struct Key {
    int code;
    Integer after;
  };
  for (const Key k : {Key{29, 5001}, Key{30, 5002}, Key{28, 5001}, Key{31, 5000}}) {
    EXPECT_TRUE(s.m.canHandle_KeyDown(k.code));
    EXPECT_EQ(s.m.value(), k.after) << k.code;
  }
  EXPECT_EQ(s.changed, 4);
  EXPECT_FALSE(s.m.canHandle_KeyDown('a'));
  EXPECT_FALSE(s.m.canHandle_KeyDown(13));
  s.m.setValue(10000);
  s.changed = 0;
  EXPECT_TRUE(s.m.canHandle_KeyDown(29));
  EXPECT_EQ(s.m.value(), 10000);
  EXPECT_EQ(s.changed, 2) << "a key at the bound clamps and reports twice";
  s.m.canHandle_LostFocus();
  EXPECT_FALSE(s.m.canHandle_KeyDown(28));
}

TEST(HorizSlider, DegenerateRanges) {
  // Zero range: the handle stands at Left 1 and the value is min.
  Horiz zero(150, 40, 40, 40);
  zero.m.setValue(77);
  EXPECT_EQ(zero.m.value(), 40);
  EXPECT_EQ(zero.m.handleLeft, 1);
  zero.m.MouseDown(100);
  EXPECT_EQ(zero.m.value(), 40);

  // Crossed bounds (the zoom slider's min past its max): the value is pinned to min,
  // each assignment still reports and nothing recurses.
  Horiz zoom(131, 0, 10000, 5000);
  zoom.m.setMin(12000);
  EXPECT_EQ(zoom.m.value(), 12000);
  EXPECT_EQ(zoom.m.handleLeft, 1);
  zoom.changed = 0;
  zoom.m.setValue(3);
  EXPECT_EQ(zoom.m.value(), 12000);
  EXPECT_EQ(zoom.changed, 2);
  zoom.m.MouseDown(60);
  EXPECT_EQ(zoom.m.value(), 12000);
  zoom.m.setMin(100);
  zoom.m.setValue(5000);
  EXPECT_EQ(zoom.m.value(), 5000) << "uncrossed bounds work as before";

  // A slider no wider than its handle: no division by its empty travel.
  Horiz narrow(16, 0, 100, 50);
  narrow.m.MouseDown(8);
  EXPECT_EQ(narrow.m.value(), 0);
}

TEST(HorizSlider, OpenAppliesSmallHandleAndPlacesForFinalSize) {
  horizSliderModel m;
  int changed = 0;
  m.setMax(10000);
  m.setValue(5000);  // placed against the design width 342
  m.setSmallHandle(true);
  m.Changed = [&] { ++changed; };
  m.width = 131;
  m.Open();
  EXPECT_EQ(m.handleSize, 15);
  EXPECT_EQ(m.handleLeft, 58);
  EXPECT_EQ(changed, 1);
  m.setSmallHandle(false);
  m.Open();
  EXPECT_EQ(m.handleSize, 15) << "SmallHandle is read only at open";
}

// --- vertical slider (equaliser band: 17 × 80, small handle, 0 … 2400) ---

struct Vert {
  vertSliderModel m;
  int changed = 0;
  explicit Vert(Integer min = 0, Integer max = 2400, Integer value = 1200) {
    m.width = 17;
    m.height = 80;
    m.setMin(min);
    m.setMax(max);
    m.setSmallHandle(true);
    m.setFillProgress(true);
    m.setValue(value);
    m.Changed = [this] { ++changed; };
    m.Open();
    changed = 0;
  }
  void dragTopTo(Integer top) { m.canHandle_MouseDrag(top - m.handleTop + 7 + 1); }
};

TEST(VertSlider, ValueToPositionAndBack) {
  Vert s;
  for (const auto& [value, top] :
       {std::pair<Integer, Integer>{2400, 1}, {1200, 33}, {24, 64}, {0, 65}}) {
    s.m.setValue(value);
    EXPECT_EQ(s.m.handleTop, top) << value;
    EXPECT_EQ(s.m.value(), value);
  }
  for (const auto& [top, value] :
       {std::pair<Integer, Integer>{1, 2376}, {32, 1200}, {33, 1176}, {64, 0}, {65, 0}}) {
    s.dragTopTo(top);
    EXPECT_EQ(s.m.handleTop, top);
    EXPECT_EQ(s.m.value(), value) << "top " << top;
  }
  s.m.MouseDown(8);
  EXPECT_EQ(s.m.value(), 2400);
  EXPECT_EQ(s.m.handleTop, 1);
  s.m.MouseDown(9);
  EXPECT_EQ(s.m.value(), 2376);
  s.m.MouseDrag(-30);
  EXPECT_EQ(s.m.value(), 2400);
}

TEST(VertSlider, KeysAndCounts) {
  Vert s;
  s.m.canHandle_GotFocus();
  EXPECT_TRUE(s.m.canHandle_KeyDown(30));
  EXPECT_EQ(s.m.value(), 1201);
  EXPECT_EQ(s.m.handleTop, 32);
  EXPECT_TRUE(s.m.canHandle_KeyDown(28));
  EXPECT_EQ(s.m.value(), 1202);
  EXPECT_TRUE(s.m.canHandle_KeyDown(29));
  EXPECT_TRUE(s.m.canHandle_KeyDown(31));
  EXPECT_EQ(s.m.value(), 1200);
  EXPECT_EQ(s.changed, 4);
  s.m.setValue(2400);
  s.changed = 0;
  EXPECT_TRUE(s.m.canHandle_KeyDown(30));
  EXPECT_EQ(s.m.value(), 2400);
  EXPECT_EQ(s.changed, 1) << "a clamped key step reports once";
  s.m.setValue(3000);
  EXPECT_EQ(s.m.value(), 2400);
  EXPECT_EQ(s.changed, 2);
  s.m.setMax(3000);
  s.m.setMin(5);
  EXPECT_EQ(s.changed, 2) << "bounds are plain stores";
  s.m.canHandle_LostFocus();
  EXPECT_FALSE(s.m.canHandle_KeyDown(30));
}

TEST(VertSlider, BoundsAndFreshControl) {
  Vert s;
  s.m.setMax(3000);
  EXPECT_EQ(s.m.value(), 1800);
  EXPECT_EQ(s.m.handleTop, 33) << "the handle stays until the next placement";

  vertSliderModel fresh;
  EXPECT_EQ(fresh.value(), 100);
  fresh.height = 80;
  fresh.Open();
  EXPECT_EQ(fresh.handleTop, 1);

  vertSliderModel early;
  early.setValue(1200);  // max still 100
  EXPECT_EQ(early.value(), 100);
  early.setMax(2400);
  EXPECT_EQ(early.value(), 2400);

  Vert tempo(25, 200, 200);
  EXPECT_EQ(tempo.m.value(), 175);
  tempo.m.MouseDrag(-10);
  EXPECT_EQ(tempo.m.value(), 175);

  Vert zero(50, 50, 7);
  EXPECT_EQ(zero.m.value(), 0);
  EXPECT_EQ(zero.m.handleTop, 1);
  zero.dragTopTo(40);
  EXPECT_EQ(zero.m.handleTop, 40) << "a drag still moves the handle";
  EXPECT_EQ(zero.m.value(), 0);

  vertSliderModel tiny;  // no taller than its handle plus one
  tiny.height = 16;
  tiny.setSmallHandle(true);
  tiny.Open();
  tiny.MouseDown(8);
  EXPECT_GE(tiny.value(), 0);
  EXPECT_LE(tiny.value(), 100);
}

}  // namespace
