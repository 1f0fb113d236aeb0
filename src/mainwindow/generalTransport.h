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
// Goes to the next track of the track list and plays it when playback ran;
// after the last track (no repeat) unloads the player.
void moveNext(PlayerView& view);
// Play pictures on the Play/Pause button; every loop button back to play.
void resetButtons(PlayerView& view);

}  // namespace general
