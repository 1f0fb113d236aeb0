#pragma once

#include <cstdint>

#include "platform/framework/Design.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ProgressBar.h"

// The version-1 import sheet: shown modally within the main window while the
// version-1 playlist in general::fileImportOldPlaylist is converted into the
// working package (oldPlaylist) and opened.
//
//   instance() ──> Event_Open: menu bar off, tmrImport started (1000 ms, once)
//   +1000 ms ────> tmrImport_Action: error list emptied, runImport: the file
//                  read and checked, each track's name in Label1 and 14 more
//                  on ProgressBar1 per record, the new package swapped in and
//                  opened
//   end ─────────> updateMain: the tracks left out named, menu bar on, sheet
//                  closed; a file that is refused gets its own message
//
// The sheet has no button and refuses a close from the window system until
// the conversion has ended. GUI thread only; the whole conversion runs inside
// the timer's action. instance() makes and opens a new sheet with its design
// values when none is open; a closed sheet is forgotten.
namespace frmImportOldDesign {
struct Design {
  fw::design::Label Label2;
  fw::design::Label Label1;
  fw::design::ProgressBar ProgressBar1;
  fw::design::Timer tmrImport;
};
inline constexpr fw::design::Rect kBounds{0, 0, 378, 107};
inline constexpr Design kDesign{
    .Label2 = {.place = {"Label2", "", {20, 10, 338, 21}, fw::design::kLockLT, true, 1},
               .text = "Importing track:"},
    .Label1 = {.place = {"Label1", "", {20, 36, 338, 19}, fw::design::kLockLT, true, 0}},
    .ProgressBar1 =
        {.place = {"ProgressBar1", "", {20, 65, 338, 22}, fw::design::kLockLT, true, 3}},
    .tmrImport = {"tmrImport", 1000},
};
}  // namespace frmImportOldDesign

class frmImportOld : public fw::SingleWindow<frmImportOld> {
 public:
  // Set to 0 at creation and opening; nothing cancels a conversion.
  int64_t intCancelled = 0;

  fw::Label Label2{*this};
  fw::Label Label1{*this};
  fw::ProgressBar ProgressBar1{*this};
  fw::Timer tmrImport;

  void tmrImport_Action();
  void Event_Open() override;
  bool Event_CancelClose() override;
  void Event_Close() override;
  void runImport(const fw::FolderItem& file);
  void updateMain();

 protected:
  frmImportOld();

 private:
  void finish() noexcept;
  bool mFinished = false;
};
