#pragma once

namespace fw {
class Window;
}

// What the playlist storage needs of the main window: the window to show its
// sheets within. The main window implements it and installs itself while it
// is open; with none installed, current() is a host without a window, and no
// sheet is shown (app/installedView.h).
class ProgressHost {
 public:
  virtual ~ProgressHost();
  // The parent of every progress sheet and notice; nullptr: none is shown.
  virtual fw::Window* sheetParent() = 0;
};

namespace progressHost {

// Makes `host` the installed one (replacing any other) / removes it when it
// is the installed one.
void install(ProgressHost* host);
void uninstall(ProgressHost* host);

// The installed host, or the one without a window.
ProgressHost& current();
bool installed();

// Lets the event loop and the other cooperative threads run once; nothing once the
// event loop is gone (fw::eventLoopGone).
void yieldOnce();

}  // namespace progressHost
