#pragma once
// The framework's drawn shapes: a rectangle (fill, border), a line between two
// points of its host (colour, width) and a separator. They take no mouse
// input: presses go to what lies beneath. GUI thread only.
#include "platform/framework/Canvas.h"

#include <QColor>

namespace fw {

class Rectangle : public Canvas {
 public:
  explicit Rectangle(fw::Window& host);
  explicit Rectangle(Control& host);
  void setFillColor(const QColor& c);
  QColor BorderColor() const { return mBorder; }
  void setBorderColor(const QColor& c);
  void setBorderWidth(int w);
  void Paint(Graphics& g, const QRegion& areas) override;

 private:
  QColor mFill = Qt::white;
  QColor mBorder = Qt::black;
  int mBorderWidth = 1;
};

class Line : public Canvas {
 public:
  explicit Line(fw::Window& host);
  explicit Line(Control& host);
  // End points in window coordinates (a container member's: the container's).
  void setPoints(int x1, int y1, int x2, int y2);
  int X1() const { return mX1; }
  int Y1() const { return mY1; }
  int X2() const { return mX2; }
  int Y2() const { return mY2; }
  QColor BorderColor() const { return mColor; }
  void setBorderColor(const QColor& c);
  void setBorderWidth(int w);
  void Paint(Graphics& g, const QRegion& areas) override;

 private:
  void place();
  int mX1 = 0, mY1 = 0, mX2 = 0, mY2 = 0;
  QColor mColor = Qt::black;
  int mWidth = 1;
};

class Separator : public Canvas {
 public:
  explicit Separator(fw::Window& host);
  explicit Separator(Control& host);
  void Paint(Graphics& g, const QRegion& areas) override;
};

}  // namespace fw
