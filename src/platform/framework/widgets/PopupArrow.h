#pragma once
// The framework's popup arrow: a small filled triangle pointing in one of four
// directions, dimmed while disabled. GUI thread only.
#include "platform/framework/Canvas.h"

#include <QColor>

namespace fw {

class PopupArrow : public Canvas {
 public:
  enum class Facing { North, South, East, West };
  explicit PopupArrow(fw::Window& host);
  explicit PopupArrow(Control& host);
  void setFacing(Facing f);
  void setColor(const QColor& c);
  void Paint(Graphics& g, const QRegion& areas) override;

 private:
  Facing mFacing = Facing::South;
  QColor mColor;
};

}  // namespace fw
