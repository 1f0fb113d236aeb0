#include "platform/media/Equaliser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace media {

namespace {
// The nominal third-octave centres (IEC 61260), 20 Hz to 20 kHz.
constexpr std::array<double, kEqualiserBands> kCentres = {
    20,   25,   31.5, 40,   50,   63,   80,    100,   125,   160,   200,
    250,  315,  400,  500,  630,  800,  1000,  1250,  1600,  2000,  2500,
    3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Quality of a band one third of an octave wide: sqrt(2^(1/3)) / (2^(1/3) - 1).
const double kQuality = std::sqrt(std::cbrt(2.0)) / (std::cbrt(2.0) - 1.0);

// Gains closer to 0 dB than this are inaudible and the band is skipped.
constexpr double kFlatDb = 1e-3;
}  // namespace

double equaliserCentre(int band) {
  return kCentres[static_cast<size_t>(std::clamp(band, 0, kEqualiserBands - 1))];
}

EqualiserDesign EqualiserDesign::make(const EqualiserGains& gains, int sampleRate) {
  EqualiserDesign design;
  if (sampleRate <= 0) {
    return design;
  }
  const double nyquist = sampleRate / 2.0;
  for (int i = 0; i < kEqualiserBands; ++i) {
    double db = gains[static_cast<size_t>(i)];
    if (!std::isfinite(db)) {
      db = 0.0;
    }
    db = std::clamp(db, -24.0, 24.0);
    const double centre = kCentres[static_cast<size_t>(i)];
    if (std::abs(db) < kFlatDb || centre >= nyquist * 0.95) {
      continue;
    }
    // Peaking filter of the Audio EQ Cookbook (R. Bristow-Johnson).
    const double a = std::pow(10.0, db / 40.0);
    const double w0 = 2.0 * std::numbers::pi * centre / sampleRate;
    const double alpha = std::sin(w0) / (2.0 * kQuality);
    const double cosw = std::cos(w0);
    const double a0 = 1.0 + alpha / a;
    Band& band = design.bands[static_cast<size_t>(i)];
    band.b0 = (1.0 + alpha * a) / a0;
    band.b1 = -2.0 * cosw / a0;
    band.b2 = (1.0 - alpha * a) / a0;
    band.a1 = -2.0 * cosw / a0;
    band.a2 = (1.0 - alpha / a) / a0;
    design.active[static_cast<size_t>(design.activeCount++)] = static_cast<int8_t>(i);
  }
  return design;
}

void Equaliser::setDesign(const EqualiserDesign& design) {
  std::array<bool, kEqualiserBands> wasActive{};
  for (int k = 0; k < mdesign.activeCount; ++k) {
    wasActive[static_cast<size_t>(mdesign.active[static_cast<size_t>(k)])] = true;
  }
  for (int k = 0; k < design.activeCount; ++k) {
    const auto band = static_cast<size_t>(design.active[static_cast<size_t>(k)]);
    if (!wasActive[band]) {
      mstate[band] = State{};
    }
  }
  mdesign = design;
}

void Equaliser::reset() { mstate.fill(State{}); }

void Equaliser::process(float* samples, int frames) {
  const int count = mdesign.activeCount;
  if (count == 0 || frames <= 0) {
    return;
  }
  // Work on local copies of the active bands: the compiler keeps them in registers or the
  // L1 cache, and both channels go through each band together.
  struct Active {
    double b0, b1, b2, a1, a2;
    double z1l, z2l, z1r, z2r;
  };
  std::array<Active, kEqualiserBands> bands;
  for (int k = 0; k < count; ++k) {
    const auto index = static_cast<size_t>(mdesign.active[static_cast<size_t>(k)]);
    const EqualiserDesign::Band& c = mdesign.bands[index];
    const State& s = mstate[index];
    bands[static_cast<size_t>(k)] = {c.b0, c.b1, c.b2, c.a1, c.a2, s.z1l, s.z2l, s.z1r, s.z2r};
  }
  // Frame by frame through the cascade: the bands' feedback loops are independent of one
  // another, so the processor overlaps them instead of waiting on one band's loop.
  for (int f = 0; f < frames; ++f) {
    double l = samples[2 * f];
    double r = samples[2 * f + 1];
    for (int k = 0; k < count; ++k) {
      Active& b = bands[static_cast<size_t>(k)];
      const double yl = b.b0 * l + b.z1l;
      const double yr = b.b0 * r + b.z1r;
      b.z1l = b.b1 * l - b.a1 * yl + b.z2l;
      b.z1r = b.b1 * r - b.a1 * yr + b.z2r;
      b.z2l = b.b2 * l - b.a2 * yl;
      b.z2r = b.b2 * r - b.a2 * yr;
      l = yl;
      r = yr;
    }
    samples[2 * f] = static_cast<float>(l);
    samples[2 * f + 1] = static_cast<float>(r);
  }
  for (int k = 0; k < count; ++k) {
    const auto index = static_cast<size_t>(mdesign.active[static_cast<size_t>(k)]);
    const Active& b = bands[static_cast<size_t>(k)];
    mstate[index] = {b.z1l, b.z2l, b.z1r, b.z2r};
  }
}

}  // namespace media
