/*
 * Paints simple shapes on canvases that let the mouse through. Setters store a value and ask for a
 * repaint. A line also derives its widget's bounds from its end points and width, and its painting
 * turns those points back into positions inside that box, so place() and Paint must agree on the
 * box's corner.
 */
#include "platform/framework/widgets/Shapes.h"

#include "platform/framework/Graphics.h"

#include <QPalette>

#include <algorithm>

namespace fw {

namespace {
void passMouse(QWidget* w) {
  if (w) w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
}
}  // namespace

Rectangle::Rectangle(fw::Window& host) : Canvas(host) { passMouse(widget()); }
Rectangle::Rectangle(Control& host) : Canvas(host) { passMouse(widget()); }
void Rectangle::setFillColor(const QColor& c) {
  mFill = c;
  Invalidate();
}
void Rectangle::setBorderColor(const QColor& c) {
  mBorder = c;
  Invalidate();
}
void Rectangle::setBorderWidth(int w) {
  // A negative width becomes 0, which Paint takes as no border.
  mBorderWidth = std::max(0, w);
  Invalidate();
}
void Rectangle::Paint(Graphics& g, const QRegion&) {
  g.setForeColor(mFill);
  g.FillRect(0, 0, g.Width(), g.Height());
  if (mBorderWidth > 0) {
    g.setForeColor(mBorder);
    g.setPenSize(mBorderWidth);
    g.DrawRect(0, 0, g.Width(), g.Height());
  }
}

Line::Line(fw::Window& host) : Canvas(host) { passMouse(widget()); }
Line::Line(Control& host) : Canvas(host) { passMouse(widget()); }
void Line::setPoints(int x1, int y1, int x2, int y2) {
  // A playhead's line is placed again on every clock tick, mostly where it already is:
  // then nothing is painted again.
  const int left = std::min(x1, x2), top = std::min(y1, y2);
  // The box is compared as well as the points, so a line whose widget was moved or resized in the
  // meantime is placed again.
  if (x1 == mX1 && y1 == mY1 && x2 == mX2 && y2 == mY2 && Left() == left && Top() == top &&
      Width() == std::abs(x2 - x1) + mWidth && Height() == std::abs(y2 - y1) + mWidth) {
    return;
  }
  mX1 = x1;
  mY1 = y1;
  mX2 = x2;
  mY2 = y2;
  place();
}
void Line::setBorderColor(const QColor& c) {
  mColor = c;
  Invalidate();
}
void Line::setBorderWidth(int w) {
  mWidth = std::max(1, w);
  // The width is part of the box, so a new one needs new bounds and not just a repaint.
  place();
}
void Line::place() {
  // The widget covers the line's box, the pen included.
  const int left = std::min(mX1, mX2), top = std::min(mY1, mY2);
  // From (10,20) to (40,20) with width 2, the box is at (10,20) and measures 32 by 2.
  setBounds(left, top, std::abs(mX2 - mX1) + mWidth, std::abs(mY2 - mY1) + mWidth);
  Invalidate();
}
void Line::Paint(Graphics& g, const QRegion&) {
  const int left = std::min(mX1, mX2), top = std::min(mY1, mY2);
  g.setForeColor(mColor);
  // Two equal end points meet both conditions and give a square of mWidth by mWidth.
  if (mX1 == mX2 || mY1 == mY2) {
    // Straight lines pixel-exact: a column or row mWidth wide.
    g.FillRect(0, 0, mX1 == mX2 ? mWidth : g.Width(), mY1 == mY2 ? mWidth : g.Height());
    return;
  }
  g.setPenSize(mWidth);
  // Window coordinates become canvas ones: (10,50) to (40,20) has its corner at (10,20) and is
  // drawn from (0,30) to (30,0).
  g.DrawLine(mX1 - left, mY1 - top, mX2 - left, mY2 - top);
}

Separator::Separator(fw::Window& host) : Canvas(host) { passMouse(widget()); }
Separator::Separator(Control& host) : Canvas(host) { passMouse(widget()); }
void Separator::Paint(Graphics& g, const QRegion&) {
  // Read at each painting, so the colour follows the palette; the line is one pixel high at the
  // top, however tall the widget.
  g.setForeColor(widget()->palette().color(QPalette::Mid));
  g.FillRect(0, 0, g.Width(), 1);
}

}  // namespace fw
