#include "library/playlistKeys.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/framework/TextConversion.h"

namespace playlistKeys {

bool isPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
    return false;
  }
  for (const QChar c : name) {
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) {
      return false;
    }
  }
  return true;
}

QStringList splitLines(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t.split(QLatin1Char('\n'));
}

}  // namespace playlistKeys

namespace general {

QString getRandomKey() {
  // The local date and time as YYYYMMDDhhmmss (formatted by hand: a locale's
  // date formatting costs more than the rest of adding a track).
  // The clock the rest of the program reads (QDateTime's): time() reads a coarser copy
  // that can still show the second before for a few milliseconds after it has passed.
  timespec clock{};
  clock_gettime(CLOCK_REALTIME, &clock);
  const std::time_t now = clock.tv_sec;
  std::tm local{};
  localtime_r(&now, &local);
  char digits[80];  // room for any int the fields may hold: no truncation
  // The program's one generator, seeded from the system's entropy once, so that calls
  // within one second still differ. (A generator made and seeded for every call cost some
  // 6 microseconds a key: 6 ms of a 1,000-track paste with the window held.)
  const quint32 n = QRandomGenerator::global()->bounded(100000u);
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d%u", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<unsigned>(n));
  return QString::fromLatin1(digits);
}

bool isTrackKey(QStringView key) {
  if (key == QLatin1String("id") || key == QLatin1String("name") ||
      key == QLatin1String("columns") || key == QLatin1String("path")) {
    return false;
  }
  // A field key's full stop is near its end: looked for from there.
  for (qsizetype i = key.size() - 1; i >= 0; --i) {
    if (key[i] == u'.') {
      return false;
    }
  }
  return true;
}

namespace {

// One old single value spread over five bands: the three full bands lie at
// the edge of the spectrum, first for bass and last for treble.
QString convertSingle(const QString& value, bool bass) {
  if (value.count(QLatin1Char(',')) == 4) {
    return value;  // five items: kept as they are
  }
  const QStringList items = value.split(QLatin1Char(','));
  if (items.size() == 5) {
    return value;
  }
  if (items.size() != 1) {
    return QStringLiteral("0,0,0,0,0");
  }
  // The item's leading number; 0 when it has none.
  const double v = fw::Val(items.first());
  // Clamp far outside any real setting before truncating, so a hostile value
  // cannot overflow the integer conversion.
  const double scaled = std::clamp(24.0 * v, -1e9, 1e9);
  const long long t = static_cast<long long>(std::trunc(scaled));
  const long long d = static_cast<long long>(std::trunc((static_cast<double>(t) - 1200.0) / 3.0));
  const long long b4 = t - d;
  const long long b5 = b4 - d;
  QList<long long> bands;
  if (bass) {
    bands = {t, t, t, b4, b5};
  } else {
    bands = {b5, b4, t, t, t};
  }
  QStringList out;
  for (long long b : bands) {
    out << QString::number(b);
  }
  return out.join(QLatin1Char(','));
}

}  // namespace

QString convertBassToEQ(const QString& value) { return convertSingle(value, true); }
QString convertTrebleToEQ(const QString& value) { return convertSingle(value, false); }

}  // namespace general
