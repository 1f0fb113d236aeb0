#pragma once
// The time ruler of the two waveform views as a pure function: where the ticks stand, which
// are long and what the labelled ones say. Painting draws what this returns.
#include <QString>

#include <vector>

namespace waveRuler {

enum class View { Overview, Detail };

struct Tick {
  double x = 0;     // in the canvas
  double time = 0;  // seconds
  bool isLong = false;
  QString label;  // empty for an unlabelled tick
};

// The ticks of a canvas `width` pixels wide for a track of `trackLength` seconds. The step is
// the first of 5, 15, 25 … seconds whose spacing is at least 20 px; ticks run from x = 7 while
// they do not pass width − 7. No ticks when the track length or the pixel scale is zero,
// negative or not finite (a canvas 14 px wide or less).
std::vector<Tick> ticks(double width, double trackLength, View view);
// Those of the ticks above with fromX <= x <= toX.
std::vector<Tick> ticks(double width, double trackLength, View view, double fromX, double toX);

// The tick step in seconds for `pixelsPerSecond` (> 0 and finite).
double stepSeconds(double pixelsPerSecond);

}  // namespace waveRuler
