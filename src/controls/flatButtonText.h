#pragma once

#include "controls/captionButtonBase.h"

#include <vector>

// The flat push button: a bar with a vertical two-colour gradient, rounded
// or square ends, a one-pixel border (two at double scale), an optional
// shadow line, and a centred caption or tinted icon. The rendered look is
// cached per scale, theme, focus and look letter; its key holds no property
// of the button, so hosts that change colours, caption or shape of a shown
// button call resetCache(). A repeating flatButtonText clicks at the press
// and at every tick while held.
// GUI thread only.
class flatButtonText : public captionButtonBase {
 public:
  explicit flatButtonText(fw::Window& host);
  explicit flatButtonText(fw::Control& host);

  // Stores and repaints.
  void setValue(bool v) override;
  // Store only: the cache keeps looks rendered with the old picture.
  void setImage(std::shared_ptr<fw::Picture> picture) override { mimage = std::move(picture); }
  void setRetinaImage(std::shared_ptr<fw::Picture> picture) override {
    mretinaImage = std::move(picture);
  }

  QColor gradientStart() const { return mgradientStart; }
  void setGradientStart(const QColor& c) { mgradientStart = c; }
  QColor gradientEnd() const { return mgradientEnd; }
  void setGradientEnd(const QColor& c) { mgradientEnd = c; }
  QColor gradientStartHighlight() const { return mgradientStartHighlight; }
  void setGradientStartHighlight(const QColor& c) { mgradientStartHighlight = c; }
  QColor gradientEndHighlight() const { return mgradientEndHighlight; }
  void setGradientEndHighlight(const QColor& c) { mgradientEndHighlight = c; }
  QColor borderColor() const { return mborderColor; }
  void setBorderColor(const QColor& c) { mborderColor = c; }
  QColor borderShadowColor() const { return mborderShadowColor; }
  void setBorderShadowColor(const QColor& c) { mborderShadowColor = c; }
  bool UseShadow() const { return mUseShadow; }
  void setUseShadow(bool v) { mUseShadow = v; }
  bool borderLeft() const { return mborderLeft; }
  void setBorderLeft(bool v) { mborderLeft = v; }
  bool borderRight() const { return mborderRight; }
  void setBorderRight(bool v) { mborderRight = v; }
  int borderRadius() const { return mborderRadius; }
  void setBorderRadius(int v) { mborderRadius = v; }
  QColor latchedImageColour() const { return mlatchedImageColour; }
  void setLatchedImageColour(const QColor& c) { mlatchedImageColour = c; }

 protected:
  void paintLooks(fw::Graphics& g, bool highlight) override;
  // Draws the caption into the look being rendered, a picture of W × H at the
  // render scale s (1 or 2), in the caption font already set on bg: centred.
  virtual void drawCaption(fw::Graphics& bg, int W, int H, int s);

 private:
  struct Look {
    QColor top;
    QColor bottom;
    QColor captionColour;
    QColor iconColour;
    QString letter;
  };
  fw::Graphics& paintStandardButton(fw::Graphics& g);
  fw::Graphics& paintHighlightButton(fw::Graphics& g);
  void paintLook(fw::Graphics& g, const Look& look);
  void pasteSquareEnd(fw::Picture& body, fw::Picture& mask, const std::vector<gradientStop>& stops,
                      int scale, bool rightEnd);

  QColor mgradientStart = QColor(0x51, 0x5B, 0x61);
  QColor mgradientEnd = QColor(0x37, 0x3F, 0x43);
  QColor mgradientStartHighlight = QColor(0x37, 0x3F, 0x43);
  QColor mgradientEndHighlight = QColor(0x51, 0x5B, 0x61);
  QColor mborderColor = QColor(0x41, 0x47, 0x4B);
  QColor mborderShadowColor = QColor(0x55, 0x55, 0x55);
  bool mUseShadow = true;
  bool mborderLeft = true;
  bool mborderRight = true;
  int mborderRadius = 5;
  QColor mlatchedImageColour = QColor(0x00, 0xFF, 0x00);
};
