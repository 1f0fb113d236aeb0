#include "controls/retinaImage.h"

#include <exception>

retinaImage::retinaImage(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  init();
}

retinaImage::retinaImage(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  init();
}

void retinaImage::init() {
  setBounds(Left(), Top(), 58, 26);
  setAcceptFocus(true);
}

fw::Graphics& retinaImage::paintStandardButton(fw::Graphics& g) {
  try {
    const bool normal = static_cast<double>(ScalingFactor()) == 1.0;
    const PicturePtr& source = normal ? mimage : mretinaImage;
    if (!source) {
      return g;  // nothing for this display: the erased background shows
    }
    const int w = g.Width();
    const int h = g.Height();
    if (w <= 0 || h <= 0) {
      return g;
    }
    // Twice the size at every factor but 1, never scaled by the factor itself.
    fw::Picture buffer(normal ? w : 2 * w, normal ? h : 2 * h);
    const double x = buffer.Width() / 2.0 - source->Width() / 2.0;
    const double y = buffer.Height() / 2.0 - source->Height() / 2.0;
    buffer.Graphics().DrawPicture(*source, x, y);
    g.DrawPicture(buffer, 0, 0, w, h, 0, 0, buffer.Width(), buffer.Height());
  } catch (const std::exception&) {
    // Dropped (the framework's exceptions too): what was not drawn stays undrawn.
  }
  return g;
}

void retinaImage::Paint(fw::Graphics& g, const QRegion& /*areas*/) {
  fw::Graphics& drawn = paintStandardButton(g);
  if (onPaint) onPaint(drawn);
}
