#pragma once

#include "platform/framework/Design.h"

#include <memory>

namespace fw {
class Picture;
}
class borderlessButton;
class customCheckBox;
class customDropdown;
class customHorizSlider;
class customVertScroll;
class customVertSlider;
class flatButtonText;
class imageButton;
class retinaImage;
class selectText;
class stopFilter;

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
void apply(imageButton& button, const ImageButton& design);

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

// A vertical slider: max and min are applied before value (its value counts down
// from max).
struct VertSlider {
  fw::design::Place place;
  int min = 0;
  int max = 100;
  int value = 0;
  bool smallHandle = false;
  bool fillProgress = false;
};
void apply(customVertSlider& slider, const VertSlider& design);

// A check box with an optional caption.
struct CheckBox {
  fw::design::Place place;
  const char* caption = "";
  int fontSize = 0;
  bool checked = false;
};
void apply(customCheckBox& box, const CheckBox& design);

// A numeric value box.
struct SelectText {
  fw::design::Place place;
  int minvalue = 0;
  int maxvalue = 100;
  int value = 0;
  int maxchars = 3;
  bool percentage = false;
};
void apply(selectText& box, const SelectText& design);

// A flat text button (and the dropdown button, which is one with an arrow).
struct FlatButton {
  fw::design::Place place;
  const char* caption = "";
  bool textOnly = true;
  const char* fontName = "";
  int fontSize = 0;
  bool fontBold = false;
  bool borderLeft = true;
  bool borderRight = true;
  int borderRadius = 5;
  bool useShadow = true;
  bool latching = false;
  bool repeating = false;
  bool takesFocus = true;
};
void apply(flatButtonText& button, const FlatButton& design);
void apply(customDropdown& dropdown, const FlatButton& design);

// The stop-band strip: its block's edges and its band range.
struct StopFilter {
  fw::design::Place place;
  int leftBar = 0;
  int rightBar = 0;
  int currentLeft = 0;
  int currentRight = 0;
};
void apply(stopFilter& strip, const StopFilter& design);

// A double-resolution picture: the normal and the double-size form of one image.
struct RetinaImage {
  fw::design::Place place;
  PictureSource image = nullptr;
  PictureSource retinaImage = nullptr;
};
void apply(retinaImage& control, const RetinaImage& design);

}  // namespace controlDesigns
