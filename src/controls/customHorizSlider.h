#pragma once
// The self-drawn horizontal slider: a rounded track, an optional progress fill up to
// the handle's centre, and the draggable, focusable handle canvas canHandle. The value
// logic lives in horizSliderModel; this class paints and routes the framework's events.
// Changed is raised synchronously at every placement of the handle (drag, track press,
// arrow key, assignment of value, min or max, and opening). GUI thread only.
#include "controls/horizSliderModel.h"
#include "controls/sliderControl.h"

class customHorizSlider : public sliderControl<horizSliderModel> {
 public:
  explicit customHorizSlider(fw::Window& host);
  explicit customHorizSlider(fw::Control& host);

  void setValue(Integer v);
  void setMin(Integer v);
  void setMax(Integer v);

  // Assigned directly by the sidebar: the colour of the progress fill.
  QColor FillProgressColour{0xFF, 0x00, 0x00};

  void Paint(fw::Graphics& g, const QRegion& areas) override;

 private:
  void CreateControls();
  void canHandle_Paint(fw::Graphics& g) override;
};
