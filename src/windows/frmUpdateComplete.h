#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextArea.h"

// The notice that ends the library upgrade: the collected errors, if any,
// and one button that quits the application. (The auxiliary windows complete
// its look.)
class frmUpdateComplete : public fw::SingleWindow<frmUpdateComplete> {
 public:
  // Opens within parent; shows general::strUpdateErrors when not empty.
  void ShowWithin(fw::Window& parent);
  QString ErrorText() const { return mErrors.Text(); }

 protected:
  frmUpdateComplete();

 private:
  fw::Label mLabel{*this};
  fw::TextArea mErrors{*this};
  fw::PushButton mOK{*this};
};
