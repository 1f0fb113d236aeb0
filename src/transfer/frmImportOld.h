#pragma once

#include "platform/framework/FolderItem.h"
#include "transfer/importSheet.h"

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
inline constexpr int kHeight = 107;
}

class frmImportOld : public ImportSheet<frmImportOld> {
 public:
  void tmrImport_Action();
  void runImport(const fw::FolderItem& file);
  void updateMain();

 protected:
  frmImportOld();
};
