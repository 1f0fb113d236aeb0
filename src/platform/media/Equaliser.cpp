#include "platform/media/Equaliser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  // Each band runs as b0 * H'(z), where H' has a leading numerator coefficient of 1: the
  // b0 factors of all bands are applied once at the end, so a sample passes each band
  // through a single addition. Both channels go through a band together (one SSE2
  // register), and frame by frame through the cascade, so the processor overlaps the
  // bands' independent feedback loops instead of waiting on one.
  struct alignas(16) Active {
    double n1, n2, a1, a2;
    double z1[2], z2[2];
  };
  std::array<Active, kEqualiserBands> bands;
  double gain = 1.0;
  for (int k = 0; k < count; ++k) {
    const auto index = static_cast<size_t>(mdesign.active[static_cast<size_t>(k)]);
    const EqualiserDesign::Band& c = mdesign.bands[index];
    const State& st = mstate[index];
    // The state is kept in the plain form (as b0 * H'), so designs can be swapped freely.
    Active& b = bands[static_cast<size_t>(k)];
    b = {c.b1 / c.b0, c.b2 / c.b0, c.a1, c.a2, {st.z1l / c.b0, st.z1r / c.b0},
         {st.z2l / c.b0, st.z2r / c.b0}};
    gain *= c.b0;
  }
  // Inputs of band k are scaled by the b0 of the bands before it; undo that in the state.
  double prefix = 1.0;
  for (int k = 0; k < count; ++k) {
    Active& b = bands[static_cast<size_t>(k)];
    for (int c = 0; c < 2; ++c) {
      b.z1[c] /= prefix;
      b.z2[c] /= prefix;
    }
    prefix *= mdesign.bands[static_cast<size_t>(mdesign.active[static_cast<size_t>(k)])].b0;
  }
#if defined(__SSE2__)
  const __m128d outGain = _mm_set1_pd(gain);
  for (int f = 0; f < frames; ++f) {
    __m128d x = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(samples + 2 * f))));
    for (int k = 0; k < count; ++k) {
      Active& b = bands[static_cast<size_t>(k)];
      const __m128d z1 = _mm_load_pd(b.z1);
      const __m128d z2 = _mm_load_pd(b.z2);
      const __m128d y = _mm_add_pd(x, z1);
      const __m128d nz1 = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b.n1), x),
                                                _mm_mul_pd(_mm_set1_pd(b.a1), y)),
                                     z2);
      const __m128d nz2 = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(b.n2), x),
                                     _mm_mul_pd(_mm_set1_pd(b.a2), y));
      _mm_store_pd(b.z1, nz1);
      _mm_store_pd(b.z2, nz2);
      x = y;
    }
    const __m128 out = _mm_cvtpd_ps(_mm_mul_pd(x, outGain));
    _mm_store_sd(reinterpret_cast<double*>(samples + 2 * f), _mm_castps_pd(out));
  }
#else
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      double x = samples[2 * f + c];
      for (int k = 0; k < count; ++k) {
        Active& b = bands[static_cast<size_t>(k)];
        const double y = x + b.z1[c];
        b.z1[c] = b.n1 * x - b.a1 * y + b.z2[c];
        b.z2[c] = b.n2 * x - b.a2 * y;
        x = y;
      }
      samples[2 * f + c] = static_cast<float>(x * gain);
    }
  }
#endif
  prefix = 1.0;
  for (int k = 0; k < count; ++k) {
    const auto index = static_cast<size_t>(mdesign.active[static_cast<size_t>(k)]);
    const Active& b = bands[static_cast<size_t>(k)];
    const double b0 = mdesign.bands[index].b0;
    const double scale = prefix * b0;
    mstate[index] = {b.z1[0] * scale, b.z2[0] * scale, b.z1[1] * scale, b.z2[1] * scale};
    prefix *= b0;
  }
}

}  // namespace media
