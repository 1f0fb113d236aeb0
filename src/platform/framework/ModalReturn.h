#pragma once

#include <QPointer>
#include <QWidget>

namespace fw {

// Held while a modal window, a dialog or a sheet is up: where the keyboard
// was when it opened. Its destructor gives it back: that window is activated
// again, the keyboard goes back to the control that had it, and a refresh of
// that window's menus (its Edit items, its shortcuts) is run through fw::invoke,
// so that no command is left dead or acting on something else. The destructor
// does this on every way out of the modal, also while an exception thrown in it
// unwinds the stack (the menus must come back after a failure too); it throws
// nothing. Nothing is given back while another modal window is still open over
// it, or when the window has gone. GUI thread only.
class ModalReturn {
 public:
  ModalReturn();
  ~ModalReturn();
  ModalReturn(const ModalReturn&) = delete;
  ModalReturn& operator=(const ModalReturn&) = delete;

 private:
  QPointer<QWidget> mFocus;
  QPointer<QWidget> mWindow;
};

}  // namespace fw
