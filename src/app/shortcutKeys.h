#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

// Shortcut key names and the duplicate check over the configurable keys.
// GUI thread only.
namespace general {

// The name shown for every character code 0..255; an empty name marks a
// code that cannot be a shortcut.
std::array<QString, 256> keyNameTable();

// Fills general::arrayKeys from keyNameTable().
void setupKeys();

enum class KeyCheckResult { Ok, Duplicates, Undefined };

// Blanks every code that occurs again at a later position (0 never counts),
// so the last of a group keeps its code. Reports Duplicates when it blanked
// one, else Undefined when a code is 0, else Ok.
KeyCheckResult blankDuplicateKeys(std::array<qint64, 18>& codes);

// Runs the check over the 18 checked key properties, writes them back and
// shows the warning that applies.
void checkDupeKeys();

}  // namespace general
