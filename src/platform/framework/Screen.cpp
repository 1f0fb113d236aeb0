/*
 * Copies what Qt reports of the screens into Screen values. Lookup by index puts the primary
 * screen first and falls back to it when out of range; lookup by point falls back to the nearest
 * screen.
 */
#include "platform/framework/Screen.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <climits>
#include <cstdlib>

namespace fw {

namespace {
Screen toScreen(const QScreen* s) {
  Screen out;
  // Without a screen the caller gets a default-constructed Screen.
  if (s == nullptr) return out;
  out.bounds = s->geometry();
  out.available = s->availableGeometry();
  out.scaleFactor = s->devicePixelRatio();
  return out;
}
}  // namespace

int ScreenCount() { return static_cast<int>(QGuiApplication::screens().size()); }

Screen ScreenAt(int index) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (index < 0 || index >= screens.size()) return toScreen(QGuiApplication::primaryScreen());
  if (index == 0) return toScreen(QGuiApplication::primaryScreen());
  // Screen 0 is the primary one; the others follow in Qt's order.
  QList<QScreen*> others = screens;
  // With Qt's order A, B, C and B primary, index 1 gives A and index 2 gives C.
  others.removeOne(QGuiApplication::primaryScreen());
  return toScreen(others.value(index - 1));
}

Screen ScreenContaining(QPoint global) {
  if (const QScreen* s = QGuiApplication::screenAt(global)) return toScreen(s);
  const QScreen* nearest = QGuiApplication::primaryScreen();
  long best = LONG_MAX;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    // right() is the last column inside the screen: for columns 0 to 1919, x = 1930 gives dx = 11.
    const long dx = global.x() < g.left() ? g.left() - global.x()
                                          : (global.x() > g.right() ? global.x() - g.right() : 0);
    const long dy = global.y() < g.top() ? g.top() - global.y()
                                         : (global.y() > g.bottom() ? global.y() - g.bottom() : 0);
    // Squared distances are enough to compare; on a tie the screen listed first stays.
    if (dx * dx + dy * dy < best) {
      best = dx * dx + dy * dy;
      nearest = s;
    }
  }
  return toScreen(nearest);
}

QPoint MousePosition() { return QCursor::pos(); }

}  // namespace fw
