#pragma once

#include <cstdint>

#include "app/modReusableMethods.h"
#include "app/shutdown.h"
#include "library/menuState.h"
#include "platform/framework/Design.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ProgressBar.h"

// What the two import sheets (frmImport, frmImportOld) share: a sheet within
// the main window titled "Importing Tracks" with a heading, the name of the
// item at work, a progress bar and a timer that starts the work once, a second
// after the sheet opens (W::tmrImport_Action). While it is open the menu bar
// is off; a close from the window system is refused until the work has ended
// (finish()). GUI thread only.
namespace importSheetDesign {
struct Design {
  fw::design::Label Label2;
  fw::design::Label Label1;
  fw::design::ProgressBar ProgressBar1;
  fw::design::Timer tmrImport;
};
inline constexpr int kWidth = 378;
inline constexpr Design kDesign{
    .Label2 = {.place = {"Label2", "", {20, 10, 338, 21}, fw::design::kLockLT, true, 1},
               .text = "Importing track:"},
    .Label1 = {.place = {"Label1", "", {20, 36, 338, 19}, fw::design::kLockLT, true, 0}},
    .ProgressBar1 =
        {.place = {"ProgressBar1", "", {20, 65, 338, 22}, fw::design::kLockLT, true, 3}},
    .tmrImport = {"tmrImport", 1000},
};
}  // namespace importSheetDesign

template <class W>
class ImportSheet : public fw::SingleWindow<W> {
 public:
  // 1 once the work has been asked to stop (only the track import's Cancel).
  int64_t intCancelled = 0;

  fw::Label Label2{*this};
  fw::Label Label1{*this};
  fw::ProgressBar ProgressBar1{*this};
  fw::Timer tmrImport;

  void Event_Open() override {
    modReusableMethods::debug(QStringLiteral("Importer opened"));
    intCancelled = 0;
    general::disableMenus();
    tmrImport.setRunMode(fw::Timer::RunModes::Single);
  }
  // The sheet has no close button; a close from the window system (Alt+F4)
  // must not leave the work running behind a closed sheet.
  bool Event_CancelClose() override { return !mFinished; }
  void Event_Close() override { general::enableMenus(); }

 protected:
  explicit ImportSheet(int height) {
    using importSheetDesign::kDesign;
    this->setFrame(fw::Window::Frame::Sheet);
    this->setTitle(QStringLiteral("Importing Tracks"));
    this->setBounds(this->Left(), this->Top(), importSheetDesign::kWidth, height);
    this->setMinWidth(64);
    this->setMinHeight(64);
    this->setMaxSize(32000, 32000);
    this->setResizeable(false);
    fw::design::apply(Label2, kDesign.Label2);
    fw::design::apply(Label1, kDesign.Label1);
    fw::design::apply(ProgressBar1, kDesign.ProgressBar1);
    fw::design::apply(tmrImport, kDesign.tmrImport);
    tmrImport.Action = [this] { static_cast<W*>(this)->tmrImport_Action(); };
  }

  // The work has ended: the menu bar on, the sheet closed. Throws nothing.
  void finish() noexcept {
    general::enableMenus();
    mFinished = true;
    try {
      this->Close();
    } catch (...) {
    }
  }

  // A message at the end of the work: in a box, or only in the log while the
  // program is ending (nobody is there to answer a box).
  static void tell(const QString& message) {
    if (shutdownRequested()) {
      modReusableMethods::debug(message);
    } else {
      fw::MessageBox(message);
    }
  }

 private:
  bool mFinished = false;
};
