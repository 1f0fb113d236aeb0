/*
 * Notes the focused control and its window on construction and hands both back on destruction,
 * through QPointers that turn null if a widget is deleted meanwhile.
 */
#include "platform/framework/ModalReturn.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Window.h"

#include <QApplication>

namespace fw {

ModalReturn::ModalReturn() : mFocus(QApplication::focusWidget()) {
  mWindow = mFocus ? mFocus->window() : QApplication::activeWindow();
}

ModalReturn::~ModalReturn() {
  if (!mWindow || !mWindow->isVisible()) return;
  const QWidget* modal = QApplication::activeModalWidget();
  // mWindow may itself be modal: a dialog that opened a second one still gets its focus back.
  if (modal != nullptr && modal != mWindow) return;
  mWindow->activateWindow();
  if (mFocus && mFocus->window() == mWindow && mFocus->isVisible() && mFocus->isEnabled()) {
    mFocus->setFocus(Qt::ActiveWindowFocusReason);
  }
  if (Window* window = Window::forWidget(mWindow)) {
    fw::invoke([window] { window->RefreshMenus(); });
  }
}

}  // namespace fw
