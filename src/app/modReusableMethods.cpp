/*
 * Gates log lines on a shared switch, converts flags and integers, and handles text by grapheme
 * and points by screen rectangle.
 */
#include "app/modReusableMethods.h"

#include "platform/system/SystemLog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace modReusableMethods {

int64_t doDebug = 0;

void debug(const QString& message) {
  if (doDebug != 1) {
    return;
  }
  sys::SystemLog::write(message);
}

int64_t boolToInt(bool flag) { return flag ? 1 : 0; }

bool intToBool(int64_t value) { return value != 0; }

QString reverseString(const QString& text) {
  QStringList clusters;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    clusters << text.mid(start, end - start);
    start = end;
  }
  std::reverse(clusters.begin(), clusters.end());
  return clusters.join(QString());
}

QString returnExtension(const QString& fileName) {
  const QString reversed = reverseString(fileName);
  // The first dot of the reversed name is the last of the original: "Song.MP3" gives "3PM.gnoS",
  // "3pm" is kept and turned back into "mp3".
  const qsizetype dot = reversed.indexOf(QLatin1Char('.'));
  if (dot < 0) {
    return QString();
  }
  return reverseString(reversed.left(dot).toLower());
}

int64_t ScreenFromXY(int64_t x, int64_t y, const QList<QRect>& screens) {
  for (qsizetype i = 0; i < screens.size(); ++i) {
    const QRect& r = screens.at(i);
    // The sum is widened to 64 bits so it cannot overflow int. A screen at 0 with width 1920 also
    // accepts x = 1920, so where neighbours share that edge the earlier one in the list wins.
    if (r.left() <= x && x <= int64_t{r.left()} + r.width() && r.top() <= y &&
        y <= int64_t{r.top()} + r.height()) {
      return i;
    }
  }
  return -1;
}

int64_t ScreenFromXY(int64_t x, int64_t y) {
  QList<QRect> rects;
  for (const QScreen* screen : QGuiApplication::screens()) {
    rects << screen->geometry();
  }
  return ScreenFromXY(x, y, rects);
}

}  // namespace modReusableMethods
