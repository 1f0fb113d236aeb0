// The pure maths of the waveform views: the ruler's ticks and labels, pixel and time in both
// views, zoom and scrolling, and the detail selection's jumps.
#include "waveform/detailSelection.h"
#include "waveform/waveGeometry.h"
#include "waveform/waveRuler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using waveRuler::View;

std::vector<waveRuler::Tick> labelled(const std::vector<waveRuler::Tick>& ticks) {
  std::vector<waveRuler::Tick> out;
  for (const auto& t : ticks)
    if (!t.label.isEmpty()) out.push_back(t);
  return out;
}

TEST(WaveRuler, NinetySecondsOnSixHundredPixels) {
  const auto ticks = waveRuler::ticks(600, 90, View::Overview);
  ASSERT_EQ(ticks.size(), 19u);  // 0, 5, … 90 s
  const double p = 586.0 / 90;
  EXPECT_DOUBLE_EQ(ticks[1].x - ticks[0].x, 5 * p);
  EXPECT_DOUBLE_EQ(ticks[0].x, 7);
  const auto labels = labelled(ticks);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].label, "00:00");
  EXPECT_EQ(labels[1].label, "01:00");
  EXPECT_DOUBLE_EQ(labels[1].time, 60);
  EXPECT_FALSE(ticks[1].isLong);
  EXPECT_TRUE(ticks[12].isLong);
}

TEST(WaveRuler, LongTracksGrowTheStepAndLabelHours) {
  // 245 s would give 19.94 px: the step is 255 s, labels where k × 255 is a whole minute.
  const auto ticks = waveRuler::ticks(600, 7200, View::Overview);
  EXPECT_DOUBLE_EQ(ticks[1].time, 255);
  const auto labels = labelled(ticks);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0].label, "00:00:00");
  EXPECT_EQ(labels[1].label, "00:17:00");
  EXPECT_EQ(labels[2].label, "00:34:00");
  // The hour form begins above 3599 s.
  EXPECT_EQ(waveRuler::ticks(600, 3599, View::Overview)[0].label, "00:00");
  EXPECT_EQ(waveRuler::ticks(600, 3599.5, View::Overview)[0].label, "00:00:00");
}

TEST(WaveRuler, DetailTicksAlternateLongAndShort) {
  const auto ticks = waveRuler::ticks(10000, 60, View::Detail);
  EXPECT_DOUBLE_EQ(ticks[1].time, 5);
  const auto labels = labelled(ticks);
  ASSERT_EQ(labels.size(), 7u);
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_DOUBLE_EQ(labels[i].time, 10.0 * i);
  EXPECT_EQ(labels[1].label, "00:10");
  EXPECT_FALSE(ticks[1].isLong);
  EXPECT_LE(ticks.back().x, 10000 - 7);
}

TEST(WaveRuler, ARangeGivesTheSameTicksAsTheWholeRuler) {
  // A repaint of a few columns asks for the ticks near them: each is the whole ruler's tick
  // at that place, long or short and labelled as there (the detail view alternates by count).
  const auto whole = waveRuler::ticks(10000, 300, View::Detail);
  const std::pair<double, double> ranges[] = {{-1e9, 1e9},      {0, 7},        {4000, 4100},
                                              {4000.5, 4000.6}, {9990, 20000}, {6000, 5000}};
  for (const auto& [from, to] : ranges) {
    std::vector<waveRuler::Tick> expected;
    for (const auto& t : whole)
      if (t.x >= from && t.x <= to) expected.push_back(t);
    const auto part = waveRuler::ticks(10000, 300, View::Detail, from, to);
    ASSERT_EQ(part.size(), expected.size()) << from << " " << to;
    for (size_t i = 0; i < part.size(); ++i) {
      EXPECT_EQ(part[i].x, expected[i].x);
      EXPECT_EQ(part[i].isLong, expected[i].isLong);
      EXPECT_EQ(part[i].label, expected[i].label);
    }
  }
  EXPECT_FALSE(waveRuler::ticks(10000, 300, View::Detail, 4000, 4100).empty());
}

TEST(WaveRuler, NoTicksWithoutAUsableScale) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> cases[] = {{600, 0},   {600, -5}, {600, nan},
                                             {600, inf}, {14, 60},  {10, 60},
                                             {nan, 60},  {inf, 60}, {600, 1e-300}};
  for (const auto& [width, length] : cases) {
    const auto ticks = waveRuler::ticks(width, length, View::Overview);
    if (width == 600 && length == 1e-300) {
      // A huge scale is usable: one tick per 5 s, so just the first.
      EXPECT_EQ(ticks.size(), 1u);
    } else {
      EXPECT_TRUE(ticks.empty()) << width << " " << length;
    }
  }
  // A tiny scale finds its step at once (no counting up by 10 s to 1e12).
  EXPECT_GE(waveRuler::stepSeconds(1e-12) * 1e-12, 20);
  const auto far = waveRuler::ticks(600, 1e15, View::Overview);
  ASSERT_GE(far.size(), 2u);
  EXPECT_GE(far[1].x - far[0].x, 20);
}

