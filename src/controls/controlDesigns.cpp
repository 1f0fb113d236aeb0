/*
 * Copies plain design records onto live controls, with one overload for each pairing of control
 * and record. Every overload hands the record's place to fw::design::apply and passes the
 * remaining values through the control's own members, so side effects of a setter, such as a
 * repaint or a callback, happen here too. Pictures are held in the records as functions and are
 * fetched only when a design is applied, so a table of designs needs no loaded pictures. Two paths
 * are shared: a template sets the colours of handle controls, and the dropdown builds on the flat
 * button's overload.
 */
#include "controls/controlDesigns.h"

#include "controls/borderlessButton.h"
#include "controls/customCheckBox.h"
#include "controls/customDropdown.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "controls/customVertSlider.h"
#include "controls/imageButton.h"
#include "controls/retinaImage.h"
#include "controls/selectText.h"
#include "controls/stopFilter.h"

namespace controlDesigns {

using fw::design::colour;

namespace {

// A template because it needs nothing from Handle except these eight setters; the horizontal
// slider and the scroller both go through it, whatever their base classes.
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
  // A null function pointer leaves the button's present picture alone. A function that returns a
  // null picture is different: that null is passed on and replaces the picture.
  if (design.image) button.setImage(design.image());
  if (design.retinaImage) button.setRetinaImage(design.retinaImage());
  fw::design::apply(button, design.place);
  button.setHelpTag(QString::fromUtf8(design.helpTag));
  button.setLatching(design.latching);
  button.setRepeating(design.repeating);
  button.setImageColor(colour(design.imageColor));
  button.setImageColorHighlight(colour(design.imageColorHighlight));
}

void apply(imageButton& button, const ImageButton& design) {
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
  // The range goes in before the value, so that setValue already meets the final limits: for a 0
  // to 200 slider at 150, the default maximum of 100 is gone by then.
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

// The record carries no colours, so the slider keeps the ones it has.
void apply(customVertSlider& slider, const VertSlider& design) {
  fw::design::apply(slider, design.place);
  slider.setMax(design.max);
  slider.setMin(design.min);
  slider.setValue(design.value);
  slider.setSmallHandle(design.smallHandle);
  slider.setFillProgress(design.fillProgress);
}

void apply(customCheckBox& box, const CheckBox& design) {
  fw::design::apply(box, design.place);
  box.setCaption(QString::fromUtf8(design.caption));
  box.setFontSize(design.fontSize);
  // setChecked raises Action even when the state stays the same, so a handler bound before this
  // call runs during setup; one bound afterwards does not.
  box.setChecked(design.checked);
}

void apply(selectText& box, const SelectText& design) {
  fw::design::apply(box, design.place);
  box.setMinvalue(design.minvalue);
  box.setMaxvalue(design.maxvalue);
  box.setValueProperty(design.value);
  box.setMaxchars(design.maxchars);
  box.setPercentage(design.percentage);
}

void apply(flatButtonText& button, const FlatButton& design) {
  fw::design::apply(button, design.place);
  button.setCaption(QString::fromUtf8(design.caption));
  button.setTextOnly(design.textOnly);
  button.setFontName(QString::fromUtf8(design.fontName));
  button.setFontSize(design.fontSize);
  button.setFontBold(design.fontBold);
  button.setBorderLeft(design.borderLeft);
  button.setBorderRight(design.borderRight);
  button.setBorderRadius(design.borderRadius);
  button.setUseShadow(design.useShadow);
  button.setLatching(design.latching);
  button.setRepeating(design.repeating);
  button.canFocus().setAcceptFocus(design.takesFocus);
}

void apply(customDropdown& dropdown, const FlatButton& design) {
  // The cast picks the flatButtonText overload. Without it, the call would resolve to this same
  // function and recurse without end.
  apply(static_cast<flatButtonText&>(dropdown), design);
  dropdown.setValue(false);
  // takesFocus is used twice for a dropdown: the flat button's overload lets the canvas accept
  // focus, and this line switches the focus ring to match.
  dropdown.setUseFocusRing(design.takesFocus);
}

void apply(stopFilter& strip, const StopFilter& design) {
  fw::design::apply(strip, design.place);
  strip.setLeftBar(design.leftBar);
  strip.setRightBar(design.rightBar);
  strip.setCurrentLeft(design.currentLeft);
  strip.setCurrentRight(design.currentRight);
}

void apply(retinaImage& control, const RetinaImage& design) {
  fw::design::apply(control, design.place);
  if (design.image) control.setImage(design.image());
  if (design.retinaImage) control.setRetinaImage(design.retinaImage());
}

}  // namespace controlDesigns
