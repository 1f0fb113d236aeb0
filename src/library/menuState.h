#pragma once

// Switching the whole menu bar off and on (while a progress sheet is up).
// The window that owns the bar implements MenuBarSwitch and installs itself
// while it is open; with none installed only the state is kept.
class MenuBarSwitch {
 public:
  virtual ~MenuBarSwitch();
  // No item can be chosen while the bar is off, shortcuts included; the items
  // keep their own states for when it comes back on.
  virtual void setMenuBarEnabled(bool enabled) = 0;
};

namespace menuState {

// Makes `bar` the installed one / removes it when it is the installed one.
void install(MenuBarSwitch* bar);
void uninstall(MenuBarSwitch* bar);

}  // namespace menuState

namespace general {

// Disables every menu command, shortcuts included.
void disableMenus();
void enableMenus();
// True while the menu bar is enabled.
bool menusEnabled();

}  // namespace general