TEST(WaveGeometry, TimeAndPixelInBothViews) {
  // x = 8.5 + max(1, (W − 17) / T × t)
  EXPECT_DOUBLE_EQ(waveGeometry::timeToX(0, 617, 60), 9.5);
  EXPECT_DOUBLE_EQ(waveGeometry::timeToX(30, 617, 60), 308.5);
  EXPECT_DOUBLE_EQ(waveGeometry::timeToX(60, 617, 60), 608.5);
  for (double length : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_DOUBLE_EQ(waveGeometry::timeToX(30, 617, length), 9.5);
    EXPECT_DOUBLE_EQ(waveGeometry::detailTime(300, 617, length), 0);
    EXPECT_DOUBLE_EQ(waveGeometry::overviewHandleLeft(30, 200, 614, length), 201);
  }
  // Detail x back to time: T / (W − 17) × trunc(x − 8.5), within the track.
  EXPECT_DOUBLE_EQ(waveGeometry::detailTime(308, 617, 60), 299 / 10.0);
  EXPECT_DOUBLE_EQ(waveGeometry::detailTime(2, 617, 60), 0);
  EXPECT_DOUBLE_EQ(waveGeometry::detailTime(5000, 617, 60), 60);
  // Dragging the detail handle: its centre under the grab point.
  EXPECT_EQ(waveGeometry::detailHandleDragX(10, 300, 4, 250), 64);
}

TEST(WaveGeometry, OverviewHandleStaysOnTheOverview) {
  // Overview at left 200, 614 wide: handle left between 201 and 797; (614 − 14) / T px/s.
  EXPECT_DOUBLE_EQ(waveGeometry::overviewPressHandleLeft(100, 200), 291.5);
  const std::pair<double, double> clamps[] = {
      {150, 201}, {201, 201}, {500, 500}, {797, 797}, {900, 797}};
  for (const auto& [in, want] : clamps)
    EXPECT_DOUBLE_EQ(waveGeometry::clampOverviewHandleLeft(in, 200, 614), want) << in;
  EXPECT_DOUBLE_EQ(waveGeometry::overviewHandleTime(501, 200, 614, 60), 30);
  EXPECT_DOUBLE_EQ(waveGeometry::overviewHandleLeft(30, 200, 614, 60), 500);
  EXPECT_DOUBLE_EQ(waveGeometry::overviewHandleLeft(60, 200, 614, 60), 797);
  for (int y : {0, 1, 20, 30}) EXPECT_FALSE(waveGeometry::inOverviewStrip(y)) << y;
  for (int y : {2, 10, 19}) EXPECT_TRUE(waveGeometry::inOverviewStrip(y)) << y;
}

TEST(WaveGeometry, ZoomAndScroll) {
  EXPECT_EQ(waveGeometry::zoomedWidth(0, 614), 614);
  EXPECT_EQ(waveGeometry::zoomedWidth(20000, 614), 10000);
  EXPECT_EQ(waveGeometry::zoomedWidth(3000, 614), 3000);
  EXPECT_EQ(waveGeometry::scrollMaximum(614, 614), 0);
  EXPECT_EQ(waveGeometry::scrollMaximum(10000, 614), 9386);
  EXPECT_EQ(waveGeometry::detailLeft(247, 120), 127);
  const std::tuple<int, int, int, int> scrolls[] = {
      {0, 40, 100, 40}, {90, 40, 100, 100}, {10, -40, 100, 0}, {0, 5, 0, 0}};
  for (const auto& [value, delta, max, want] : scrolls)
    EXPECT_EQ(waveGeometry::scrolledValue(value, delta, max), want);
  // Centring the play position: half the overview's width from the visible left edge.
  EXPECT_EQ(waveGeometry::centredScroll(5000, 600, 9400), 4700);
  EXPECT_EQ(waveGeometry::centredScroll(100, 600, 9400), 0);
  EXPECT_EQ(waveGeometry::centredScroll(9990, 600, 9400), 9400);
}

TEST(DetailSelection, JumpsMoveByTheSelectionsLengthWithinTheTrack) {
  using detailSelection::Selection;
  struct Case {
    Selection from;
    bool forward;
    Selection want;
  };
  const Case cases[] = {
      {{10, 14}, false, {6, 10}},  {{10, 14}, true, {14, 18}}, {{2, 6}, false, {0, 4}},
      {{90, 98}, true, {92, 100}}, {{0, 4}, false, {0, 4}},
  };
  for (const Case& c : cases) {
    const Selection got = c.forward ? detailSelection::jumpedForward(c.from, 100)
                                    : detailSelection::jumpedBackward(c.from, 100);
    EXPECT_DOUBLE_EQ(got.in, c.want.in) << c.from.in;
    EXPECT_DOUBLE_EQ(got.out, c.want.out) << c.from.in;
  }
  EXPECT_FALSE(detailSelection::menuEnabled({}));
  EXPECT_FALSE(detailSelection::menuEnabled({5, -1}));
  EXPECT_TRUE(detailSelection::menuEnabled({5, 6}));
  EXPECT_FALSE(detailSelection::jumpAllowed(true, 0, {5, 6}));
  EXPECT_TRUE(detailSelection::jumpAllowed(true, 1, {5, 6}));
  const Selection swapped = detailSelection::ordered({9, 3});
  EXPECT_EQ(swapped.in, 3);
  EXPECT_EQ(swapped.out, 9);
  EXPECT_EQ(detailSelection::ordered({-1, -1}).in, -1);
}

}  // namespace
