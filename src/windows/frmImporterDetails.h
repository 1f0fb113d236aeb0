#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

// The store edition's notice in place of importing a version-1 playlist: the
// explanation, the importer page's address as a link (the notice stays open)
// and OK. Only the old-playlist import command opens it (modally, in place of
// the import), and only while general::boolAppStore is set, which this program
// never does. It centres
// itself on the main window and leaves the main window's palette alone.
// GUI thread only.
class frmImporterDetails : public fw::SingleWindow<frmImporterDetails> {
 public:
  void Event_Open() override;
  bool txtVersion1_MouseDown(int x, int y);
  void txtVersion1_MouseUp(int x, int y);
  void BevelButton1_Action();

  fw::Label Label1{*this};
  fw::Label txtVersion1{*this};
  fw::PushButton BevelButton1{*this};

 protected:
  frmImporterDetails();
};
