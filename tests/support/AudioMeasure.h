#pragma once

// Measurements on rendered audio: interleaved stereo float samples, spans
// given in seconds from the first sample.

#include <vector>

namespace measure {

constexpr int kRate = 44100;

// Interleaved stereo sine of `seconds` at `hz`, the same on both channels.
std::vector<float> stereoSine(double hz, double seconds, double amplitude, int rate = kRate);

// The frequency of `channel` between `from` and `to`, from its upward zero
// crossings interpolated between samples; 0 with fewer than two crossings.
double frequency(const std::vector<float>& samples, int channel, double from, double to,
                 int rate = kRate);

// The root mean square of `channel` between `from` and `to`.
double rms(const std::vector<float>& samples, int channel, double from, double to,
           int rate = kRate);

// The largest difference between neighbouring samples of either channel between `from`
// and `to` seconds: a click shows as a step far larger than the signal's own.
double largestStep(const std::vector<float>& samples, double from, double to, int rate = kRate);

}  // namespace measure
