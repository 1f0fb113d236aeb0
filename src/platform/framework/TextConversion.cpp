/*
 * Turns text into numbers and numbers, variants and dates into text. Val scans the text itself to
 * find where the number ends and only then lets strtod convert that slice, while prefixed numbers
 * go to radixPrefix. The functions keep no state.
 */
#include "platform/framework/TextConversion.h"

#include <cmath>
#include <cstdlib>

namespace fw {

namespace {

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

double radixPrefix(const QString& text, qsizetype pos, int radix) {
  double value = 0;
  for (; pos < text.size(); ++pos) {
    // toInt gives 0 for a character that is no hex digit, so hexDigit below tells "g" from a real
    // "0".
    const int digit = QString(text.at(pos)).toInt(nullptr, 16);
    const QChar c = text.at(pos).toLower();
    const bool hexDigit = isDigit(c) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    if (!hexDigit || digit >= radix) {
      break;
    }
    // "&hFF" gives 15, then 15 * 16 + 15 = 255; "&b102" stops at the 2 and gives 2.
    value = value * radix + digit;
  }
  return value;
}

}  // namespace

double Val(const QString& text) {
  qsizetype pos = 0;
  while (pos < text.size() &&
         (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t'))) {
    ++pos;
  }
  if (pos + 1 < text.size() && text.at(pos) == QLatin1Char('&')) {
    const QChar kind = text.at(pos + 1).toLower();
    if (kind == QLatin1Char('h')) return radixPrefix(text, pos + 2, 16);
    if (kind == QLatin1Char('o')) return radixPrefix(text, pos + 2, 8);
    if (kind == QLatin1Char('b')) return radixPrefix(text, pos + 2, 2);
    return 0;
  }
  const qsizetype start = pos;
  if (pos < text.size() && (text.at(pos) == QLatin1Char('-') || text.at(pos) == QLatin1Char('+'))) {
    ++pos;
  }
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" and "." give
  // 0.
  qsizetype digits = 0;
  while (pos < text.size() && isDigit(text.at(pos))) {
    ++pos;
    ++digits;
  }
  if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
    ++pos;
    while (pos < text.size() && isDigit(text.at(pos))) {
      ++pos;
      ++digits;
    }
  }
  if (digits == 0) {
    return 0;
  }
  // An exponent counts only when digits follow it.
  if (pos < text.size() && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
    // Looks ahead with its own index: for "2e+" pos stays before the "e" and the result is 2.
    qsizetype e = pos + 1;
    if (e < text.size() && (text.at(e) == QLatin1Char('-') || text.at(e) == QLatin1Char('+'))) {
      ++e;
    }
    if (e < text.size() && isDigit(text.at(e))) {
      while (e < text.size() && isDigit(text.at(e))) {
        ++e;
      }
      pos = e;
    }
  }
  const QByteArray number = text.mid(start, pos - start).toLatin1();
  const double value = std::strtod(number.constData(), nullptr);
  // An overflowing number such as "1e999" becomes infinity in strtod and is returned as 0.
  return std::isfinite(value) ? value : 0;
}

QString Str(double value) {
  // Negative zero equals 0 too, so it never prints as "-0".
  if (value == 0) {
    return QStringLiteral("0");
  }
  // %g with seven significant digits drops trailing zeros and the point of
  // whole numbers; QString::asprintf is locale-independent.
  return QString::asprintf("%.7g", value);
}

QString Str(int64_t value) { return QString::number(static_cast<qlonglong>(value)); }

QString VariantText(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
      return value.toString();
  }
}

QString SQLDateTime(const QDateTime& when) {
  return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString SQLDate(const QDateTime& when) { return when.toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace fw
