#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

#include <QString>

// The about window (the menu's "About Cantavo 2" shows it modally): the
// product name, "Version: " and the running version, the copyright line
// (whose second year is this year, taken afresh at every opening) and the
// product page's address as a link, which opens the page and leaves the
// window open. It centres itself on the main window. GUI thread only.
class frmAbout : public fw::SingleWindow<frmAbout> {
 public:
  void Event_Open() override;
  bool txtVersion1_MouseDown(int x, int y);
  void txtVersion1_MouseUp(int x, int y);
  void BevelButton1_Action();

  // The copyright line for `year`.
  static QString copyrightLine(int year);

  fw::Label StaticText1{*this};
  fw::Label txtVersion{*this};
  fw::Label StaticText2{*this};
  fw::Label txtVersion1{*this};
  fw::PushButton BevelButton1{*this};

 protected:
  frmAbout();
};
