#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/CheckBox.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextField.h"

#include <QString>

#include <functional>

namespace fw {
class FolderItem;
}

// The library-upgrade wizard, a sheet on the main window that its deferred
// start-up step shows while the older library layout is still in use. Three
// pages, met in the order 0, 2, 1:
//
//   page 0  what the new package format brings          Quit | Continue
//   page 2  convert the old playlists, or leave them     Quit | Continue
//   page 1  the library folder: the default, or one      Quit | Start Upgrade
//           chosen with "Browse..." ("Cantavo Library" in it)
//
// Start Upgrade checks the chosen folder first (it must be, or become, a
// writable folder outside the old "Playlists" folder): a folder that fails
// is reported and the wizard stays on its last page, for another choice or
// Quit. A good one is stored with the preferences, the wizard hides and the
// caller's upgrade runs (the main window's: the conversion, then the
// completion notice). An upgrade that throws is reported and the wizard comes
// back, so the user can try again or quit.
//
// Quit stores nothing (the wizard comes back at the next start) and ends the
// program the normal way: the main window closes, saving a dirty playlist and
// emptying Temp. GUI thread only.
class frmLibUpdate : public fw::SingleWindow<frmLibUpdate> {
 public:
  void Event_Open() override;
  // Continue, and on the last page Start Upgrade.
  void PushButton2_Action();
  // Quit.
  void PushButton1_Action();
  // Either member of the folder choice: the path field and "Browse..."
  // follow it.
  void RadioButton1_Action(int index);
  // Either member of the conversion choice: general::boolLibCopy follows it.
  void RadioButton2_Action(int index);
  void butBrowse_Action();
  void txtLibrary_TextChange() {}

  // The whole upgrade, given by the caller before the wizard shows; it throws
  // when the conversion fails. None: Start Upgrade only stores the folder.
  std::function<void()> upgrade;

  // Why `library` cannot take the new library (empty when it can): it must
  // exist as a folder or be made one, take a new file, and lie outside the
  // old "Playlists" folder. A missing folder is created.
  static QString libraryFolderProblem(fw::FolderItem library);

  fw::RadioButton& RadioButton1(int index) { return index == 0 ? mRadio1a : mRadio1b; }
  fw::RadioButton& RadioButton2(int index) { return index == 0 ? mRadio2a : mRadio2b; }

  fw::PushButton PushButton1{*this};
  fw::PushButton PushButton2{*this};
  fw::PagePanel PagePanel1{*this, 3};
  fw::Label Label2{PagePanel1.Page(0)};
  fw::Label Label3{PagePanel1.Page(1)};

 private:
  fw::RadioButton mRadio1a{PagePanel1.Page(1)};
  fw::RadioButton mRadio1b{PagePanel1.Page(1)};

 public:
  fw::TextField txtLibrary{PagePanel1.Page(1)};
  fw::Label StaticText11120{PagePanel1.Page(1)};
  fw::PushButton butBrowse{PagePanel1.Page(1)};
  fw::Label Label4{PagePanel1.Page(2)};

 private:
  fw::RadioButton mRadio2a{PagePanel1.Page(2)};
  fw::RadioButton mRadio2b{PagePanel1.Page(2)};

 public:
  fw::Label Label1{*this};

 protected:
  frmLibUpdate();

 private:
  // Start Upgrade: check, store, hide, upgrade.
  void startUpgrade();
};
