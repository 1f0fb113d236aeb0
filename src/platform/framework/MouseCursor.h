#pragma once

#include <QCursor>

namespace fw {

// The framework's pointer shapes, for controls and windows.
enum class MouseCursor {
  Standard,  // the host's (or the system's) arrow
  Arrow,
  PointingHand,
  IBeam,
  Wait,
  Cross,
  OpenHand,
  ClosedHand,
  SplitterEastWest,
  SplitterNorthSouth,
  ArrowEastWest,
  ArrowNorthSouth,
  Invisible
};

// The platform cursor of a shape; Standard has none (the host's shows).
QCursor qtCursor(MouseCursor cursor);

}  // namespace fw
