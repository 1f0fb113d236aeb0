#pragma once
// The transport's mode commands of the module `general`, which act on the main window's
// toolbar buttons and count-in overlay. GUI thread only.

class frmNewMain;

namespace general {

// Repeat off → all → one → off; the repeat button shows the new mode.
void toggleRepeat(frmNewMain& window);
// general::boolRandom takes the Shuffle button's latched value (its caller flips it first).
void toggleShuffle(frmNewMain& window);
// The "Loop Countdown" command: the player's own looping off while the count-in switch is
// on, else on while a loop plays; a showing count-in is cancelled when the switch is off.
void toggleCountdown(frmNewMain& window);

}  // namespace general
