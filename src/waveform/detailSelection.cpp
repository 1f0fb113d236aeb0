/*
 * Reorders, shifts and copies the detail view's time selection, each function taking it by value
 * and returning or passing on the result.
 */
#include "waveform/detailSelection.h"

#include "waveform/abLoops.h"

#include <utility>

namespace detailSelection {

namespace {

// Steps 2 to 5 of both jumps, in their order.
Selection keptInTrack(Selection s, double length, double trackLength) {
  // Moves an overrun back to the nearer end at full length: in a 100 s track, 2 to 6 jumped back
  // gives -2 to 2, then 0 to 4.
  if (s.in < 0) s = {0, length};
  if (s.out < 0) s = {0, length};
  if (s.in > trackLength) s = {trackLength - length, trackLength};
  if (s.out > trackLength) s = {trackLength - length, trackLength};
  return s;
}

}  // namespace

Selection ordered(Selection s) {
  if (s.in != -1 && s.in > s.out) std::swap(s.in, s.out);
  return s;
}

Selection jumpedBackward(Selection s, double trackLength) {
  const double length = s.out - s.in;
  return keptInTrack({s.in - length, s.in}, length, trackLength);
}

Selection jumpedForward(Selection s, double trackLength) {
  const double length = s.out - s.in;
  return keptInTrack({s.out, s.out + length}, length, trackLength);
}

bool jumpAllowed(bool trackLoaded, int pageValue, Selection s) {
  return trackLoaded && pageValue == 1 && s.exists();
}

bool menuEnabled(Selection s) { return s.exists(); }

void copyToLoop(LoopView& view, Selection s, int index) {
  if (!s.exists()) return;
  // The old edges go first, since a mark is refused when it would put in after out.
  abLoops::clearLoop(view, index);
  abLoops::markIn(view, index, s.in);
  abLoops::markOut(view, index, s.out);
}

}  // namespace detailSelection
