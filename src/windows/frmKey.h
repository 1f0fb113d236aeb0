#pragma once
// The dialog that captures one shortcut key ("Press Key"). It takes every key
// pressed while it is in front, whatever holds its focus (Space, the arrows and
// Tab too), and judges each: Escape dismisses it; a key whose code has no name
// in general::arrayKeys or is 256 or more (a key that types no character, F1 …
// F12, comes as such a code) is refused as one that cannot be a shortcut, a key
// whose code another shortcut holds as one already in use, and the dialog waits
// for the next; any other key is accepted into general::intLastSetKey and the
// dialog closes. Cancel, Escape and the close box leave general::intLastSetKey
// as it was. Made afresh for every capture; shown application-modal over the
// preferences window, it takes the keys pressed from the moment it is mapped,
// also those the window system still sends to the preferences window. GUI
// thread only.
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

#include <QString>

#include <cstdint>

class frmKey : public fw::SingleWindow<frmKey> {
 public:
  void Event_Open() override;
  bool Event_KeyDown(const QString& key) override;
  void PushButton1_Action();

  // The judgement of a typed key: empty when `code` (shortcuts::keyCode of the
  // key) may be assigned now, else the words the dialog refuses it with.
  static QString refusal(int64_t code);

  fw::Label labkey{*this};
  fw::PushButton PushButton1{*this};

 protected:
  frmKey();
};
