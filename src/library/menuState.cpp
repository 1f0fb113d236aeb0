#include "library/menuState.h"

MenuBarSwitch::~MenuBarSwitch() = default;

namespace {

bool gMenusEnabled = true;
MenuBarSwitch* gBar = nullptr;

void switchBar(bool enabled) {
  gMenusEnabled = enabled;
  if (gBar != nullptr) gBar->setMenuBarEnabled(enabled);
}

}  // namespace

namespace menuState {

void install(MenuBarSwitch* bar) { gBar = bar; }

void uninstall(MenuBarSwitch* bar) {
  if (gBar == bar) gBar = nullptr;
}

}  // namespace menuState

namespace general {

void disableMenus() { switchBar(false); }

void enableMenus() { switchBar(true); }

bool menusEnabled() { return gMenusEnabled; }

}  // namespace general
