#pragma once
// Stepping the play position to the next or previous marker, skipping markers within one
// second of it: the choice as pure functions, and the Markers menu's two commands.

#include <QStringList>

#include <optional>

class PlayerView;

namespace markerStepping {

// The time to go to from `now` (seconds), given the stored marker times (texts, in stored
// order; text that is no number reads as 0): the first marker in time order whose time,
// rounded to the hundredth, lies more than one second after (before) `now` rounded to the
// hundredth. The result is the marker's time rounded to the millisecond; none when no
// marker lies beyond the margin.
std::optional<double> nextTarget(const QStringList& markerLocs, double now);
std::optional<double> previousTarget(const QStringList& markerLocs, double now);

}  // namespace markerStepping

namespace general {

// Moves the loaded track to the next / previous marker of general::arrayMarkerLocs and
// brings both playheads and the detail view (centred) along. Nothing without a loaded track
// or a marker beyond the margin. GUI thread only.
void moveNextMarker(PlayerView& view);
void movePrevMarker(PlayerView& view);

}  // namespace general
