#include "WindowManager.h"

#include "Desktop.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktop {

namespace {

Display* display() {
  static Display* d = XOpenDisplay(nullptr);
  return d;
}

Atom checkAtom(Display* d) { return XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False); }

// The window the property `_NET_SUPPORTING_WM_CHECK` of `window` names; None when unset.
Window checkWindowOf(Display* d, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(d, window, checkAtom(d), 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    named = static_cast<Window>(*reinterpret_cast<const unsigned long*>(data));
  if (data != nullptr) XFree(data);
  return named;
}

// A window manager's check window on the root (EWMH): it manages the screen. The check
// window names itself too; a window manager that has gone leaves the root's property
// naming a window that no longer exists, which is no proof of anything.
bool managed() {
  Display* d = display();
  if (d == nullptr) return false;
  const Window check = checkWindowOf(d, DefaultRootWindow(d));
  if (check == None) return false;
  // The named window may be gone: its error is the answer, not a failure.
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  const bool alive = checkWindowOf(d, check) == check;
  XSync(d, False);
  XSetErrorHandler(previous);
  return alive;
}

// Forgets the check window a window manager started before this one left on the root:
// the new one is known by setting it again once it has taken the screen.
void forgetManager() {
  Display* d = display();
  if (d == nullptr) return;
  XDeleteProperty(d, DefaultRootWindow(d), checkAtom(d));
  XSync(d, False);
}

}  // namespace

WindowManager::~WindowManager() {
  if (mProcess.state() != QProcess::NotRunning) {
    mProcess.terminate();
    if (!mProcess.waitForFinished(10000)) mProcess.kill();
    mProcess.waitForFinished(5000);
  }
}

bool WindowManager::start() {
  if (QStandardPaths::findExecutable("openbox").isEmpty()) return false;
  // A test before this one in the same process ran a window manager of its own, and its
  // check window stays on the root after it quit: a window mapped before the new one
  // takes the screen goes unmanaged, without a frame.
  forgetManager();
  mProcess.setProgram("openbox");
  mProcess.setArguments({"--sm-disable"});
  mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  mProcess.setStandardOutputFile(QProcess::nullDevice());
  mProcess.start();
  if (!mProcess.waitForStarted(10000)) return false;
  return waitUntil(managed, 20000);
}

QMargins frameExtents(qulonglong window) {
  Display* d = display();
  if (d == nullptr) return QMargins();
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  QMargins out;
  if (XGetWindowProperty(d, static_cast<Window>(window), extents, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && count == 4 && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    out = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                   static_cast<int>(v[3]));
  }
  if (data != nullptr) XFree(data);
  return out;
}

QRect frameRect(qulonglong window) { return clientRect(window).marginsAdded(frameExtents(window)); }

QRect clientRect(qulonglong window) {
  Display* d = display();
  if (d == nullptr) return QRect();
  XSync(d, False);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, static_cast<Window>(window), &attributes) == 0) return QRect();
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, static_cast<Window>(window), DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width, attributes.height);
}

long normalHintsFlags(qulonglong window) {
  Display* d = display();
  if (d == nullptr) return -1;
  XSizeHints hints;
  long supplied = 0;
  if (XGetWMNormalHints(d, static_cast<Window>(window), &hints, &supplied) == 0) return -1;
  return hints.flags;
}

}  // namespace desktop
