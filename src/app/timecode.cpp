/*
 * Converts between seconds and colon-separated time text; the parsing side reads each field
 * through fw::Val.
 */
#include "app/timecode.h"

#include "platform/framework/TextConversion.h"

#include <QStringList>
#include <cmath>

#include "platform/framework/OutOfBoundsException.h"

namespace general {

namespace {

// The last n characters of pad + the whole-number text of v.
QString lastChars(const QString& pad, double v, int n) {
  // Padding in front and cutting from the right gives a fixed width: "0" with 7 gives "07", with
  // 42 "042" becomes "42".
  const QString s = pad + QString::number(v, 'f', 0);
  return s.right(n);
}

}  // namespace

QString getTimecode(double seconds) {
  // Floor, not truncation, keeps the fraction non-negative: -1.5 splits into -2 and 500 ms and
  // prints "-1:59:58.500", while 3661.5 prints "01:01:01.500".
  const double whole = std::floor(seconds);
  const double ms = std::floor((seconds - whole) * 1000.0);
  const double h = std::floor(whole / 3600.0);
  const double rest = whole - h * 3600.0;
  const double m = std::floor(rest / 60.0);
  const double s = rest - m * 60.0;
  return lastChars(QStringLiteral("0"), h, 2) + QLatin1Char(':') +
         lastChars(QStringLiteral("0"), m, 2) + QLatin1Char(':') +
         lastChars(QStringLiteral("0"), s, 2) + QLatin1Char('.') +
         lastChars(QStringLiteral("000"), ms, 3);
}

double leadingNumber(const QString& text) { return fw::Val(text); }

double timeToSeconds(const QString& text) {
  const QStringList fields = text.split(QLatin1Char(':'));
  if (fields.size() < 3) {
    throw fw::OutOfBoundsException();
  }
  const double hours = leadingNumber(fields[0]);
  const double minutes = leadingNumber(fields[1]);
  const double secs = leadingNumber(fields[2]);
  // "1:02:03.5" gives 120 + 3600 + 3.5 = 3723.5.
  return minutes * 60.0 + hours * 3600.0 + secs;
}

}  // namespace general
