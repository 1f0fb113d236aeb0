#pragma once

#include "platform/framework/MenuItem.h"

#include <QMenuBar>
#include <QPointer>

namespace fw {

class Window;

// The root of a window's menus: its children are the top-level menus. Its
// Enabled flag is the whole-bar switch: while false no item can be chosen, by
// menu or by shortcut, and the items keep their own states for when it comes
// back on. A window shows the bar after Window::setMenuBar. The application
// keeps one state of that switch for all its windows (ApplicationEnabled): a
// bar installed on a window takes it.
// GUI thread only.
class MenuBar : public MenuItem {
 public:
  MenuBar();
  ~MenuBar() override;

  void setEnabled(bool enabled) override;

  // The application-wide whole-bar switch: setting it switches every bar
  // installed on a window; a bar installed later takes it.
  static bool ApplicationEnabled();
  static void setApplicationEnabled(bool enabled);
  // While a command works (BusyCommand) every bar is off whatever the switch says,
  // and follows the switch again after.
  static void setCommandsHeld(bool held);
  // What the bars show: the switch on and no command working.
  static bool CommandsEnabled();

  // Whether `item` (of this bar) can be chosen now: the bar on; the item a
  // visible, enabled command (no separator, no submenu) under visible,
  // enabled menus.
  bool CanChoose(const MenuItem& item) const;
  // The visible command whose shortcut is this key press (Qt key, modifiers,
  // X key code or 0; matched as Keys.h says), or nullptr.
  MenuItem* ItemForShortcut(int qtKey, Qt::KeyboardModifiers modifiers,
                            quint32 nativeKey = 0) const;
  // Enables every item with AutoEnable.
  void ApplyAutoEnable();

  fw::Window* window() const { return mWindow; }
  void setWindow(fw::Window* w) { mWindow = w; }
  QMenuBar* qtMenuBar() const { return mBar; }

 protected:
  void addChildAction(QAction* action) override;

 private:
  QPointer<QMenuBar> mBar;
  fw::Window* mWindow = nullptr;
};

}  // namespace fw
