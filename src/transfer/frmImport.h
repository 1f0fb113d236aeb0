#pragma once

#include <cstdint>

#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ProgressBar.h"
#include "platform/framework/widgets/PushButton.h"

// The track import sheet: shown modally within the main window while the files
// queued in general::arrayImport are added to the open playlist.
//
//   instance() ──> Event_Open: menu bar off, tmrImport started (1000 ms, once)
//   +1000 ms ────> tmrImport_Action: bar maximum = last queue index, error list
//                  emptied, runImport: each file added in turn (audioImport),
//                  Label1 and ProgressBar1 redrawn after each added file, one
//                  turn of the event loop after every file (Cancel, repaints)
//   end/cancel ──> queue emptied, updateMain: track list rebuilt, playlist
//                  dirty, the refused files named, menu bar on, sheet closed
//
// Every way out of the import, an unexpected failure included, empties the
// queue, rebuilds the list, switches the menu bar on and closes the sheet. A
// close asked by the window system is refused until the import has ended; a
// shutdown request stops the import after the current file.
//
// GUI thread only; the whole import runs inside the timer's action.
class frmImport : public fw::Window {
 public:
  // The open sheet, or a new one (built with its design values and opened).
  static frmImport& instance();
  // The open sheet without making one.
  static frmImport* existing();

  // 1 once Cancel has been pressed.
  int64_t intCancelled = 0;

  fw::Label Label2{*this};
  fw::Label Label1{*this};
  fw::ProgressBar ProgressBar1{*this};
  fw::PushButton PushButton1{*this};
  fw::Timer tmrImport;

  void PushButton1_Action();
  void tmrImport_Action();
  void Event_Open() override;
  bool Event_CancelClose() override;
  void Event_Close() override;
  void runImport();
  void updateMain();

 private:
  frmImport();
  // What updateMain does, after a failure: nothing may escape from here.
  void endAfterFailure() noexcept;
  // The import has ended: the sheet may close.
  bool mFinished = false;
};
