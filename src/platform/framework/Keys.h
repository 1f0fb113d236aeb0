#pragma once

#include <QString>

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
// modifier keys alone).
QString keyText(const QKeyEvent* event);

}  // namespace fw
