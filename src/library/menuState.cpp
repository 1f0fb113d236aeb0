#include "library/menuState.h"

#include "app/installedView.h"

MenuBarSwitch::~MenuBarSwitch() = default;

namespace {

bool gMenusEnabled = true;
InstalledView<MenuBarSwitch> gBar;

void switchBar(bool enabled) {
  gMenusEnabled = enabled;
  if (MenuBarSwitch* bar = gBar.get()) bar->setMenuBarEnabled(enabled);
}

}  // namespace

namespace menuState {

void install(MenuBarSwitch* bar) { gBar.install(bar); }

void uninstall(MenuBarSwitch* bar) { gBar.uninstall(bar); }

}  // namespace menuState

namespace general {

void disableMenus() { switchBar(false); }

void enableMenus() { switchBar(true); }

bool menusEnabled() { return gMenusEnabled; }

}  // namespace general
