#pragma once
// The number in the value selector's text field: how typed text reads as an integer,
// how a committed number is written back, and which keys the field lets through.
// Plain functions, no state, any thread.
#include <QString>

#include <cstdint>

namespace numberText {

using Integer = std::int64_t;

// The leading number of the text (the framework's reading, fw::Val), truncated towards
// zero; whatever follows is ignored ("50%" reads 50, "+3" reads 3). Text that does not
// begin with a number ("", "-", "abc") reads 0.
Integer read(const QString& text);

// n clamped to maxValue first and then to minValue, so minValue wins when the bounds
// are crossed.
Integer clamp(Integer n, Integer minValue, Integer maxValue);

// "50%" (a negative number keeps its "-": "-5%") when percentage is set; otherwise
// "+3", "-3" and "0".
QString format(Integer n, bool percentage);

// What a key in the text field does, by its framework character code.
enum class KeyRule {
  Return,    // commit, focus to the track list, enterPressed; consumed
  StepUp,    // addOne; consumed
  StepDown,  // minusOne; consumed
  Escape,    // commit, focus away to the track list; consumed
  PassOn,    // digits, "-", Backspace, Left, Right, Tab reach the field as usual
  Swallow,   // everything else is consumed without effect
};
KeyRule keyRule(int code);

}  // namespace numberText
