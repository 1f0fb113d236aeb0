#include "controls/controlDesigns.h"

#include "controls/borderlessButton.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "controls/retinaImage.h"

namespace controlDesigns {

using fw::design::colour;

namespace {

template <class Handle>
void applyColours(Handle& c, const HandleColours& colours) {
  c.setBorderColor(colour(colours.border));
  c.setBorderShadowColor(colour(colours.borderShadow));
  c.setFillColor(colour(colours.fill));
  c.setGradientEnd(colour(colours.gradientEnd));
  c.setGradientHighlightEnd(colour(colours.gradientHighlightEnd));
  c.setGradientHighlightStart(colour(colours.gradientHighlightStart));
  c.setGradientStart(colour(colours.gradientStart));
  c.setHandleBorder(colour(colours.handleBorder));
}

}  // namespace

void apply(borderlessButton& button, const ImageButton& design) {
  if (design.image) button.setImage(design.image());
  if (design.retinaImage) button.setRetinaImage(design.retinaImage());
  fw::design::apply(button, design.place);
  button.setHelpTag(QString::fromUtf8(design.helpTag));
  button.setLatching(design.latching);
  button.setRepeating(design.repeating);
  button.setImageColor(colour(design.imageColor));
  button.setImageColorHighlight(colour(design.imageColorHighlight));
}

void apply(customHorizSlider& slider, const HorizSlider& design) {
  fw::design::apply(slider, design.place);
  applyColours(slider, design.colours);
  slider.FillProgressColour = colour(design.fillProgressColour);
  slider.setFillProgress(design.fillProgress);
  slider.setMax(design.max);
  slider.setMin(design.min);
  slider.setSmallHandle(design.smallHandle);
  slider.setValue(design.value);
}

void apply(customVertScroll& scroller, const VertScroll& design) {
  fw::design::apply(scroller, design.place);
  applyColours(scroller, design.colours);
  scroller.setContentHeight(design.contentHeight);
  scroller.setMax(design.max);
  scroller.setMin(design.min);
  scroller.setTransparency(design.transparency);
  scroller.setValue(design.value);
}

void apply(retinaImage& control, const RetinaImage& design) {
  fw::design::apply(control, design.place);
  if (design.image) control.setImage(design.image());
  if (design.retinaImage) control.setRetinaImage(design.retinaImage());
}

}  // namespace controlDesigns
