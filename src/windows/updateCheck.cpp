#include "windows/updateCheck.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace updateCheck {

namespace {

// A version part without its leading zeros ("007" -> "7", "0" -> "0").
QString digitsOf(const QString& part) {
  qsizetype i = 0;
  while (i + 1 < part.size() && part.at(i) == QLatin1Char('0')) ++i;
  return part.mid(i);
}

// Compares two whole numbers written in digits, of any length.
int compareNumbers(const QString& a, const QString& b) {
  const QString x = digitsOf(a);
  const QString y = digitsOf(b);
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return x.compare(y);
}

}  // namespace

std::optional<QString> parseVersion(const QByteArray& body) {
  static const QRegularExpression kVersion(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,7}$"));
  const QString text = QString::fromLatin1(body.trimmed());
  if (!kVersion.match(text).hasMatch()) return std::nullopt;
  return text;
}

int compareVersions(const QString& a, const QString& b) {
  const QStringList x = a.split(QLatin1Char('.'));
  const QStringList y = b.split(QLatin1Char('.'));
  const qsizetype n = std::max(x.size(), y.size());
  for (qsizetype i = 0; i < n; ++i) {
    const QString p = i < x.size() ? x.at(i) : QStringLiteral("0");
    const QString q = i < y.size() ? y.at(i) : QStringLiteral("0");
    const int c = compareNumbers(p, q);
    if (c != 0) return c < 0 ? -1 : 1;
  }
  return 0;
}

Result judge(const fw::HTTPSocket::Response& response, const QString& runningVersion) {
  const std::optional<QString> offered = response.ok() ? parseVersion(response.body) : std::nullopt;
  if (!offered) return {Outcome::Failed, QString::fromLatin1(kFailed)};
  if (compareVersions(*offered, runningVersion) > 0) {
    return {Outcome::UpdateAvailable, QString::fromLatin1(kUpdateAvailable) + *offered};
  }
  return {Outcome::UpToDate, QString::fromLatin1(kUpToDate)};
}

}  // namespace updateCheck
