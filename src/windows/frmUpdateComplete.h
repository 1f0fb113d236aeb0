#pragma once

#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextArea.h"

// The notice that ends the library upgrade: the collected errors, if any,
// and one button that quits the application. (The auxiliary windows complete
// its look.) Made by its accessor when none is open; closing it forgets it.
class frmUpdateComplete : public fw::Window {
 public:
  static frmUpdateComplete* instance();
  // Opens within parent; shows general::strUpdateErrors when not empty.
  void ShowWithin(fw::Window& parent);
  QString ErrorText() const { return mErrors.Text(); }

 private:
  frmUpdateComplete();
  fw::Label mLabel{*this};
  fw::TextArea mErrors{*this};
  fw::PushButton mOK{*this};
};
