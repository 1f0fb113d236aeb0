/*
 * Draws a tinted icon in one of two looks: the base class decides which one a paint needs, and
 * both go through the same painter with their own colour and cache letter.
 */
#include "controls/imageButton.h"

#include <exception>

imageButton::imageButton(fw::Window& host) : pushButtonBase(host) {}
imageButton::imageButton(fw::Control& host) : pushButtonBase(host) {}

void imageButton::setImage(std::shared_ptr<fw::Picture> picture) {
  mimage = std::move(picture);
  // Looks already cached were rendered from the previous picture.
  emptyCache();
}

void imageButton::setRetinaImage(std::shared_ptr<fw::Picture> picture) {
  mretinaImage = std::move(picture);
  emptyCache();
}

void imageButton::paintLooks(fw::Graphics& g, bool highlight) {
  // A failing painter stops quietly: whatever it drew stays, and the host's
  // PaintEvent still follows.
  try {
    // True while the button is held, or while it is latching with its value on.
    if (highlight) {
      paintHighlightButton(g);
    } else {
      paintStandardButton(g);
    }
  } catch (const std::exception&) {
  }
}

fw::Graphics& imageButton::paintStandardButton(fw::Graphics& g) {
  paintIconLook(g, kit(), mimage, mretinaImage, mimageColor, QStringLiteral("n"));
  return g;
}

fw::Graphics& imageButton::paintHighlightButton(fw::Graphics& g) {
  paintIconLook(g, kit(), mimage, mretinaImage, mimageColorHighlight, QStringLiteral("h"));
  return g;
}
