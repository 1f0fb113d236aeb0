/*
 * Converts between track time and pixels for both waveform views and keeps handles, zoom and
 * scrolling within bounds. The time conversions test the track length before dividing by it, and
 * the limits are ordered before each clamp that could otherwise get them reversed.
 */
#include "waveform/waveGeometry.h"

#include <algorithm>
#include <cmath>

namespace waveGeometry {

namespace {

constexpr double kHalfHandle = kHandleWidth / 2.0;
// The rulers and the overview handle travel over the width less 14.
constexpr double kTravelInset = 14;

// Needed ahead of a clamp, which lets NaN through, and of a cast to int, which is undefined for
// it.
double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

bool usableLength(double trackLength) { return std::isfinite(trackLength) && trackLength > 0; }

double timeToX(double t, double canvasWidth, double trackLength) {
  if (!usableLength(trackLength)) return kHalfHandle + 1;
  // On a canvas 1017 wide with a 100 s track, 50 s gives 500 and so x 508.5.
  const double along = (canvasWidth - kHandleWidth) / trackLength * t;
  return kHalfHandle + std::max(1.0, finiteOr(along, 1.0));
}

double overviewPressHandleLeft(int x, int overviewLeft) { return x + overviewLeft - kHalfHandle; }

double clampOverviewHandleLeft(double handleLeft, int overviewLeft, int overviewWidth) {
  const double lo = overviewLeft + 1;
  // An overview narrower than the handle would put the upper limit below the lower one, which
  // std::clamp doesn't allow.
  const double hi = std::max(lo, static_cast<double>(overviewLeft + overviewWidth - kHandleWidth));
  return std::clamp(finiteOr(handleLeft, lo), lo, hi);
}

double overviewHandleTime(double handleLeft, int overviewLeft, int overviewWidth,
                          double trackLength) {
  if (!usableLength(trackLength) || overviewWidth <= kTravelInset) return 0;
  return (handleLeft - overviewLeft - 1) / ((overviewWidth - kTravelInset) / trackLength);
}

double overviewHandleLeft(double t, int overviewLeft, int overviewWidth, double trackLength) {
  const double along =
      usableLength(trackLength) ? (overviewWidth - kTravelInset) / trackLength * t : 0;
  return clampOverviewHandleLeft(overviewLeft + finiteOr(along, 0), overviewLeft, overviewWidth);
}

bool inOverviewStrip(int y) { return y > 1 && y < 20; }

double detailTime(int x, int detailWidth, double trackLength) {
  if (!usableLength(trackLength) || detailWidth <= kHandleWidth) return 0;
  // Counts whole pixels from the handle's centre: at width 1017 and 100 s, x 508 gives 499 px or
  // 49.9 s. The clamp covers the half-handle margins at both ends.
  const double t = trackLength / (detailWidth - kHandleWidth) * std::trunc(x - kHalfHandle);
  return std::clamp(t, 0.0, trackLength);
}

int detailHandleDragX(int x, int handleLeft, int grabX, int detailLeft) {
  return static_cast<int>(std::trunc(x + handleLeft - grabX - detailLeft + kHalfHandle));
}

int zoomedWidth(int value, int overviewWidth) {
  // An overview wider than the maximum would otherwise reverse the limits.
  const int lo = std::min(overviewWidth, kMaxDetailWidth);
  return std::clamp(value, lo, kMaxDetailWidth);
}

int scrollMaximum(int detailWidth, int overviewWidth) {
  return std::max(0, detailWidth - overviewWidth);
}

int detailLeft(int overviewLeft, int scrollValue) { return overviewLeft - scrollValue; }

int scrolledValue(int value, int delta, int maximum) {
  // Added in 64 bits, so a large delta can't overflow before the clamp.
  const long long v = static_cast<long long>(value) + delta;
  return static_cast<int>(std::clamp<long long>(v, 0, std::max(0, maximum)));
}

int centredScroll(double playX, int overviewWidth, int maximum) {
  // With an overview 800 wide, playX 1500 scrolls to 1100, while playX 200 gives -200 and is held
  // at 0.
  const double s = std::round(finiteOr(playX, 0) - overviewWidth / 2.0);
  return static_cast<int>(std::clamp(s, 0.0, static_cast<double>(std::max(0, maximum))));
}

}  // namespace waveGeometry
