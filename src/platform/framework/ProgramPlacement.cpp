#include "platform/framework/ProgramPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace fw {

namespace {

// WM_NORMAL_HINTS flags (ICCCM 4.1.2.3).
constexpr uint32_t kUserPosition = 1;
constexpr uint32_t kProgramPosition = 4;

xcb_connection_t* x11Connection() {
  auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (gui == nullptr) return nullptr;
  auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Windows the window manager frames and places: not menus, tool tips or other
// override-redirect windows.
bool managed(const QWidget* w) {
  if (!w->isWindow()) return false;
  switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
      return false;
    default:
      return !w->windowFlags().testFlag(Qt::BypassWindowManagerHint) &&
             !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
  }
}

// Between a window's Show event (sent before Qt maps it) and its ShowToParent
// event (sent after), the server is held: the map request and Qt's hints are
// queued, a user position in the hints becomes the program's, and only then
// may the window manager read them.
class Filter : public QObject {
 public:
  explicit Filter(QObject* parent) : QObject(parent) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::ShowToParent) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || !managed(w)) return false;
    if (event->type() == QEvent::Show) {
      // Every window: a dialog places itself in its own Show handler, after this one.
      if (mHeld == nullptr && !event->spontaneous() && w->testAttribute(Qt::WA_WState_Created)) {
        hold(w);
      }
    } else if (mHeld == w) {
      release();
    }
    return false;
  }

 private:
  void hold(QWidget* w) {
    xcb_connection_t* c = x11Connection();
    if (c == nullptr) return;
    mConnection = c;
    mHeld = w;
    xcb_grab_server(c);
    // Should the window not map after all, the server is not held past this turn.
    QTimer::singleShot(0, this, [this] {
      if (mHeld != nullptr) release();
    });
  }

  void release() {
    xcb_connection_t* c = mConnection;
    const xcb_window_t window = mHeld != nullptr ? static_cast<xcb_window_t>(mHeld->winId()) : 0;
    mHeld = nullptr;
    if (c == nullptr) return;
    if (window != 0) {
      const xcb_get_property_cookie_t cookie =
          xcb_get_property(c, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
      if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        const int length = xcb_get_property_value_length(reply);
        if (reply->format == 32 && length >= 4) {
          const auto* value = static_cast<const uint32_t*>(xcb_get_property_value(reply));
          std::vector<uint32_t> hints(value, value + length / 4);
          if (hints[0] & kUserPosition) {
            hints[0] = (hints[0] & ~kUserPosition) | kProgramPosition;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                                XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<uint32_t>(hints.size()),
                                hints.data());
          }
        }
        std::free(reply);
      }
    }
    xcb_ungrab_server(c);
    xcb_flush(c);
  }

  QPointer<QWidget> mHeld;
  xcb_connection_t* mConnection = nullptr;
};

}  // namespace

void installProgramPlacement() {
  static QPointer<Filter> installed;
  if (installed || QCoreApplication::instance() == nullptr) return;
  if (x11Connection() == nullptr) return;
  installed = new Filter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(installed);
}

QMargins frameMargins(const QWidget* window) {
  const auto marginsOf = [](const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
  };
  if (window != nullptr && window->isVisible() && !marginsOf(window).isNull()) {
    return marginsOf(window);
  }
  const QList<QWidget*> windows = QApplication::topLevelWidgets();
  for (const QWidget* other : windows) {
    if (other == window || !other->isVisible() || !managed(other)) continue;
    const QMargins m = marginsOf(other);
    if (!m.isNull()) return m;
  }
  return QMargins();
}

QRect keptWithin(const QRect& content, const QMargins& frame, const QRect& available) {
  QRect outer = content.marginsAdded(frame);
  if (outer.right() > available.right()) outer.moveRight(available.right());
  if (outer.left() < available.left()) outer.moveLeft(available.left());
  if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
  if (outer.top() < available.top()) outer.moveTop(available.top());
  return outer.marginsRemoved(frame);
}

void keepFrameOnScreen(QWidget* window) {
  const QRect content = window->geometry();
  QScreen* screen = QGuiApplication::screenAt(content.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect kept = keptWithin(content, frameMargins(window), screen->availableGeometry());
  if (kept != content) window->setGeometry(kept);
}

}  // namespace fw
