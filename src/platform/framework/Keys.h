#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;

namespace fw {

// The framework's character codes for keys that have no printable text.
// Handlers (Canvas::KeyDown, shortcut tables) see these, never Qt::Key values.
namespace KeyCode {
constexpr int Home = 1;
constexpr int Enter = 3;  // the keypad's Enter, not Return
constexpr int End = 4;
constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int PageUp = 11;
constexpr int PageDown = 12;
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Left = 28;
constexpr int Right = 29;
constexpr int Up = 30;
constexpr int Down = 31;
constexpr int Delete = 127;
}  // namespace KeyCode

// The one table from Qt keys to the framework's codes: 0 when the key has no
// code of its own (then its text counts). Qt::Key_Enter is the keypad's Enter
// (3), Qt::Key_Return the main Return (13); `keypad` is the event's keypad flag.
int keyCodeForQtKey(int qtKey, bool keypad);

// The key as handlers receive it: a one-character text holding the framework
// code for the keys of the table, else the key's own text (may be empty, for
// modifier keys alone). A key pressed with Ctrl held is a command (a menu
// shortcut), never a character: X sends Ctrl+M as "\r" and Ctrl+] as code 29,
// so such keys give the empty text and reach no KeyDown.
QString keyText(const QKeyEvent* event);
QString keyText(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// A menu item's shortcut text: modifier words each followed by "+", then one
// key ("Cmd+Shift+N", "Cmd+-", "Shift+1"). Cmd is Ctrl here, Option is Alt,
// Control is the Meta key. Empty or malformed text has no shortcut.
struct Shortcut {
  int key = 0;  // Qt::Key of the unshifted key: Qt::Key_N, Qt::Key_1, Qt::Key_Minus
  Qt::KeyboardModifiers modifiers;
  bool valid() const { return key != 0; }
};
Shortcut parseShortcut(const QString& text);
// Whether a key press (Qt key and modifiers) is the shortcut. Shift with a
// digit or with "-"/"=" matches the US layout's shifted symbols too.
bool shortcutMatches(const Shortcut& shortcut, int qtKey, Qt::KeyboardModifiers modifiers);
// The shortcut as the menus show it ("Ctrl+Shift+N").
QString shortcutDisplayText(const Shortcut& shortcut);

}  // namespace fw
