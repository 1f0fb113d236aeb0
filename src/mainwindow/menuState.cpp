#include "mainwindow/menuState.h"

#include <QAction>
#include <QMenuBar>
#include <QWidget>

#include "mainwindow/frmNewMain.h"

namespace {

bool gMenusEnabled = true;

// Every action of the main window's menu bar, shortcuts included: disabling
// the bar alone would leave the shortcuts working.
void applyToMenuBar(bool enabled) {
  frmNewMain* main = frmNewMain::existing();
  if (!main || !main->widget()) {
    return;
  }
  const QList<QMenuBar*> bars = main->widget()->findChildren<QMenuBar*>();
  for (QMenuBar* bar : bars) {
    bar->setEnabled(enabled);
    const QList<QAction*> actions = bar->findChildren<QAction*>();
    for (QAction* a : actions) {
      a->setEnabled(enabled);
    }
  }
}

}  // namespace

namespace general {

void disableMenus() {
  gMenusEnabled = false;
  applyToMenuBar(false);
}

void enableMenus() {
  gMenusEnabled = true;
  applyToMenuBar(true);
}

bool menusEnabled() { return gMenusEnabled; }

}  // namespace general
