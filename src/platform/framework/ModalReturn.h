#pragma once

#include <QPointer>
#include <QWidget>

namespace fw {

// Held while a modal window, a dialog or a sheet is up: where the keyboard
// was when it opened. Once it has closed, that window is activated again, the
// keyboard goes back to the control that had it, and that window's menus are
// refreshed for it (its Edit items, its shortcuts), so that no command is
// left dead or acting on something else. Nothing is given back while another
// modal window is still open over it, or when the window has gone.
// GUI thread only.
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

// The widget the keys of the top-level widget `window` go to: the
// application's focus widget when it lies in `window`; while no widget has
// the focus (a dialog over it has just closed and the window is not active
// again yet), the window's own focus child; else nullptr.
QWidget* keyboardWidget(const QWidget* window);

}  // namespace fw
