/*
 * Maps each player band to its slider, converts that position to a full or half gain, and can then
 * overwrite a stop band.
 */
#include "sidebar/eqCurve.h"

namespace eqCurve {

double getEQValue(int v) { return static_cast<double>(v - kFlat) / 100.0; }

double getHalfEQValue(int v) {
  const int d = v - kFlat;
  // For 1225, d is 25 and h is 12, leaving 13 hundredths; for 1175, -25 and -12 leave -13.
  const int h = d / 2;  // toward zero
  return static_cast<double>(d - h) / 100.0;
}

int sliderOfBand(int band) { return band <= 3 ? 0 : (band - 1) / 3; }

bool fullBand(int band) { return band == 2 || (band > 3 && (band - 1) % 3 == 1); }

Curve getEQ31(const Bands& bands, bool enabled) {
  Curve curve{};
  if (!enabled) return curve;
  for (int b = 0; b < kBands; ++b) {
    const int v = bands[static_cast<std::size_t>(sliderOfBand(b))];
    curve[static_cast<std::size_t>(b)] = fullBand(b) ? getEQValue(v) : getHalfEQValue(v);
  }
  return curve;
}

Curve withStopBand(Curve curve, int level, int first, int last) {
  static constexpr double kLevelGain[4] = {-255.0, -15.0, -12.0, -8.0};
  const double gain = level >= 0 && level <= 3 ? kLevelGain[level] : -255.0;
  for (int b = first; b <= last; ++b) {
    // Checked per band, so a stop band reaching past either end is clipped.
    if (b >= 0 && b < kBands) curve[static_cast<std::size_t>(b)] = gain;
  }
  return curve;
}

}  // namespace eqCurve
