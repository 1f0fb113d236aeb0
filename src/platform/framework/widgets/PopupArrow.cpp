/*
 * Fills its canvas with one triangle, from a stored direction and colour whose setters each ask
 * for a repaint.
 */
#include "platform/framework/widgets/PopupArrow.h"

#include "platform/framework/Graphics.h"

#include <QPalette>

namespace fw {

PopupArrow::PopupArrow(fw::Window& host) : Canvas(host) {}
PopupArrow::PopupArrow(Control& host) : Canvas(host) {}

void PopupArrow::setFacing(Facing f) {
  mFacing = f;
  Invalidate();
}

void PopupArrow::setColor(const QColor& c) {
  mColor = c;
  Invalidate();
}

void PopupArrow::Paint(Graphics& g, const QRegion&) {
  const QPalette& pal = widget()->palette();
  // An invalid colour, the initial state, falls back to the palette's text colour; the disabled
  // colour below overrides even a colour that was set.
  QColor c = mColor.isValid() ? mColor : pal.color(QPalette::Active, QPalette::WindowText);
  if (!Enabled()) c = pal.color(QPalette::Disabled, QPalette::WindowText);
  g.setForeColor(c);
  const double w = g.Width(), h = g.Height();
  switch (mFacing) {
    case Facing::North:
      // y grows downwards, so the tip lies at 0: a 12 by 8 canvas gives (0,8), (6,0), (12,8).
      g.FillPolygon({{0, h}, {w / 2, 0}, {w, h}});
      break;
    case Facing::South:
      g.FillPolygon({{0, 0}, {w, 0}, {w / 2, h}});
      break;
    case Facing::East:
      g.FillPolygon({{0, 0}, {w, h / 2}, {0, h}});
      break;
    case Facing::West:
      g.FillPolygon({{w, 0}, {0, h / 2}, {w, h}});
      break;
  }
}

}  // namespace fw
