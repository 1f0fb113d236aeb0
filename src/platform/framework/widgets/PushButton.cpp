/*
 * Wraps a QPushButton whose clicked signal runs Action, whether the press comes from the mouse,
 * from Push or from a key. While a button has the default or cancel role, it is an event filter on
 * the whole application and picks out the plain Return or Escape presses of its own window. Both
 * roles share that one filter, so it goes only when neither is left.
 */
#include "platform/framework/widgets/PushButton.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace fw {

// Return and Escape reach the window's default and cancel buttons wherever
// the focus is: the window forwards them here through the key filter.
class PushButton::Button : public QPushButton {
 public:
  explicit Button(PushButton* owner) : mOwner(owner) {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
      if (mOwner->Action) fw::invoke([&] { mOwner->Action(); });
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !isVisible() || !isEnabled()) return false;
    const auto* target = qobject_cast<QWidget*>(watched);
    // The filter sees the events of the whole application; other windows' keys and objects that
    // are not widgets pass through.
    if (target == nullptr || target->window() != window()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier and still counts; Ctrl+Return or Shift+Escape
    // goes on to the focused control.
    if (key->modifiers() & ~(Qt::KeypadModifier)) return false;
    const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if ((mOwner->mDefault && isReturn) || (mOwner->mCancel && key->key() == Qt::Key_Escape)) {
      click();
      // True ends the delivery, so the focused control never gets the key.
      return true;
    }
    return false;
  }

 private:
  PushButton* mOwner;
  friend class PushButton;
};

PushButton::PushButton(fw::Window& host) : Control(host, new Button(this)) {}
PushButton::PushButton(Control& host) : Control(host, new Button(this)) {}

QString PushButton::Caption() const {
  return widget() ? static_cast<QPushButton*>(widget())->text() : QString();
}
void PushButton::setCaption(const QString& caption) {
  if (widget()) static_cast<QPushButton*>(widget())->setText(caption);
}

namespace {
// The key filter sees the keys of the button's window before its controls do.
void watchWindow(QWidget* button, bool watch) {
  if (!button) return;
  if (watch) {
    // Installing the same filter again moves it to the front instead of adding a second one, so
    // setting both roles still gives one click per key.
    qApp->installEventFilter(button);
  } else {
    qApp->removeEventFilter(button);
  }
}
}  // namespace

void PushButton::setDefault(bool isDefault) {
  mDefault = isDefault;
  if (widget()) {
    static_cast<QPushButton*>(widget())->setDefault(isDefault);
    // With both roles set, clearing the default role keeps the filter, since mCancel still needs
    // it.
    watchWindow(widget(), mDefault || mCancel);
  }
}

void PushButton::setCancel(bool isCancel) {
  mCancel = isCancel;
  watchWindow(widget(), mDefault || mCancel);
}

void PushButton::setButtonStyle(int style) {
  mStyle = style;
  if (widget()) {
    QFont f = widget()->font();
    f.setPixelSize(style == 3 ? 11 : 13);
    widget()->setFont(f);
  }
}

void PushButton::Push() {
  // click() does nothing on a disabled button, so Action does not run then.
  if (widget()) static_cast<QPushButton*>(widget())->click();
}

}  // namespace fw
