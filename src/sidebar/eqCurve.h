#pragma once

#include <array>

// The equaliser's arithmetic: ten band positions (0 … 2400, 1200 = 0 dB,
// 100 steps per dB) turned into the player's 31 third-octave gains. Slider 0
// feeds bands 0 … 3, slider k (1 … 9) bands 3k+1 … 3k+3; the band in the
// middle of a group takes the full gain, its neighbours half of it (band 2 is
// slider 0's full band). Pure functions.
namespace eqCurve {

inline constexpr int kSliders = 10;
inline constexpr int kBands = 31;
inline constexpr int kFlat = 1200;
inline constexpr int kTop = 2400;

using Bands = std::array<int, kSliders>;
using Curve = std::array<double, kBands>;

// The full gain of a band position in dB: (v − 1200) / 100.
double getEQValue(int v);
// Half the gain, odd steps rounded away from zero: 1225 gives 0.13, 1175 −0.13.
double getHalfEQValue(int v);
// The slider that feeds player band `band`, and whether that band takes its full gain.
int sliderOfBand(int band);
bool fullBand(int band);

// The 31 gains of ten positions; all 0 while the equaliser is off.
Curve getEQ31(const Bands& bands, bool enabled);
// The curve with bands first … last (each within 0 … 30) replaced by the cut of
// the filter level: 0 −255 dB, 1 −15, 2 −12, 3 −8, any other −255.
Curve withStopBand(Curve curve, int level, int first, int last);

}  // namespace eqCurve
