#include "waveform/waveRuler.h"

#include "app/timecode.h"

#include <algorithm>
#include <cmath>

namespace waveRuler {

namespace {

constexpr double kMargin = 7;
constexpr double kMinSpacing = 20;

}  // namespace

double stepSeconds(double pixelsPerSecond) {
  // The first s of 5, 15, 25 … with s × p ≥ 20, found directly so that a tiny scale does not
  // count up step by step; the two loops only settle rounding at the boundary.
  const double steps = std::ceil((kMinSpacing / pixelsPerSecond - 5) / 10);
  double s = 5 + 10 * std::max(0.0, steps);
  while (s > 5 && (s - 10) * pixelsPerSecond >= kMinSpacing) s -= 10;
  while (s * pixelsPerSecond < kMinSpacing) s += 10;
  return s;
}

std::vector<Tick> ticks(double width, double trackLength, View view) {
  return ticks(width, trackLength, view, -HUGE_VAL, HUGE_VAL);
}

std::vector<Tick> ticks(double width, double trackLength, View view, double fromX, double toX) {
  std::vector<Tick> out;
  if (!std::isfinite(trackLength) || !(trackLength > 0) || !std::isfinite(width)) return out;
  const double p = (width - 2 * kMargin) / trackLength;
  if (!std::isfinite(p) || !(p > 0)) return out;
  const double s = stepSeconds(p);
  const bool hours = trackLength > 3599;
  // A repaint of a few columns of a wide detail view starts near them, counting from the
  // same origin, so that every tick keeps its place, length and label.
  const double first = std::isfinite(fromX) ? std::floor((fromX - kMargin) / (s * p)) : 0;
  const double last = std::min(width - kMargin, toX);
  for (long long k = first > 0 ? static_cast<long long>(first) : 0;; ++k) {
    const double x = kMargin + static_cast<double>(k) * s * p;
    if (x > last) break;
    if (x < fromX) continue;
    Tick t;
    t.x = x;
    t.time = static_cast<double>(k) * s;
    t.isLong = view == View::Overview ? std::fmod(t.time, 60.0) == 0 : k % 2 == 0;
    if (t.isLong) {
      QString text = general::getTimecode(t.time);
      text.chop(4);
      t.label = hours ? text : text.mid(3);
    }
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace waveRuler
