#pragma once

// Switching the whole menu bar off and on (while a progress sheet is up).
namespace general {

// Disables every menu command, shortcuts included.
void disableMenus();
void enableMenus();
// True while the menu bar is enabled.
bool menusEnabled();

}  // namespace general
