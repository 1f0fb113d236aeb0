#pragma once

#include "platform/framework/SingleWindow.h"

// The welcome window, the application's default window. Opened at start-up
// (general::boolManualShow False) it closes itself at once, and its closing
// shows the main window: that is how the main window comes up.
class frmIntro : public fw::SingleWindow<frmIntro> {
 public:
  void Event_Open() override;
  void Event_Close() override;

 protected:
  frmIntro();
};
