#pragma once

#include "controls/drawingKit.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/Picture.h"

#include <functional>
#include <memory>

// A picture held twice, at normal and at double resolution, drawn centred
// from the one that suits the display of the control's window: `image` when
// its backing scale factor is exactly 1, `retinaImage` at any other factor.
// No border, no background of its own, no cache: every paint composes a fresh
// buffer (W × H pixels at factor 1, always 2W × 2H otherwise) and draws it
// over the control. A picture missing for the factor draws nothing, with no
// fallback to the other one. Setting a picture only stores it: the screen
// changes at the next paint the window asks for.
// GUI thread only.
class retinaImage : public fw::ContainerControl {
 public:
  using PicturePtr = std::shared_ptr<fw::Picture>;

  explicit retinaImage(fw::Window& host);
  explicit retinaImage(fw::Control& host);

  PicturePtr image() const { return mimage; }
  void setImage(PicturePtr picture) { mimage = std::move(picture); }
  // The double-resolution picture (the property shares the class's name,
  // which C++ keeps for the constructor).
  PicturePtr retinaPicture() const { return mretinaImage; }
  void setRetinaImage(PicturePtr picture) { mretinaImage = std::move(picture); }

  // Raised after every paint with the same context, so a host may draw on top.
  std::function<void(fw::Graphics& g)> onPaint;

  // The backing scale factor of the control's window (the drawing kit's lookup).
  float ScalingFactor() const { return mKit.ScalingFactor(); }
  // Tests and off-screen renderers fix the factor here.
  void setScalingFactorOverride(std::optional<float> factor) {
    mKit.setScalingFactorOverride(factor);
  }

  // Draws the picture for the current factor into g and returns g. A failure
  // on the way (a missing picture) leaves the rest undrawn and is dropped.
  fw::Graphics& paintStandardButton(fw::Graphics& g);

  void Paint(fw::Graphics& g, const QRegion& areas) override;

 private:
  void init();
  drawingKit mKit;
  PicturePtr mimage;
  PicturePtr mretinaImage;
};
