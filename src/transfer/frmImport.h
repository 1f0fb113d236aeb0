#pragma once

#include <QString>

#include <memory>

#include "platform/framework/Design.h"
#include "platform/framework/widgets/PushButton.h"
#include "transfer/importSheet.h"

namespace importJournal {
class Journal;
}

// The track import sheet: shown modally within the main window while the files
// queued in general::arrayImport are added to the open playlist.
//
//   instance() ──> Event_Open: menu bar off, tmrImport started (1000 ms, once)
//   +1000 ms ────> tmrImport_Action: bar maximum = last queue index, error list
//                  emptied, runImport: each file added in turn (audioImport),
//                  Label1 and ProgressBar1 redrawn after each added file, one
//                  turn of the event loop after every file (Cancel, repaints)
//   end/cancel ──> queue emptied, updateMain: track list rebuilt, playlist
//                  saved (the package's import journal removed once it is),
//                  the refused files named, menu bar on, sheet closed
//
// Every way out of the import, an unexpected failure included, empties the
// queue, rebuilds the list, switches the menu bar on and closes the sheet. A
// close asked by the window system is refused until the import has ended; a
// shutdown request stops the import after the current file. Each added track
// marks the playlist dirty, and when the display goes (the import never comes
// back from its turn) the tracks added so far are listed for the close's save.
//
// GUI thread only; the whole import runs inside the timer's action.
// instance() makes and opens a new sheet with its design values when none is
// open; a closed sheet is forgotten.
namespace frmImportDesign {
// The sheet's own parts; the rest is importSheetDesign's.
inline constexpr fw::design::Rect kBounds{0, 0, importSheetDesign::kWidth, 131};
struct Design {
  fw::design::PushButton PushButton1;
};
// Cancel is neither the default nor the cancel button: Return and Escape do not press it.
inline constexpr Design kDesign{
    .PushButton1 = {.place = {"PushButton1", "", {282, 93, 77, 26}, fw::design::kLockLT, true, 2},
                    .caption = "Cancel"},
};
}  // namespace frmImportDesign

class frmImport : public ImportSheet<frmImport> {
 public:
  fw::PushButton PushButton1{*this};

  void PushButton1_Action();
  void tmrImport_Action();
  void runImport();
  void updateMain();
  ~frmImport() override;

 protected:
  frmImport();

 private:
  // What updateMain does, after a failure: nothing may escape from here.
  void endAfterFailure() noexcept;
  // Saves the playlist with the imported tracks; the journal goes once saved.
  void saveImported();
  // The copies of the running import, named before each is written.
  std::unique_ptr<importJournal::Journal> mJournal;
  // The refused files whose names cannot be read, one a line: told apart
  // from those that are no audio.
  QString mUnreadableNames;
  // The files not added for want of space on the disk, each ended by a line end.
  QString mNoSpaceNames;
};
