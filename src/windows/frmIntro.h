#pragma once

#include "controls/retinaImage.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/CheckBox.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PushButton.h"

// The welcome window, the application's default window. Opened while
// general::boolManualShow is False (as at start-up) it closes itself at once,
// and its closing shows the main window: that is how the main window comes up
// (openAtStart). Opened on
// request (the Help command sets general::boolManualShow first) it stays:
// the application icon and name, what is new in versions 1.3 and 1.2 with an
// icon beside each feature, the check box "Always show this window when
// Cantavo 2 starts" (stored at once under the preference "Intro") and Close.
// Every close, also by the close box, shows the main window again.
//
// Its pictures are loaded only when it stays open. GUI thread only.
class frmIntro : public fw::SingleWindow<frmIntro> {
 public:
  // The start-up's default window: opened as instance() opens it, except
  // that a window which would close itself at once (general::boolManualShow
  // False, as at every start) is not built: only what its opening and
  // closing do happens, which shows the main window. Its controls, their
  // fonts and its native window would otherwise be made and thrown away
  // before the main window can come up.
  static void openAtStart();

  void Event_Open() override;
  void Event_Close() override;
  void chkShow_Action();
  void butClose_Action();

  // The controls, in creation (and tab) order.
  fw::CheckBox chkShow{*this};
  fw::PushButton butClose{*this};
  retinaImage retinaImage1{*this};
  fw::Label Label1{*this};
  fw::Label Label2{*this};
  fw::Label Label3{*this};
  fw::Label Label4{*this};
  fw::Label Label5{*this};
  fw::Label Label6{*this};
  fw::Label Label7{*this};
  fw::Label Label8{*this};
  fw::Label Label9{*this};
  fw::Label Label10{*this};
  fw::Label Label11{*this};
  fw::Label Label12{*this};
  fw::Label Label13{*this};
  fw::Label Label14{*this};
  fw::Label Label15{*this};
  retinaImage retinaImage2{*this};
  retinaImage retinaImage3{*this};
  retinaImage retinaImage4{*this};
  retinaImage retinaImage5{*this};
  retinaImage retinaImage6{*this};
  retinaImage retinaImage7{*this};
  fw::Label Label17{*this};
  fw::Label Label16{*this};
  retinaImage retinaImage8{*this};
  fw::Label Label18{*this};
  fw::Label Label19{*this};

 protected:
  frmIntro();

 private:
  // The pictures of the eight picture controls, and the labels' design
  // colours for the current appearance.
  void dressForShowing();
  // What every close does: the main window is shown.
  static void handOverToMainWindow();
};
