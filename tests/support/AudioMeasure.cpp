/*
 * Turns spans in seconds into half-open frame ranges and measures the interleaved samples inside
 * them, where frame f holds its two channels at 2f and 2f + 1. Only largestStep clips its range to
 * the buffer; for frequency and rms the caller must keep the span inside it.
 */
#include "AudioMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace measure {

namespace {

// Truncates to a whole frame: 0.0001 s at 44100 is 4.41, so frame 4.
size_t frameAt(double seconds, int rate) { return static_cast<size_t>(seconds * rate); }

}  // namespace

std::vector<float> stereoSine(double hz, double seconds, double amplitude, int rate) {
  const size_t frames = frameAt(seconds, rate);
  std::vector<float> s(frames * 2);
  for (size_t f = 0; f < frames; ++f) {
    const auto v = static_cast<float>(
        amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate));
    s[2 * f] = v;
    s[2 * f + 1] = v;
  }
  return s;
}

double frequency(const std::vector<float>& samples, int channel, double from, double to, int rate) {
  const size_t a = frameAt(from, rate), b = frameAt(to, rate);
  const auto at = [&](size_t f) { return samples[2 * f + static_cast<size_t>(channel)]; };
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t f = a + 1; f < b; ++f) {
    const float prev = at(f - 1), cur = at(f);
    if (prev < 0 && cur >= 0) {
      // The line from prev to cur meets zero this far past f - 1: -1 then 3 gives 0.25. The signs
      // tested above keep the divisor from being zero.
      const double x = static_cast<double>(f - 1) + prev / (prev - cur);
      if (first < 0) {
        first = x;
      }
      last = x;
      ++crossings;
    }
  }
  // N crossings enclose N - 1 periods: 3 crossings spread over 882 frames at 44100 give 100 Hz.
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

double rms(const std::vector<float>& samples, int channel, double from, double to, int rate) {
  const size_t a = frameAt(from, rate), b = frameAt(to, rate);
  double sum = 0;
  for (size_t f = a; f < b; ++f) {
    const double v = samples[2 * f + static_cast<size_t>(channel)];
    sum += v * v;
  }
  return std::sqrt(sum / static_cast<double>(b - a));
}

double largestStep(const std::vector<float>& samples, double from, double to, int rate) {
  const size_t frames = samples.size() / 2;
  // Starts at frame 1 at the earliest, as each step looks back one frame.
  const size_t a = std::max<size_t>(frameAt(from, rate), 1),
               b = std::min(frameAt(to, rate), frames);
  double largest = 0.0;
  for (size_t f = a; f < b; ++f) {
    for (size_t c = 0; c < 2; ++c) {
      largest = std::max(
          largest, static_cast<double>(std::abs(samples[2 * f + c] - samples[2 * (f - 1) + c])));
    }
  }
  return largest;
}

}  // namespace measure
