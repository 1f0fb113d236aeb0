#pragma once
// The self-drawn vertical slider (the equaliser bands): value counted from the top, a
// rounded track down the centre, an optional progress fill from
// the handle's centre down, and the draggable, focusable handle canvas canHandle. The value
// logic lives in vertSliderModel; this class paints and routes the framework's events.
// Changed is raised synchronously at every placement of the handle (drag, track press,
// arrow key, assignment of value, and opening; min and max are plain stores). GUI thread only.
#include "controls/sliderControl.h"
#include "controls/vertSliderModel.h"

class customVertSlider : public sliderControl<vertSliderModel> {
 public:
  explicit customVertSlider(fw::Window& host);
  explicit customVertSlider(fw::Control& host);

  void setValue(Integer v);
  void setMin(Integer v) { mModel.setMin(v); }
  void setMax(Integer v) { mModel.setMax(v); }

  // The colour of the progress fill; shows at the next repaint.
  QColor FillProgressColour() const { return mFillProgressColour; }
  void setFillProgressColour(const QColor& c) { mFillProgressColour = c; }

  void Paint(fw::Graphics& g, const QRegion& areas) override;

 private:
  void CreateControls();
  void canHandle_Paint(fw::Graphics& g) override;

  QColor mFillProgressColour{0xFF, 0x00, 0x00};
};
