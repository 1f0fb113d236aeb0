#pragma once

#include "platform/framework/Canvas.h"

namespace fw {

// A control that hosts other controls (its members, made with this container
// as their host). It can draw and take mouse events like a Canvas. Its members'
// Left and Top measure from the container (for every other host they are
// window coordinates). Its window
// opens it with the window's other controls (Control::Open: the members
// first); a container made after its window opened is opened by its host.
class ContainerControl : public Canvas {
 public:
  using Canvas::Canvas;

 protected:
  bool MeasuresMembers() const override { return true; }
};

}  // namespace fw
