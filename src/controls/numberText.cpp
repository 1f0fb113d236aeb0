/*
 * Reads and clamps the field's number, writes it back as text and sorts key codes into actions.
 */
#include "controls/numberText.h"

#include "controls/handleTravel.h"
#include "platform/framework/TextConversion.h"

namespace numberText {

Integer read(const QString& text) { return handleTravel::trunc(fw::Val(text)); }

Integer clamp(Integer n, Integer minValue, Integer maxValue) {
  // With n = 5, minValue = 10 and maxValue = 3, this step gives 3 and the next gives 10.
  if (n > maxValue) {
    n = maxValue;
  }
  if (n < minValue) {
    n = minValue;
  }
  return n;
}

QString format(Integer n, bool percentage) {
  if (percentage) {
    return QString::number(n) + u'%';
  }
  // Zero fails this test and stays unsigned.
  if (n > 0) {
    return u'+' + QString::number(n);
  }
  return QString::number(n);
}

KeyRule keyRule(int code) {
  switch (code) {
    case 13:
      return KeyRule::Return;
    case 30:
      return KeyRule::StepUp;
    case 31:
      return KeyRule::StepDown;
    case 27:
      return KeyRule::Escape;
    case 8:   // Backspace
    case 9:   // Tab
    case 28:  // Left
    case 29:  // Right
    case 45:  // "-"
      return KeyRule::PassOn;
    default:
      // Digits are codes 48 to 57, so a decimal point (46) is swallowed although "-" (45) passes.
      return (code >= '0' && code <= '9') ? KeyRule::PassOn : KeyRule::Swallow;
  }
}

}  // namespace numberText
