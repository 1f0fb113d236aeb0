/*
 * Checks the conversion between seconds and timecode text in both directions, then a round trip
 * through the two. The text is cut to whole milliseconds, not rounded, and the hours start again
 * at 00 after 99.
 */
#include <gtest/gtest.h>

#include "app/timecode.h"
#include "platform/framework/OutOfBoundsException.h"

namespace {

TEST(Timecode, SecondsToText) {
  // 362103.5 is 360000 plus 2103.5, hence 00:35:03.500. A negative time borrows a whole hour:
  // -0.25 is -3600 plus 3599.75, hence -1:59:59.750.
  const std::pair<double, const char*> cases[] = {
      {0, "00:00:00.000"},        {61.5, "00:01:01.500"},       {3725.25, "01:02:05.250"},
      {86399.5, "23:59:59.500"},  {359999.999, "99:59:59.999"}, {360000, "00:00:00.000"},
      {362103.5, "00:35:03.500"}, {1.001, "00:00:01.000"},      {5025.123, "01:23:45.122"},
      {59.9999, "00:00:59.999"},  {0.0005, "00:00:00.000"},     {-0.25, "-1:59:59.750"},
      {-1, "-1:59:59.000"},
  };
  for (const auto& [seconds, text] : cases) {
    EXPECT_EQ(general::getTimecode(seconds), QString(text)) << seconds;
  }
}

TEST(Timecode, TextToSeconds) {
  // Fields after the third are ignored, and a field counts up to its first non-digit, so 2x is 2
  // and aa is 0.
  const std::pair<const char*, double> cases[] = {
      {"01:02:05.250", 3725.25}, {"1:2:5", 3725}, {"00:00:07.5:99", 7.5},
      {"-1:59:59.750", -0.25},   {"aa:bb:cc", 0}, {"00:01:2x", 62},
  };
  for (const auto& [text, seconds] : cases) {
    EXPECT_DOUBLE_EQ(general::timeToSeconds(text), seconds) << text;
  }
  EXPECT_THROW(general::timeToSeconds("12:30"), fw::OutOfBoundsException);
  EXPECT_THROW(general::timeToSeconds(""), fw::OutOfBoundsException);
}

TEST(Timecode, RoundTripTruncatesToMilliseconds) {
  for (double t : {0.0, 0.999, 12.3456, 3599.9994, 86400.25, 359999.5}) {
    const double back = general::timeToSeconds(general::getTimecode(t));
    // 12.3456 must come back as 12.345. The 1e-6 inside floor keeps a product just under a whole
    // millisecond from losing one.
    EXPECT_NEAR(back, std::floor(t * 1000.0 + 1e-6) / 1000.0, 1e-6) << t;
  }
}

}  // namespace
