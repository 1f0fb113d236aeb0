#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

// The library-upgrade wizard, shown by the main window's deferred start-up
// step while the older library layout has not been converted. This is its
// shortest form: the heading, Quit, and Start Upgrade with the choices the
// full wizard starts from (the default library folder, playlists converted
// with copies of their audio files). Its explanatory pages and the folder
// choice come with the auxiliary windows.
//
// GUI thread only. A sheet: ShowModalWithin returns when it has closed or
// hidden.
class frmLibUpdate : public fw::SingleWindow<frmLibUpdate> {
 public:
  // Quit: closes the wizard and quits; nothing is stored, so the wizard
  // comes back at the next start.
  void PushButton1_Action();
  // Start Upgrade: the default library folder with a fresh bookmark, the
  // folders made, the preferences stored, then the whole upgrade, which ends
  // with its completion notice.
  void startUpgrade();

 protected:
  frmLibUpdate();

 private:
  fw::Label mHeading{*this};
  fw::PushButton mPushButton1{*this};
  fw::PushButton mStart{*this};
};
