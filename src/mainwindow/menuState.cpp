#include "mainwindow/menuState.h"

#include "mainwindow/frmNewMain.h"
#include "platform/framework/MenuBar.h"

namespace {

bool gMenusEnabled = true;

// The whole-bar switch of the main window's bar: no item can be chosen while
// it is off, shortcuts included, and the items keep their own Enabled,
// Visible and Checked states for when it comes back on.
void switchBar(bool enabled) {
  gMenusEnabled = enabled;
  fw::MenuBar::setApplicationEnabled(enabled);
  frmNewMain* main = frmNewMain::existing();
  if (main != nullptr && main->MenuBar() != nullptr) {
    main->MenuBar()->setEnabled(enabled);
  }
}

}  // namespace

namespace general {

void disableMenus() { switchBar(false); }

void enableMenus() { switchBar(true); }

bool menusEnabled() { return gMenusEnabled; }

}  // namespace general
