#pragma once

namespace fw {

// Whether the event loop may no longer be entered: the display has gone, and Qt's X
// platform ends the program with exit(1) from inside the loop the next time it runs. What
// is left to do (the last save) runs to its end without it: from then on the framework's
// waits look at their condition in short sleeps instead of running the loop, its message
// boxes and file dialogs are answered with their safe answer without being shown, and its
// modal windows return at once, unseen. Program code that would give the loop a turn (a
// progress sheet, a yield) asks here first.
//
// GUI thread only.
bool eventLoopGone();

// Marks the event loop as gone, for good (the display is lost).
void markEventLoopGone();

// For tests: the event loop usable again.
void restoreEventLoopForTests();

}  // namespace fw
