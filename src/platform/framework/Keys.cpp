#include "platform/framework/Keys.h"

#include <QKeyEvent>

namespace fw {

int keyCodeForQtKey(int qtKey, bool /*keypad*/) {
  switch (qtKey) {
    case Qt::Key_Left: return KeyCode::Left;
    case Qt::Key_Right: return KeyCode::Right;
    case Qt::Key_Up: return KeyCode::Up;
    case Qt::Key_Down: return KeyCode::Down;
    case Qt::Key_Return: return KeyCode::Return;
    case Qt::Key_Enter: return KeyCode::Enter;  // Qt names only the keypad's key so
    case Qt::Key_Escape: return KeyCode::Escape;
    case Qt::Key_Backspace: return KeyCode::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return KeyCode::Tab;
    case Qt::Key_Delete: return KeyCode::Delete;
    case Qt::Key_Home: return KeyCode::Home;
    case Qt::Key_End: return KeyCode::End;
    case Qt::Key_PageUp: return KeyCode::PageUp;
    case Qt::Key_PageDown: return KeyCode::PageDown;
    default: return 0;
  }
}

QString keyText(const QKeyEvent* event) {
  const int code = keyCodeForQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
  if (code != 0) {
    return QString(QChar(code));
  }
  return event->text();
}

}  // namespace fw
