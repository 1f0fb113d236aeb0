#include "platform/media/LoopReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A ramp: both channels of frame i hold the value i, so every sample names its frame.
std::vector<float> ramp(int frames) {
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    samples[static_cast<size_t>(2 * i)] = static_cast<float>(i);
    samples[static_cast<size_t>(2 * i + 1)] = static_cast<float>(i);
  }
  return samples;
}

constexpr int kReaderRate = 1000;

TEST(LoopReaderTest, WrapsAtTheOutPointToTheInPointExactly) {
  const std::vector<float> samples = ramp(3 * kReaderRate);
  media::LoopReader reader;
  reader.setSource(samples.data(), 3 * kReaderRate);
  reader.seek(900);
  const media::LoopPoints loop =
      media::LoopPoints::make(true, 1.0, 2.0, kReaderRate, 3 * kReaderRate);
  ASSERT_TRUE(loop.active);

  // Odd chunk sizes, so wraps fall inside chunks as well as on their edges.
  std::vector<float> chunk(2 * 333);
  std::vector<float> heard;
  for (int i = 0; i < 12; ++i) {
    reader.read(chunk.data(), 333, loop);
    heard.insert(heard.end(), chunk.begin(), chunk.end());
  }
  // Five milliseconds before the out point, the join: each frame there moves from its own
  // value towards the frame a loop's length before it, so the stream reaches the in point
  // as if it had played up to it. Every other frame is the file's own, in its place.
  ASSERT_EQ(loop.join, 5);
  int expected = 900;
  double weight = 0.0;
  for (size_t f = 0; f < heard.size() / 2; ++f) {
    const float value = heard[2 * f];
    ASSERT_EQ(heard[2 * f + 1], value);
    if (expected >= 2000 - loop.join) {
      const double next = (expected - value) / 1000.0;
      ASSERT_GT(next, expected == 2000 - loop.join ? 0.0 : weight) << "stream frame " << f;
      ASSERT_LT(next, 1.0) << "stream frame " << f;
      weight = next;
    } else {
      ASSERT_EQ(value, static_cast<float>(expected)) << "stream frame " << f;
    }
    expected = expected + 1 == 2000 ? 1000 : expected + 1;
  }
  EXPECT_GT(weight, 0.9);  // the last frame before the wrap is nearly the in point's lead-in
  // Stream frames map back to the file frames they came from, across a wrap.
  EXPECT_EQ(reader.filePositionOf(0), 900);
  EXPECT_EQ(reader.filePositionOf(1099), 1999);
  EXPECT_EQ(reader.filePositionOf(1100), 1000);
}

TEST(LoopReaderTest, NonsensePointsPlayStraightOn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double in, out;
  };
  for (const Case& c : {Case{"in after out", 2.0, 1.0}, Case{"in equals out", 1.0, 1.0},
                        Case{"both beyond the end", 5.0, 9.0}, Case{"both negative", -2.0, -1.0},
                        Case{"not a number", nan, 2.0}}) {
    EXPECT_FALSE(media::LoopPoints::make(true, c.in, c.out, kReaderRate, 3 * kReaderRate).active)
        << c.name;
  }
  // Points outside the track are held to it.
  const media::LoopPoints held =
      media::LoopPoints::make(true, -1.0, 9.0, kReaderRate, 3 * kReaderRate);
  EXPECT_TRUE(held.active);
  EXPECT_EQ(held.in, 0);
  EXPECT_EQ(held.out, 3 * kReaderRate);
  // A loop shorter than two joins joins over half its length.
  EXPECT_EQ(media::LoopPoints::make(true, 1.0, 1.006, kReaderRate, 3 * kReaderRate).join, 3);
}

TEST(LoopReaderTest, ReadingPastAnOutPointWrapsAndPastTheEndGivesSilence) {
  const std::vector<float> samples = ramp(3 * kReaderRate);
  media::LoopReader reader;
  reader.setSource(samples.data(), 3 * kReaderRate);
  std::vector<float> chunk(2 * 10);

  // A position beyond the out point (a jump out of the loop) goes back to the in point.
  reader.seek(2500);
  reader.read(chunk.data(), 10,
              media::LoopPoints::make(true, 1.0, 2.0, kReaderRate, 3 * kReaderRate));
  EXPECT_EQ(chunk[0], 1000.0f);

  // Without a loop the end gives silence, logged at the end of the file.
  reader.seek(3 * kReaderRate - 4);
  reader.read(chunk.data(), 10, media::LoopPoints{});
  EXPECT_EQ(chunk[2 * 3], static_cast<float>(3 * kReaderRate - 1));
  EXPECT_EQ(chunk[2 * 4], 0.0f);
  EXPECT_TRUE(reader.pastEnd());
  EXPECT_EQ(reader.filePositionOf(9), 3 * kReaderRate);
}

}  // namespace
