#include "platform/framework/Keys.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>

namespace fw {

int keyCodeForQtKey(int qtKey, bool /*keypad*/) {
  switch (qtKey) {
    case Qt::Key_Left:
      return KeyCode::Left;
    case Qt::Key_Right:
      return KeyCode::Right;
    case Qt::Key_Up:
      return KeyCode::Up;
    case Qt::Key_Down:
      return KeyCode::Down;
    case Qt::Key_Return:
      return KeyCode::Return;
    case Qt::Key_Enter:
      return KeyCode::Enter;  // Qt names only the keypad's key so
    case Qt::Key_Escape:
      return KeyCode::Escape;
    case Qt::Key_Backspace:
      return KeyCode::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return KeyCode::Tab;
    case Qt::Key_Delete:
      return KeyCode::Delete;
    case Qt::Key_Home:
      return KeyCode::Home;
    case Qt::Key_End:
      return KeyCode::End;
    case Qt::Key_PageUp:
      return KeyCode::PageUp;
    case Qt::Key_PageDown:
      return KeyCode::PageDown;
    default:
      return 0;
  }
}

bool isModifierKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_unknown:
      return true;
    default:
      return false;
  }
}

QString keyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (modifiers.testFlag(Qt::ControlModifier)) {
    return QString();
  }
  const int code = keyCodeForQtKey(qtKey, modifiers.testFlag(Qt::KeypadModifier));
  if (code != 0) {
    return QString(QChar(code));
  }
  // Control characters that slip through without Ctrl (none on a normal
  // keyboard) are no characters either.
  if (text.size() == 1 && text.at(0).unicode() < 0x20) {
    return QString();
  }
  return text;
}

QString keyText(const QKeyEvent* event) {
  return keyText(event->key(), event->modifiers(), event->text());
}

namespace {

constexpr Qt::KeyboardModifiers kShortcutModifiers =
    Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier;

// What Shift makes of the digits and of "-" and "=" on the US layout.
int unshifted(int qtKey) {
  switch (qtKey) {
    case Qt::Key_Exclam:
      return Qt::Key_1;
    case Qt::Key_At:
      return Qt::Key_2;
    case Qt::Key_NumberSign:
      return Qt::Key_3;
    case Qt::Key_Dollar:
      return Qt::Key_4;
    case Qt::Key_Percent:
      return Qt::Key_5;
    case Qt::Key_AsciiCircum:
      return Qt::Key_6;
    case Qt::Key_Ampersand:
      return Qt::Key_7;
    case Qt::Key_Asterisk:
      return Qt::Key_8;
    case Qt::Key_ParenLeft:
      return Qt::Key_9;
    case Qt::Key_ParenRight:
      return Qt::Key_0;
    case Qt::Key_Underscore:
      return Qt::Key_Minus;
    case Qt::Key_Plus:
      return Qt::Key_Equal;
    default:
      return qtKey;
  }
}

}  // namespace

Shortcut parseShortcut(const QString& text) {
  Shortcut s;
  if (text.isEmpty()) return s;
  // The key: the Delete key by its name, else the one character after the
  // last "+" ("Cmd+-" ends in "-"; "Cmd++" would end in "+").
  static const QLatin1String kDelete("Delete");
  int key = 0;
  qsizetype keyLength = 1;
  if (text == kDelete || text.endsWith(QLatin1Char('+') + kDelete)) {
    key = Qt::Key_Delete;
    keyLength = kDelete.size();
  } else {
    const QChar c = text.back();
    if (c.isLetter() && c.unicode() < 128) {
      key = Qt::Key_A + (c.toUpper().unicode() - 'A');
    } else if (c.isDigit() && c.unicode() < 128) {
      key = Qt::Key_0 + (c.unicode() - '0');
    } else if (c.unicode() > 0x20 && c.unicode() < 128) {
      key = c.unicode();  // Qt's keys for ASCII punctuation are the characters
    } else {
      return s;
    }
  }
  const QString words = text.left(text.size() - keyLength);
  Qt::KeyboardModifiers mods;
  if (!words.isEmpty()) {
    if (!words.endsWith(QLatin1Char('+'))) return s;
    const QStringList parts = words.left(words.size() - 1).split(QLatin1Char('+'));
    for (const QString& w : parts) {
      if (w == QLatin1String("Cmd"))
        mods |= Qt::ControlModifier;
      else if (w == QLatin1String("Shift"))
        mods |= Qt::ShiftModifier;
      else if (w == QLatin1String("Option"))
        mods |= Qt::AltModifier;
      else if (w == QLatin1String("Control"))
        mods |= Qt::MetaModifier;
      else
        return s;
    }
  }
  s.key = key;
  s.modifiers = mods;
  return s;
}

namespace {

// The X key codes of the top row from "1" to "=" (evdev numbering: the key
// codes of the PC keyboard's scan codes 2 … 13, plus 8).
constexpr quint32 kFirstDigitRowKey = 10;
constexpr quint32 kLastDigitRowKey = 21;
constexpr char kUsPlain[] = "1234567890-=";
constexpr char kUsShifted[] = "!@#$%^&*()_+";

bool isAsciiSymbol(int qtKey) {
  return qtKey > 0x20 && qtKey < 0x7f && !(qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) &&
         !(qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z);
}

}  // namespace

int usDigitRowKey(quint32 nativeKey) {
  if (nativeKey < kFirstDigitRowKey || nativeKey > kLastDigitRowKey) return 0;
  // Qt's keys for the digits and ASCII symbols are their character codes.
  return kUsPlain[nativeKey - kFirstDigitRowKey];
}

QString usDigitRowText(quint32 nativeKey, bool shift) {
  if (nativeKey < kFirstDigitRowKey || nativeKey > kLastDigitRowKey) return QString();
  const char* row = shift ? kUsShifted : kUsPlain;
  return QString(QLatin1Char(row[nativeKey - kFirstDigitRowKey]));
}

std::vector<Chord> shortcutChords(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeKey) {
  const Qt::KeyboardModifiers mods = modifiers & kShortcutModifiers;
  std::vector<Chord> chords;
  const auto add = [&](int key, Qt::KeyboardModifiers m) {
    if (key == 0) return;
    for (const Chord& c : chords) {
      if (c.key == key && c.modifiers == m) return;
    }
    chords.push_back({key, m});
  };
  add(qtKey, mods);
  // A symbol that the layout types with Shift ("=" as Shift+0 on German)
  // stands for the plain shortcut of that symbol.
  if (mods.testFlag(Qt::ShiftModifier) && isAsciiSymbol(qtKey)) {
    add(qtKey, mods & ~Qt::KeyboardModifiers(Qt::ShiftModifier));
  }
  if (const int us = usDigitRowKey(nativeKey); us != 0) {
    add(us, mods);
  } else if (nativeKey == 0 && mods.testFlag(Qt::ShiftModifier)) {
    add(unshifted(qtKey), mods);  // no physical key known: the US symbols
  }
  return chords;
}

bool shortcutMatches(const Shortcut& shortcut, int qtKey, Qt::KeyboardModifiers modifiers,
                     quint32 nativeKey) {
  if (!shortcut.valid()) return false;
  for (const Chord& c : shortcutChords(qtKey, modifiers, nativeKey)) {
    if (c.key == shortcut.key && c.modifiers == shortcut.modifiers) return true;
  }
  return false;
}

QString shortcutDisplayText(const Shortcut& shortcut) {
  if (!shortcut.valid()) return QString();
  return QKeySequence(QKeyCombination(shortcut.modifiers, static_cast<Qt::Key>(shortcut.key)))
      .toString(QKeySequence::NativeText);
}

}  // namespace fw
