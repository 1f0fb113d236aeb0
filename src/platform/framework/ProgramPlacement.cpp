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

QRect keptWithin(const QRect& content, const QMargins& frame, const QRect& available,
                 const QSize& minimum) {
  QRect fitted = content;
  const QSize room = available.size().shrunkBy(frame);
  fitted.setWidth(std::max(std::min(content.width(), room.width()), minimum.width()));
  fitted.setHeight(std::max(std::min(content.height(), room.height()), minimum.height()));
  QRect outer = fitted.marginsAdded(frame);
  if (outer.right() > available.right()) outer.moveRight(available.right());
  if (outer.left() < available.left()) outer.moveLeft(available.left());
  if (outer.bottom() > available.bottom()) outer.moveBottom(available.bottom());
  if (outer.top() < available.top()) outer.moveTop(available.top());
  return outer.marginsRemoved(frame);
}

namespace {

// Fits the window and its frame to the work area of the screen that shows its centre.
void fitFrame(QWidget* window, const QMargins& frame) {
  const QRect content = window->geometry();
  QScreen* screen = QGuiApplication::screenAt(content.center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect kept = keptWithin(content, frame, screen->availableGeometry(), window->minimumSize());
  if (kept != content) window->setGeometry(kept);
}

// Makes the window no larger than its screen's work area allows with `frame` around it.
void fitSize(QWidget* window, const QMargins& frame) {
  QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QSize room = screen->availableGeometry().size().shrunkBy(frame);
  const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
  if (size != window->size()) window->resize(size);
}

// A window shown before any frame was known (the program's first) is fitted once more
// when the window manager has framed it: the frame was counted as nothing.
class FitWhenFramed : public QObject {
 public:
  // A window that no code placed is only made smaller: a move would ask for a position.
  FitWhenFramed(QWidget* window, bool placed) : QObject(window), mWindow(window), mPlaced(placed) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != mWindow) return false;
    if (event->type() == QEvent::Hide) {
      deleteLater();
      return false;
    }
    if (event->type() != QEvent::Move && event->type() != QEvent::Resize &&
        event->type() != QEvent::Expose) {
      return false;
    }
    if (!mWindow->isVisible()) return false;
    const QMargins frame = frameMargins(mWindow);
    if (frame.isNull()) return false;
    mWindow->removeEventFilter(this);
    deleteLater();
    if (mPlaced) {
      fitFrame(mWindow, frame);
    } else {
      fitSize(mWindow, frame);
    }
    return false;
  }

 private:
  QWidget* mWindow;
  bool mPlaced;
};

}  // namespace

void fitSizeToScreen(QWidget* window) {
  const QMargins frame = frameMargins(window);
  fitSize(window, frame);
  if (frame.isNull() && managed(window)) new FitWhenFramed(window, false);
}

void keepFrameOnScreen(QWidget* window) {
  const QMargins frame = frameMargins(window);
  fitFrame(window, frame);
  if (frame.isNull() && managed(window)) new FitWhenFramed(window, true);
}

}  // namespace fw
