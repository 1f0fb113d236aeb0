#pragma once

namespace fw {

class Window;

// Shows the window, no longer minimised, in front of every other and active:
// for what the user asked from outside the program. On X11 the window manager
// is asked as for a direct user action (_NET_ACTIVE_WINDOW from a user's
// request), so no focus-stealing rule keeps it behind. A closed window stays
// closed.
void BringToFront(Window& window);

// The same for the modal window the program waits on (a message box, a dialog in its
// loop), the innermost one; nothing when none is open. Returns whether one was.
bool BringModalToFront();

}  // namespace fw
