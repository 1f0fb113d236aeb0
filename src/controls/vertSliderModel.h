#pragma once
// Interaction state of the vertical slider, apart from its painting. The value counts
// from the top: the stored mvalue runs from min (handle at the top) to max (bottom),
// and value() reads max − mvalue. customVertSlider owns one (handleMoved: the handle's
// Top changed). UI thread only.
#include "controls/sliderModelBase.h"

class vertSliderModel : public sliderModelBase {
 public:
  vertSliderModel() : sliderModelBase(17, 300) {}

  Integer value() const { return mmax - mvalue; }
  void setValue(Integer v);
  Integer min() const { return mmin; }
  void setMin(Integer v) { mmin = v; }
  Integer max() const { return mmax; }
  void setMax(Integer v) { mmax = v; }

  Integer handleTop = 14;

  bool MouseDown(Integer y);
  void MouseDrag(Integer y);
  void canHandle_MouseDrag(Integer y);
  bool canHandle_KeyDown(int code);
  void Open();

 private:
  Integer travel() const { return height - handleSize - 1; }
  void positionHandle(Integer pos, bool byUser);
  void calculateValue();
  void setPositionFromValue();
  void checkBounds();

  Integer mvalue = 0;
  Integer mmin = 0;
  Integer mmax = 100;
};
