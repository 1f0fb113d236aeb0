#include "controls/numberText.h"

#include "controls/handleTravel.h"

namespace numberText {

Integer read(const QString& text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  double number = 0.0;
  bool any = false;
  while (i < n && text[i] >= u'0' && text[i] <= u'9') {
    number = number * 10.0 + (text[i].unicode() - u'0');
    any = true;
    ++i;
  }
  if (i < n && text[i] == u'.') {
    // The fraction only decides nothing after truncation, but "-.5" still needs a
    // digit to count as a number at all.
    ++i;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
      any = true;
      ++i;
    }
  }
  if (!any) {
    return 0;
  }
  return handleTravel::trunc(negative ? -number : number);
}

Integer clamp(Integer n, Integer minValue, Integer maxValue) {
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
      return (code >= '0' && code <= '9') ? KeyRule::PassOn : KeyRule::Swallow;
  }
}

}  // namespace numberText
