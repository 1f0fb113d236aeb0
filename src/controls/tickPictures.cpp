/*
 * Draws a black tick once per density, at the first call, and hands every caller the same shared
 * picture, so a change made through one pointer shows for all.
 */
#include "controls/tickPictures.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// A tick mark drawn into a picture of 10 × 8 points at the given density.
std::shared_ptr<fw::Picture> drawTick(int scale) {
  auto picture = std::make_shared<fw::Picture>(10 * scale, 8 * scale);
  QPainter p(&picture->mutableImage());
  p.setRenderHint(QPainter::Antialiasing, true);
  // Path and pen stay in points: at scale 2 the corner (4, 6.5) lands on pixel (8, 13).
  p.scale(scale, scale);
  QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath path;
  path.moveTo(1.5, 4.0);
  path.lineTo(4.0, 6.5);
  path.lineTo(8.5, 1.5);
  p.drawPath(path);
  return picture;
}

}  // namespace

std::shared_ptr<fw::Picture> tick() {
  static const std::shared_ptr<fw::Picture> picture = drawTick(1);
  return picture;
}

std::shared_ptr<fw::Picture> tickX2() {
  static const std::shared_ptr<fw::Picture> picture = drawTick(2);
  return picture;
}
