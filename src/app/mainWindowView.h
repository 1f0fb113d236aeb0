#pragma once

#include <cstdint>

// What the application object and the shutdown need of the main window: its
// two palette pushes, a repaint, and its close. The main window implements it
// and installs itself while it is open; with none installed, current() is a
// view that does nothing (app/installedView.h). GUI thread only.
class MainWindowView {
 public:
  virtual ~MainWindowView();
  virtual void setTheme(int64_t themeIndex) = 0;
  virtual void setThemeNoFocus(int64_t themeIndex) = 0;
  // Repaints now / schedules a repaint of the whole window.
  virtual void repaintNow() = 0;
  virtual void repaintLater() = 0;
  // Closes the window: the playlist saved, the application quit.
  virtual void closeWindow() = 0;
};

namespace mainWindowView {
void install(MainWindowView* view);
void uninstall(MainWindowView* view);
// The open main window, or the no-op view.
MainWindowView& current();
bool installed();
}  // namespace mainWindowView
