#pragma once

// A real window manager on the test's X server, for the desktop tests that
// check where windows go and the frames drawn around them: openbox, with its
// default settings, started by the test and ended with it.

#include <QMargins>
#include <QProcess>
#include <QRect>

namespace desktop {

class WindowManager {
 public:
  WindowManager() = default;
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  // Starts it and waits until it manages the screen; false when it did not.
  bool start();

 private:
  QProcess mProcess;
};

// The widths of the frame the window manager drew around the X window
// `window` (_NET_FRAME_EXTENTS: left, top, right, bottom); none when unframed.
QMargins frameExtents(qulonglong window);
// The screen rectangle of the X window `window` itself (its content).
QRect clientRect(qulonglong window);
// The screen rectangle of the X window `window`'s whole frame: its own
// rectangle grown by the frame's extents.
QRect frameRect(qulonglong window);
// The flags of the X window's WM_NORMAL_HINTS (USPosition 1, PPosition 4, …);
// -1 when it has none.
long normalHintsFlags(qulonglong window);

}  // namespace desktop
