#include "windows/updateCheck.h"

namespace updateCheck {

double parseVersion(const QString& text) {
  // The longest run of digits with at most one decimal point at the start,
  // after any blanks, with an optional sign: "2.1\n" -> 2.1, "2.0.1" -> 2.0,
  // "10 beta" -> 10, "<html>" -> 0.
  qsizetype i = 0;
  while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t'))) {
    ++i;
  }
  const qsizetype start = i;
  if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      digits = true;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  bool ok = false;
  const double number = text.mid(start, i - start).toDouble(&ok);
  return ok ? number : 0;
}

Result judge(const fw::HTTPSocket::Response& response, const QString& runningVersion) {
  if (!response.ok() || response.body.isEmpty())
    return {Outcome::Failed, QString::fromLatin1(kFailed)};
  const QString body = QString::fromUtf8(response.body);
  if (parseVersion(body) > parseVersion(runningVersion)) {
    return {Outcome::UpdateAvailable, QString::fromLatin1(kUpdateAvailable) + body};
  }
  return {Outcome::UpToDate, QString::fromLatin1(kUpToDate)};
}

}  // namespace updateCheck
