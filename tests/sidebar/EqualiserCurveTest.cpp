// The ten band positions as the player's 31 gains, checked against the band
// table written out by hand (which slider feeds a band, full or half gain).
#include "sidebar/eqCurve.h"

#include <gtest/gtest.h>

namespace {

// Player band → slider, and whether it takes the full gain.
struct BandRow {
  int slider;
  bool full;
};
constexpr BandRow kTable[31] = {
    {0, false}, {0, false}, {0, true},  {0, false},                         // 0 … 3
    {1, false}, {1, true},  {1, false}, {2, false}, {2, true}, {2, false},  // 4 … 9
    {3, false}, {3, true},  {3, false}, {4, false}, {4, true}, {4, false},  // 10 … 15
    {5, false}, {5, true},  {5, false}, {6, false}, {6, true}, {6, false},  // 16 … 21
    {7, false}, {7, true},  {7, false}, {8, false}, {8, true}, {8, false},  // 22 … 27
    {9, false}, {9, true},  {9, false}};                                    // 28 … 30

TEST(EqualiserCurve, EveryPlayerBandTakesTheFullOrHalfGainOfItsOneSlider) {
  // One slider raised at a time, by an odd step so that half gains round.
  for (int s = 0; s < 10; ++s) {
    eqCurve::Bands bands;
    bands.fill(1200);
    bands[static_cast<size_t>(s)] = 1225;
    const eqCurve::Curve curve = eqCurve::getEQ31(bands, true);
    for (int b = 0; b < 31; ++b) {
      const BandRow& row = kTable[b];
      const double want = row.slider != s ? 0.0 : row.full ? 0.25 : 0.13;
      EXPECT_DOUBLE_EQ(curve[static_cast<size_t>(b)], want) << "slider " << s << " band " << b;
    }
  }
}

TEST(EqualiserCurve, FullAndHalfGains) {
  struct Case {
    int v;
    double full, half;
  } cases[] = {{1200, 0.0, 0.0},     {1201, 0.01, 0.01}, {1199, -0.01, -0.01}, {1225, 0.25, 0.13},
               {1175, -0.25, -0.13}, {2400, 12.0, 6.0},  {0, -12.0, -6.0},     {1300, 1.0, 0.5}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(eqCurve::getEQValue(c.v), c.full) << c.v;
    EXPECT_DOUBLE_EQ(eqCurve::getHalfEQValue(c.v), c.half) << c.v;
  }
}

TEST(EqualiserCurve, EdgesOffSwitchAndStopBand) {
  eqCurve::Bands bands;
  bands.fill(1200);
  bands[0] = 2400;
  bands[9] = 0;
  const eqCurve::Curve on = eqCurve::getEQ31(bands, true);
  EXPECT_DOUBLE_EQ(on[0], 6.0);
  EXPECT_DOUBLE_EQ(on[1], 6.0);
  EXPECT_DOUBLE_EQ(on[2], 12.0);
  EXPECT_DOUBLE_EQ(on[3], 6.0);
  EXPECT_DOUBLE_EQ(on[4], 0.0);
  EXPECT_DOUBLE_EQ(on[28], -6.0);
  EXPECT_DOUBLE_EQ(on[29], -12.0);
  EXPECT_DOUBLE_EQ(on[30], -6.0);
  EXPECT_EQ(eqCurve::getEQ31(bands, false), eqCurve::Curve{});

  // The stop band replaces its bands with the level's cut; others stay.
  struct Case {
    int level, first, last;
    double want0, want1;
  } cases[] = {{0, 0, 0, -255.0, 6.0}, {1, 0, 0, -15.0, 6.0},    {2, 0, 0, -12.0, 6.0},
               {3, 0, 0, -8.0, 6.0},   {7, 0, 0, -255.0, 6.0},   {2, 0, 1, -12.0, -12.0},
               {2, 1, 0, 6.0, 6.0},    {2, -5, 40, -12.0, -12.0}};
  for (const Case& c : cases) {
    const eqCurve::Curve cut = eqCurve::withStopBand(on, c.level, c.first, c.last);
    EXPECT_DOUBLE_EQ(cut[0], c.want0) << c.level << " " << c.first << " " << c.last;
    EXPECT_DOUBLE_EQ(cut[1], c.want1) << c.level << " " << c.first << " " << c.last;
  }
}

}  // namespace
