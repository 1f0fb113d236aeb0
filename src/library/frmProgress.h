#pragma once

#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/ProgressBar.h"

#include "platform/framework/BusyCommand.h"

#include <QElapsedTimer>

#include <optional>

// The one progress sheet: a window-modal sheet over the main window with a
// one-line message and a bar. Long playlist operations run on the GUI thread
// in their caller; the sheet only shows what they put into it. While it is
// open the menu bar is off.
//
// GUI thread only.
//
// Made (with a fresh bar at 0 of 0) and opened by instance(): the opening
// shows general::strProgressMessage and switches the menu bar off; Close
// switches it on, sets general::intQuietSave false and forgets the sheet.
class frmProgress : public fw::SingleWindow<frmProgress> {
 public:
  // Shows the sheet within parent (the main window) once the work has held
  // the program for kShowAfterMs: work that ends sooner (most playlists
  // open and save in a few milliseconds) ends before the sheet would have
  // been seen, and no window comes and goes. The sheet is open from the
  // start (its message set, the menu bar off) and the work yields to the
  // event loop only once it is on screen, so the main window never takes
  // input meanwhile.
  void ShowWithin(fw::Window& parent);
  static constexpr qint64 kShowAfterMs = 100;
  // Whether the sheet is still waiting to be put on screen.
  bool showPending() const { return mPendingParent != nullptr; }
  // Hides the sheet, and keeps a pending one from being shown.
  void hideSheet();

  fw::Label* Label2() { return &mLabel2; }
  // The bar, brought up to the last step first.
  fw::ProgressBar* ProgressBar1() {
    showValue();
    return &mProgressBar1;
  }

  // Sets the bar's maximum and redraws it at once.
  void setMaximum(int maximum);
  // Records the value for the item about to be worked on; at most once per
  // frame (16 ms) puts it on the bar and, once the sheet is on screen, gives
  // the event loop and the cooperative threads a turn: thousands of items
  // cost thousands of cheap stores and a clock read, not thousands of
  // repaints.
  void step(int value);
  // The bar as the callers set it (a maximum of 0 shows an empty bar).
  int barMaximum() const { return mMaximum; }
  int barValue() const { return mValue; }

  void Event_Open() override;
  void Event_Close() override;

 protected:
  frmProgress();

 private:
  void showValue();
  // Puts a pending sheet on screen once kShowAfterMs have passed since
  // ShowWithin; whether it is on screen.
  bool showWhenDue();

  fw::Label mLabel2{*this};
  fw::ProgressBar mProgressBar1{*this};
  QElapsedTimer mSinceYield;
  QElapsedTimer mSinceOpen;
  fw::Window* mPendingParent = nullptr;
  int mMaximum = 0;
  int mValue = 0;
};

// Shows the sheet with a message for the life of a scope and closes it on
// every way out, exceptions included, so that a failure never leaves the menu
// bar switched off. Does nothing when quiet is true, or once the event loop is gone
// (fw::eventLoopGone). While it shows one, the work is a busy command
// (fw::BusyCommand): from its first moment, before the sheet is on the screen, the
// main window takes no input and a quit waits for it.
class ProgressSheetGuard {
 public:
  ProgressSheetGuard(const QString& message, bool quiet = false);
  ~ProgressSheetGuard();
  ProgressSheetGuard(const ProgressSheetGuard&) = delete;
  ProgressSheetGuard& operator=(const ProgressSheetGuard&) = delete;

  // Closes now (before a message box that must come after the sheet).
  void close();
  // Hides the sheet and leaves it open (menu bar off) past this scope.
  void hideAndKeep();
  bool active() const { return mActive; }
  void setMaximum(int maximum);
  void step(int value);

 private:
  bool mActive = false;
  std::optional<fw::BusyCommand> mCommand;
};
