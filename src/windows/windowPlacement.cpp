/*
 * Computes positions for secondary windows and dims the main window behind them. The centring
 * functions take a reference rectangle, either the main window's frame or a screen, and pass it
 * axis by axis through centredEdge, so they all round alike. Those that move a window leave it
 * where it is when there is no usable rectangle. They read the window's size at the call, so it
 * must be final by then.
 */
#include "windows/windowPlacement.h"

#include "app/general.h"
#include "app/mainWindowView.h"
#include "app/modReusableMethods.h"
#include "platform/framework/ProgramPlacement.h"
#include "platform/framework/Screen.h"
#include "platform/framework/Window.h"

#include <cmath>

namespace windowPlacement {

int centredEdge(int parentEdge, int parentSize, int ownSize) {
  // Dividing by 2.0 keeps the halves of odd sizes: 0, 100 and 51 give 50 - 25.5 = 24.5, hence 24,
  // where integer division would give 25.
  return static_cast<int>(std::trunc(parentEdge + parentSize / 2.0 - ownSize / 2.0));
}

void centreOnMainWindow(fw::Window& window) { centreOnMainWindow(window, 0); }

void centreOnMainWindow(fw::Window& window, int raise) {
  const QRect main = mainWindowView::current().frame();
  if (main.isEmpty()) return;  // no main window open
  window.setLeft(centredEdge(main.left(), main.width(), window.Width()));
  window.setTop(centredEdge(main.top() - raise, main.height(), window.Height()));
}

QRect screenHolding(int x, int y, const QList<QRect>& screens) {
  if (screens.isEmpty()) return QRect();
  const int64_t index = modReusableMethods::ScreenFromXY(x, y, screens);
  return screens.at(index < 0 ? 0 : static_cast<qsizetype>(index));
}

void centreOnScreenOfCorner(fw::Window& window) {
  QList<QRect> screens;
  for (int i = 0; i < fw::ScreenCount(); ++i) screens << fw::ScreenAt(i).bounds;
  const QRect screen = screenHolding(window.Left(), window.Top(), screens);
  if (screen.isNull()) return;
  window.setLeft(centredEdge(screen.left(), screen.width(), window.Width()));
  window.setTop(centredEdge(screen.top(), screen.height(), window.Height()));
}

QPoint centredOnScreen(const QRect& screen, const QSize& size, const QMargins& frame) {
  const QSize outer = size.grownBy(frame);
  // centredEdge places the outer frame; adding the left and top widths steps from its corner to
  // the content's. On a screen 800 high from 0, content of 400 with a frame of 30 at the top only
  // gives 400 - 215 + 30 = 215.
  return QPoint(centredEdge(screen.left(), screen.width(), outer.width()) + frame.left(),
                centredEdge(screen.top(), screen.height(), outer.height()) + frame.top());
}

void centreOnScreenOfMainWindow(fw::Window& window) {
  const QRect main = mainWindowView::current().frame();  // empty with none open
  const fw::Screen screen = main.isEmpty() ? fw::ScreenAt(0) : fw::ScreenContaining(main.center());
  if (screen.available.isNull()) return;
  const QPoint at = centredOnScreen(screen.available, QSize(window.Width(), window.Height()),
                                    fw::frameMargins(window.widget()));
  window.setLeft(at.x());
  window.setTop(at.y());
}

void dimMainWindow() {
  MainWindowView& main = mainWindowView::current();  // does nothing with none open
  main.setThemeNoFocus(general::intActiveTheme);
  main.repaintNow();
}

}  // namespace windowPlacement
