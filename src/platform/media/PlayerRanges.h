#pragma once

#include <algorithm>
#include <cmath>

// The value ranges of the file player, shared by the player and by the code that turns a
// track's adjustments into player values, so that both hold a value to the same range.
namespace media::ranges {

constexpr double kMinTimeRate = 0.25;
constexpr double kMaxTimeRate = 2.0;
constexpr double kMaxPitchCents = 2400.0;  // either way
constexpr double kMaxPan = 1.0;            // either way; 0 is the centre
constexpr double kMaxInputVolume = 1.0;
constexpr double kMaxOutputVolume = 4.0;
constexpr int kMinFramesPerSlice = 16;
constexpr int kMaxFramesPerSlice = 16384;

// `value` held within lo … hi; `fallback` (the neutral value) when it is not finite.
constexpr double clampFinite(double value, double lo, double hi, double fallback) {
  return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

inline double timeRate(double rate) { return clampFinite(rate, kMinTimeRate, kMaxTimeRate, 1.0); }
inline double pitchCents(double cents) {
  return clampFinite(cents, -kMaxPitchCents, kMaxPitchCents, 0.0);
}
inline double pan(double value) { return clampFinite(value, -kMaxPan, kMaxPan, 0.0); }
inline double inputVolume(double volume) { return clampFinite(volume, 0.0, kMaxInputVolume, 1.0); }
inline double outputVolume(double volume) {
  return clampFinite(volume, 0.0, kMaxOutputVolume, 1.0);
}
inline int framesPerSlice(int frames) {
  return std::clamp(frames, kMinFramesPerSlice, kMaxFramesPerSlice);
}

}  // namespace media::ranges
