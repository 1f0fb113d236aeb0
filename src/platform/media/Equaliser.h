#pragma once

#include <array>
#include <cstdint>

namespace media {

// A 31-band graphic equaliser: peaking biquads at the third-octave centres from 20 Hz to
// 20 kHz, one third of an octave wide.
//
// EqualiserDesign is the parameter side: the GUI thread turns gains into coefficients,
// once per change, and hands the design to the render thread inside the engine's
// parameter snapshot. Equaliser is the render side: it owns the filter state and never
// allocates.
constexpr int kEqualiserBands = 31;

using EqualiserGains = std::array<double, kEqualiserBands>;

// The centre frequency of band `band` (0 = lowest) in Hz.
double equaliserCentre(int band);

struct EqualiserDesign {
  struct Band {
    // Normalised biquad (a0 = 1) in transposed direct form II.
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
  };
  std::array<Band, kEqualiserBands> bands{};
  // Indices of the bands that change the sound, lowest first; flat bands and bands at or
  // above the Nyquist frequency are left out and cost nothing.
  std::array<int8_t, kEqualiserBands> active{};
  int activeCount = 0;

  // Designs the filters for `gains` (dB, lowest band first) at `sampleRate`.
  // Gains that are not finite count as 0 dB; gains are held within ±24 dB.
  static EqualiserDesign make(const EqualiserGains& gains, int sampleRate);
};

class Equaliser {
public:
  // Takes a new design. Bands that stay active keep their state, so a gain change does
  // not click; bands that come in start from silence. Render thread.
  void setDesign(const EqualiserDesign& design);
  void reset();
  // Filters `frames` interleaved stereo frames in place. Render thread; no allocation.
  void process(float* samples, int frames);

private:
  struct State {
    double z1l = 0, z2l = 0, z1r = 0, z2r = 0;
  };
  EqualiserDesign mdesign;
  std::array<State, kEqualiserBands> mstate{};
};

}  // namespace media
