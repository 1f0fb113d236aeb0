#pragma once

#include "platform/framework/Window.h"

// The welcome window, the application's default window. Opened at start-up
// (general::boolManualShow False) it closes itself at once, and its closing
// shows the main window: that is how the main window comes up.
class frmIntro : public fw::Window {
 public:
  // The one welcome window, created and opened when none exists.
  static frmIntro& instance();
  static frmIntro* existing();

  void Event_Open() override;
  void Event_Close() override;

 private:
  frmIntro();
};
