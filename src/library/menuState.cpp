/*
 * Forwards to one application-wide switch in fw::MenuBar, keeping no state or nesting count here.
 */
#include "library/menuState.h"

#include "platform/framework/MenuBar.h"

namespace general {

void disableMenus() { fw::MenuBar::setApplicationEnabled(false); }

void enableMenus() { fw::MenuBar::setApplicationEnabled(true); }

bool menusEnabled() { return fw::MenuBar::ApplicationEnabled(); }

}  // namespace general
