#pragma once

#include <QRect>

#include <cstdint>

// What the application object, the shutdown and the other windows need of the
// main window: its two palette pushes, a repaint, its frame (to place windows
// over it) and its close. The main window implements it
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
  // Where the window lies on the screen (an empty rectangle: nowhere).
  virtual QRect frame() const = 0;
};

namespace mainWindowView {
void install(MainWindowView* view);
void uninstall(MainWindowView* view);
// The open main window, or the no-op view.
MainWindowView& current();
bool installed();

// Shows the main window, making it when there is none (the welcome window
// hands over to it). The main window's module gives the opener; without one
// nothing opens.
void setOpener(void (*open)());
void open();
}  // namespace mainWindowView
