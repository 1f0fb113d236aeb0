#pragma once

// STAND-IN until the audio core lands: the audio core replaces this file with
// the real playerModule::unloadTrack (stop, release the player, clear the
// playing mark and the views, close the track's bookmark access).
namespace playerModule {

// Stops playback and unloads the loaded track; safe with no track loaded.
void unloadTrack();

}  // namespace playerModule
