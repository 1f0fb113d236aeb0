#pragma once
// Interaction state of the horizontal slider, apart from its painting: value and
// bounds, the handle's place on the track, presses, drags and arrow keys, and the
// `Changed` event with its exact count. customHorizSlider owns one and mirrors the
// handle's place onto its canvas through the hooks (handleMoved: the handle's Left
// changed). UI thread only.
#include "controls/sliderModelBase.h"

class horizSliderModel : public sliderModelBase {
 public:
  horizSliderModel() : sliderModelBase(342, 17) {}

  Integer value() const { return mvalue; }
  void setValue(Integer v);
  Integer min() const { return mmin; }
  void setMin(Integer v);
  Integer max() const { return mmax; }
  void setMax(Integer v);

  // The handle's Left in points (its Top is the painters' business).
  Integer handleLeft = 36;

  // Container events, x in the control's coordinates; the press is always taken.
  bool MouseDown(Integer x);
  void MouseDrag(Integer x);
  // Handle events, x in the handle's coordinates.
  void canHandle_MouseDrag(Integer x);
  // Framework key code; true when the key was used.
  bool canHandle_KeyDown(int code);
  void Open();

 private:
  Integer travel() const { return width - handleSize - 1; }
  // The bound that the value may not pass: max, or min when the bounds are crossed
  // (the zoom slider's min follows the overview's width and may pass its max).
  Integer upperBound() const { return mmax < mmin ? mmin : mmax; }
  void positionHandle(Integer x, bool recalculate);
  void calculateValue();
  void setPositionFromValue();
  void checkBounds();
  void raiseChanged();

  Integer mvalue = 0;
  Integer mmin = 0;
  Integer mmax = 100;
  bool boolInternal = false;
};
