#pragma once

#include <QString>
#include <Qt>

#include <vector>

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
// A key that types no character and has no code of its own (F1 … F12, Insert,
// Pause, …). Only a window that takes all keys receives it, as this character,
// which no key types: the window can then refuse it.
constexpr int NoCharacter = 0xFFFD;
}  // namespace KeyCode

// Whether the Qt key is a modifier or lock key alone (Shift, Ctrl, Alt, AltGr,
// Meta, Super, Caps Lock, Num Lock, …), which is no key press of its own.
bool isModifierKey(int qtKey);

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
// key ("Cmd+Shift+N", "Cmd+-", "Shift+1"), or the key's name ("Delete"). Cmd is
// Ctrl here, Option is Alt, Control is the Meta key. Empty or malformed text
// has no shortcut.
struct Shortcut {
  int key = 0;  // Qt::Key of the unshifted key: Qt::Key_N, Qt::Key_1, Qt::Key_Minus
  Qt::KeyboardModifiers modifiers;
  bool valid() const { return key != 0; }
};
Shortcut parseShortcut(const QString& text);

// What a shortcut means on the user's keyboard layout. A shortcut names a key
// as the US layout labels it; a key press is matched by what that key is on
// the layout in use, the modifiers always exactly (Shift counts as pressed):
// - A letter is the key that types that letter on the user's layout (Ctrl+Z
//   is where the user's Z is, on a German keyboard too).
// - A digit is the key of the top row that carries the digit, whatever the
//   layout types with it: US and German carry the digits on the plain level,
//   French on the Shift level. So "Shift+1" is Shift with the "1" key: "!" on
//   US and German, "1" on French; "Shift+3" is "#" on US, "§" on German;
//   "Cmd+1" is Ctrl with the same key ("&" on French). A keypad digit counts
//   as its digit too.
// - "-" and "=" are the keys that type the character on the user's layout,
//   with Shift when the layout needs it for that character (German types "="
//   as Shift+0, so Ctrl+Shift+0 is "Cmd+="), and also the keys in the US
//   places right of the 0 key ("ß" on German, ")" and "=" on French; a dead
//   key there, as German "´", starts an accent and is no shortcut).
// The physical key is the X key code of the press (evdev numbering, which
// X servers and Wayland compositors share for these keys); where it is not
// known (0), the US layout's Shift symbols stand for the digits.
//
// The (key, modifiers) pairs a key press stands for as a shortcut, the most
// direct first: the key as the layout gives it, the same without the Shift
// that typed a symbol, then the key in the US place of the physical key.
struct Chord {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
};
std::vector<Chord> shortcutChords(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeKey);
// Whether a key press (Qt key, modifiers, X key code or 0) is the shortcut.
bool shortcutMatches(const Shortcut& shortcut, int qtKey, Qt::KeyboardModifiers modifiers,
                     quint32 nativeKey = 0);
// The Qt key that the digit-row key with this X key code carries on the US
// layout's plain level (Qt::Key_1 … Qt::Key_0, Qt::Key_Minus, Qt::Key_Equal),
// or 0 for every other key.
int usDigitRowKey(quint32 nativeKey);
// The text the digit-row key with this X key code types on the US layout
// ("1", or "!" with Shift; "-", "_"; "=", "+"), or empty for every other key.
QString usDigitRowText(quint32 nativeKey, bool shift);
// The shortcut as the menus show it ("Ctrl+Shift+N").
QString shortcutDisplayText(const Shortcut& shortcut);

}  // namespace fw
