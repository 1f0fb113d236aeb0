#pragma once

#include <QPoint>
#include <QRect>

namespace fw {

// The screens of the desktop, in global coordinates. Screen 0 is the primary
// screen. GUI thread only.
struct Screen {
  QRect bounds;     // the whole screen
  QRect available;  // without panels and docks
  double scaleFactor = 1.0;
  int Left() const { return bounds.x(); }
  int Top() const { return bounds.y(); }
  int Width() const { return bounds.width(); }
  int Height() const { return bounds.height(); }
};

int ScreenCount();
// Screen `index` (0 … ScreenCount()-1); screen 0 for an index out of range.
Screen ScreenAt(int index);
// The screen that contains the global point, else the nearest one.
Screen ScreenContaining(QPoint global);
// The pointer's global position.
QPoint MousePosition();

}  // namespace fw
