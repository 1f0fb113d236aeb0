#pragma once

#include "platform/framework/FolderItem.h"

#include <QString>

class PlayerView;

// The main window's transport steps, which the audio core asks for through
// its view (PlayerView). Each reaches the window only through `view`.
// GUI thread only.
namespace general {

// Puts the overview placeholder in place, shows "Generating waveform...",
// makes or reads both waveform pictures of `file` and repaints the overview.
// Returns when both pictures exist; errors reach the caller.
void startWaveform(PlayerView& view, const fw::FolderItem& file);
// Fills the player module's adjustments, the sidebar's equaliser and the
// marker lists from the stored settings of track `id` and applies them to
// the player.
void populateSettings(PlayerView& view, const QString& id);
// Goes to the next track of the track list (a random one in shuffle mode) and
// plays it when playback ran; past the last row without repeat-all unloads the
// player; on an empty list does nothing. A failed load unloads.
void moveNext(PlayerView& view);
// The same backwards; more than 3 s into a loaded track it goes back to the
// track's start instead.
void movePrev(PlayerView& view);
// Before Play: leaves a loaded track as it is, else loads (without playing) the
// selected row, or row 0 when nothing is selected; unloads on an empty list.
void checkLoadTrack(PlayerView& view);
// A track is loaded and ready.
bool movieLoaded();
// Play pictures on the Play/Pause button; every loop button back to play.
void resetButtons(PlayerView& view);

}  // namespace general
