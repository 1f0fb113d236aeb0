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

// The window manager's check window on the root (EWMH): it manages the screen.
bool managed() {
  Display* d = display();
  if (d == nullptr) return false;
  const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                        &type, &format, &count, &after, &data) == Success &&
                     data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return found;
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
