#pragma once
// The main window's keyboard shortcuts: the twenty-six key properties of `general` in the
// order the key handler compares them, first match wins, with their preference tags,
// defaults and commands. Eighteen are offered for change (the preferences' capture dialog
// works from the same rows); the other eight belong to commands the keyboard does not
// offer, and a key equal to one of them is taken and does nothing. A key that no row holds
// may still be a digit "1" … "5", which plays loop 1 … 5.
//
// GUI thread only.
#include <QString>

#include <cstdint>
#include <span>

namespace shortcuts {

enum class Command {
  Play,
  Previous,
  Next,
  JumpBack,
  JumpForward,
  SemiPlus,
  SemiMinus,
  CentPlus,
  CentMinus,
  TempoPlus,
  TempoMinus,
  PlayStart,
  Nothing,  // taken, no action
  NudgeBack,
  NudgeForward,
  Repeat,
  Shuffle,
  ZoomIn,
  ZoomOut,
  PlayLoop,  // a digit key; Match::loop tells which
};

struct Row {
  const char* tag;      // the property's name and its preference tag
  int64_t* code;        // the property in `general`
  int64_t defaultCode;  // the code a fresh preference store starts with
  bool offered;         // offered for change in the preferences
  Command command;
};

// The twenty-six rows in comparison order.
std::span<const Row> rows();

// The code of a key as the framework delivers its text: the character code of the first
// character, upper-cased ("r" and "R" give 82, "ß" stays 223); 0 for an empty text. The
// keypad's Enter (the framework's 3) gives 10, the code named "Enter".
inline constexpr int64_t kKeypadEnter = 3;
inline constexpr int64_t kEnter = 10;
int64_t keyCode(const QString& key);

struct Match {
  bool taken = false;  // false: no row and no digit: the key is left to the framework
  Command command = Command::Nothing;
  int loop = -1;  // 0 … 4 for PlayLoop
};

// The first row whose code equals the key's (a code of 0 never matches), else a digit.
Match match(const QString& key);

}  // namespace shortcuts
