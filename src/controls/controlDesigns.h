#pragma once

#include "platform/framework/Design.h"

#include <memory>

namespace fw {
class Picture;
}
class borderlessButton;
class customHorizSlider;
class customVertScroll;
class retinaImage;

// Design structs of the custom controls (fw/Design.h says how a window's
// table uses them), with an apply() each.
namespace controlDesigns {

using fw::design::Rgb;
using PictureSource = std::shared_ptr<fw::Picture> (*)();

// A picture button: its pictures (1x and 2x), tooltip, behaviour and tints.
struct ImageButton {
  fw::design::Place place;
  PictureSource image = nullptr;
  PictureSource retinaImage = nullptr;
  const char* helpTag = "";
  bool latching = false;
  bool repeating = false;
  Rgb imageColor = 0xE3E3E3;
  Rgb imageColorHighlight = 0xFF0000;
};
void apply(borderlessButton& button, const ImageButton& design);

// The colours of a handle control (the sliders and the scroller).
struct HandleColours {
  Rgb border = 0x000000;
  Rgb borderShadow = 0x000000;
  Rgb fill = 0x000000;
  Rgb gradientStart = 0x000000;
  Rgb gradientEnd = 0x000000;
  Rgb gradientHighlightStart = 0x000000;
  Rgb gradientHighlightEnd = 0x000000;
  Rgb handleBorder = 0x000000;
};

struct HorizSlider {
  fw::design::Place place;
  int min = 0;
  int max = 100;
  int value = 0;
  bool smallHandle = false;
  bool fillProgress = false;
  Rgb fillProgressColour = 0xFF0000;
  HandleColours colours{};
};
void apply(customHorizSlider& slider, const HorizSlider& design);

struct VertScroll {
  fw::design::Place place;
  int min = 0;
  int max = 100;
  int value = 0;
  int contentHeight = 0;
  int transparency = 0;
  HandleColours colours{};
};
void apply(customVertScroll& scroller, const VertScroll& design);

// A double-resolution picture: the normal and the double-size form of one image.
struct RetinaImage {
  fw::design::Place place;
  PictureSource image = nullptr;
  PictureSource retinaImage = nullptr;
};
void apply(retinaImage& control, const RetinaImage& design);

}  // namespace controlDesigns
