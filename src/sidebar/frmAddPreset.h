#pragma once
// The Make Preset dialog: stores the sidebar's present ten bands as a new user
// preset under the name typed into its field. A name is cleaned ("#~#" becomes
// "-", "#,#" becomes ",", white space trimmed at both ends) and then refused,
// with a message, when it equals a preset's name (letter case ignored), is
// empty, or would still break the stored form. Made afresh at every opening.
// GUI thread only.
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextField.h"

class SettingsPane;

class frmAddPreset : public fw::SingleWindow<frmAddPreset> {
 public:
  // The sidebar whose bands a new preset takes; set before the dialog is shown.
  void setSidebar(SettingsPane& pane) { mPane = &pane; }

  fw::TextField& TextField1() { return mTextField1; }
  fw::PushButton& butOK() { return mbutOK; }
  fw::PushButton& butCancel() { return mbutCancel; }

  void butOK_Action();

 protected:
  frmAddPreset();
  void Event_Open() override;

 private:
  SettingsPane* mPane = nullptr;
  fw::Label mLabel1{*this};
  fw::TextField mTextField1{*this};
  fw::PushButton mbutOK{*this};
  fw::PushButton mbutCancel{*this};
};
