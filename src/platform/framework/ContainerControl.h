#pragma once

#include "platform/framework/Canvas.h"

namespace fw {

// A control that hosts other controls (its members, made with this container
// as their host). It can draw and take mouse events like a Canvas. Qt has no
// open event for embedded widgets, so the host calls Open() once after
// embedding; that raises Event_Open (through fw::invoke).
class ContainerControl : public Canvas {
 public:
  using Canvas::Canvas;

  void Open();
  bool IsOpen() const { return mOpened; }
  virtual void Event_Open() {}

 private:
  bool mOpened = false;
};

}  // namespace fw
