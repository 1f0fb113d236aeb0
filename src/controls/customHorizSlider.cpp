#include "controls/customHorizSlider.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

customHorizSlider::customHorizSlider(fw::Window& host) : sliderControl(host, Axis::Horizontal) { CreateControls(); }

customHorizSlider::customHorizSlider(fw::Control& host) : sliderControl(host, Axis::Horizontal) { CreateControls(); }

void customHorizSlider::CreateControls() {
  setBounds(Left(), Top(), 342, 17);
  createSliderHandle(36, -1);
  mModel.handleMoved = [this] {
    mcanHandle->placeLeft(static_cast<int>(mModel.handleLeft));
    mcanHandle->Invalidate();
  };
  mModel.controlRepaint = [this] { Invalidate(); };
}

void customHorizSlider::setValue(Integer v) {
  syncSize();
  mModel.setValue(v);
}

void customHorizSlider::setMin(Integer v) {
  syncSize();
  mModel.setMin(v);
}

void customHorizSlider::setMax(Integer v) {
  syncSize();
  mModel.setMax(v);
}

void customHorizSlider::Paint(fw::Graphics& g, const QRegion&) {
  // The track is cheap and follows the handle: drawn afresh at every paint, at double
  // density whenever the display is not exactly 1x, then scaled into the control.
  const bool single = mKit.ScalingFactor() == 1.0f;
  const int m = single ? 1 : 2;
  const double t = single ? 5 : 10;
  fw::Picture p(g.Width() * m, g.Height() * m);
  const double pw = p.Width();
  const double ph = p.Height();
  const double top = ph / 2.0 - t / 2.0;
  fw::Graphics& pg = p.Graphics();
  pg.setForeColor(mfillColor);
  pg.FillRoundRect(3, top, pw - 5, t, t, t);
  if (mModel.FillProgress()) {
    const double hw = static_cast<double>(mModel.handleSize);
    pg.setForeColor(FillProgressColour);
    pg.FillRoundRect(4, top, (hw / 2.0 + static_cast<double>(mModel.handleLeft)) * m - 1, t, t, t);
  }
  pg.setForeColor(mborderColor);
  pg.DrawRoundRect(3, top, pw - 5, t, t, t);
  g.DrawPicture(p, 0, 0, g.Width(), g.Height(), 0, 0, pw, ph);
}

void customHorizSlider::canHandle_Paint(fw::Graphics& g) {
  // Centre the handle across the track before drawing (and before the cache is asked).
  mcanHandle->placeTop(static_cast<int>(Height() / 2.0 - mcanHandle->Height() / 2.0));
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, g.Height(), true);
}
