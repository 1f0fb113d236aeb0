#pragma once

// Switching the whole menu bar off and on (while a progress sheet is up): every
// menu bar installed on a window follows, and a bar installed later takes the
// current state. No item can be chosen while the bar is off, shortcuts
// included; the items keep their own states for when it comes back on.
namespace general {

// Disables every menu command, shortcuts included.
void disableMenus();
void enableMenus();
// True while the menu bar is enabled.
bool menusEnabled();

}  // namespace general
