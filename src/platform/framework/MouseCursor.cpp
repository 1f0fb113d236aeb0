/*
 * Translates the framework's pointer shapes into Qt cursors with one switch and keeps no state.
 * Standard and Arrow share a case, so both come out as Qt's arrow.
 */
#include "platform/framework/MouseCursor.h"

namespace fw {

QCursor qtCursor(MouseCursor cursor) {
  switch (cursor) {
    case MouseCursor::Standard:
    case MouseCursor::Arrow:
      return QCursor(Qt::ArrowCursor);
    case MouseCursor::PointingHand:
      return QCursor(Qt::PointingHandCursor);
    case MouseCursor::IBeam:
      return QCursor(Qt::IBeamCursor);
    case MouseCursor::Wait:
      return QCursor(Qt::WaitCursor);
    case MouseCursor::Cross:
      return QCursor(Qt::CrossCursor);
    case MouseCursor::OpenHand:
      return QCursor(Qt::OpenHandCursor);
    case MouseCursor::ClosedHand:
      return QCursor(Qt::ClosedHandCursor);
    case MouseCursor::SplitterEastWest:
      return QCursor(Qt::SplitHCursor);
    case MouseCursor::SplitterNorthSouth:
      return QCursor(Qt::SplitVCursor);
    case MouseCursor::ArrowEastWest:
      return QCursor(Qt::SizeHorCursor);
    case MouseCursor::ArrowNorthSouth:
      return QCursor(Qt::SizeVerCursor);
    case MouseCursor::Invisible:
      return QCursor(Qt::BlankCursor);
  }
  // The switch has no default, so a compiler can warn of a shape left out; a value cast from
  // outside the enumeration ends here as an arrow.
  return QCursor(Qt::ArrowCursor);
}

}  // namespace fw
