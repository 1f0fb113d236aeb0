#pragma once

#include "mainwindow/frmNewMainPlayer.h"
#include "platform/framework/Window.h"

#include <cstdint>

// The main window: one per process, reached everywhere through instance().
// Its controls, layout and palettes are built out by the main-window code;
// what is here is its life cycle: the state its opening sets, the focus and
// theme flags, and quitting the application when it closes.
class frmNewMain : public fw::Window, public frmNewMainPlayer {
 public:
  // The one main window, created and opened on first use.
  static frmNewMain& instance();
  // The main window if it exists, without making one.
  static frmNewMain* existing();

  // Push the focused / inactive palette (the index is not used).
  void setTheme(int64_t themeIndex);
  void setThemeNoFocus(int64_t themeIndex);

  void Event_Open() override;
  void Event_Close() override;
  void Event_Activate() override;

 private:
  frmNewMain();
};
