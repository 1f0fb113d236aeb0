#pragma once

#include <cstdint>

// The player module's properties that the preference model stores. They
// belong to the player module's state; they are declared here so that the
// preferences can load and save them before the audio core exists.
namespace playerModule {

extern int64_t intJump;            // seconds moved by the jump shortcuts
extern int64_t intCountdownPlay;   // count-in seconds before play
extern int64_t intCountdownTrack;  // count-in seconds before a track
extern bool boolUseNewRender;      // render choice shown in the preferences window

}  // namespace playerModule
