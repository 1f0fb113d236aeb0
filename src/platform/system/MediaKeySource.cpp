/*
 * Watches for special keys with an event filter on the application object, which exists only
 * between start() and stop(). The filter maps a key event to a code, passes it to the handler, and
 * then swallows the event if its code is in mTaken. The handler and the taken codes belong to the
 * source, so they outlast a stop() and a new start().
 */
#include "platform/system/MediaKeySource.h"

#include "platform/framework/Invoke.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace sys {

class MediaKeySource::Filter : public QObject {
 public:
  // Needs the application object, both here and when the filter is removed.
  explicit Filter(MediaKeySource* owner) : mOwner(owner) { qApp->installEventFilter(this); }
  ~Filter() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // A key event reaches the top-level window first, then the widget with the
    // focus: it is reported once, at the window.
    if (qobject_cast<QWindow*>(watched) == nullptr) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const int code = codeForQtKey(key->key());
    if (code < 0) return false;
    const int state = event->type() == QEvent::KeyPress ? 1 : 0;
    const int repeat = key->isAutoRepeat() ? 1 : 0;
    const int flags = static_cast<int>(key->modifiers().toInt());
    if (mOwner->mHandler) {
      fw::invoke([&] { mOwner->mHandler(code, flags, state, repeat); });
    }
    // True ends the event here, false lets it go on to the window. A taken key is swallowed even
    // when no handler is set.
    return mOwner->mTaken.count(code) > 0;
  }

 private:
  MediaKeySource* mOwner;
};

MediaKeySource::MediaKeySource(Handler handler) : mHandler(std::move(handler)) {}
MediaKeySource::~MediaKeySource() = default;

void MediaKeySource::start() {
  // A second start() keeps the installed filter; two of them would report a key twice.
  if (!mFilter) mFilter = std::make_unique<Filter>(this);
}

void MediaKeySource::stop() { mFilter.reset(); }

void MediaKeySource::setTaken(int keyCode, bool taken) {
  if (taken) {
    mTaken.insert(keyCode);
  } else {
    mTaken.erase(keyCode);
  }
}

// Play, pause and the toggle key share 16, so the handler cannot tell them apart.
int MediaKeySource::codeForQtKey(int qtKey) {
  switch (qtKey) {
    case Qt::Key_VolumeUp:
      return 0;
    case Qt::Key_VolumeDown:
      return 1;
    case Qt::Key_MonBrightnessUp:
      return 2;
    case Qt::Key_MonBrightnessDown:
      return 3;
    case Qt::Key_CapsLock:
      return 4;
    case Qt::Key_Help:
      return 5;
    case Qt::Key_PowerOff:
      return 6;
    case Qt::Key_VolumeMute:
      return 7;
    case Qt::Key_Eject:
      return 14;
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
      return 16;
    case Qt::Key_MediaNext:
      return 17;
    case Qt::Key_MediaPrevious:
      return 18;
    case Qt::Key_AudioForward:
      return 19;
    case Qt::Key_AudioRewind:
      return 20;
    case Qt::Key_KeyboardBrightnessUp:
      return 21;
    case Qt::Key_KeyboardBrightnessDown:
      return 22;
    case Qt::Key_KeyboardLightOnOff:
      return 23;
    default:
      return -1;
  }
}

}  // namespace sys
