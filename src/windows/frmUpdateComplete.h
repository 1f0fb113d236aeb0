#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextArea.h"

// The notice that ends the library upgrade, a sheet on the main window: the
// library has been updated and the program must be restarted; the errors the
// upgrade gathered (general::strUpdateErrors), if any, under their heading
// (the notice 400 high, else 180 with no list); and one button, "Close
// Cantavo 2", which ends the program the normal way (the main window closes,
// saving a dirty playlist and emptying Temp). A close by the window manager
// does the same: the program never stays behind with the notice gone.
// GUI thread only.
class frmUpdateComplete : public fw::SingleWindow<frmUpdateComplete> {
 public:
  void Event_Open() override;
  void Event_Close() override;
  void PushButton1_Action();
  // Opens within parent, filled afresh from general::strUpdateErrors.
  void ShowWithin(fw::Window& parent);
  QString ErrorText() const { return textErrors.Text(); }

  fw::Label Label1{*this};
  fw::Label Label2{*this};
  fw::TextArea textErrors{*this};
  fw::PushButton PushButton1{*this};

 protected:
  frmUpdateComplete();

 private:
  void fill();

  bool mEnding = false;  // the button has asked for the end
};
