#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace fw {
class Window;
}

// Where the secondary windows place themselves, and the look they give the
// main window behind them. GUI thread only.
namespace windowPlacement {

// The edge that centres `ownSize` on a parent: parentEdge + parentSize / 2 −
// ownSize / 2, the halves taken as real numbers and the sum truncated toward
// zero (−10.5 gives −10).
int centredEdge(int parentEdge, int parentSize, int ownSize);

// Centres the window on the main window; with no main window open it stays
// where it is.
void centreOnMainWindow(fw::Window& window);
// The same with the top `raise` points higher (raise taken before the
// truncation).
void centreOnMainWindow(fw::Window& window, int raise);

// The screen (from `screens`, the primary first) that holds the point; the
// primary screen when none does (a corner off every screen).
QRect screenHolding(int x, int y, const QList<QRect>& screens);
// Centres the window on the screen that holds its top-left corner.
void centreOnScreenOfCorner(fw::Window& window);

// Centres the window, its frame included, on the screen that shows the main
// window (the primary screen with none open).
void centreOnScreenOfMainWindow(fw::Window& window);
// Where that puts the window's content: the frame `frame` (left, top, right,
// bottom widths) around content of `size` centred on `screen`.
QPoint centredOnScreen(const QRect& screen, const QSize& size, const QMargins& frame);

// Gives the open main window its inactive palette and repaints it now; the
// main window's activation brings its focused palette back.
void dimMainWindow();

}  // namespace windowPlacement
