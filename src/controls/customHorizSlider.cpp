#include "controls/customHorizSlider.h"

#include "platform/framework/Graphics.h"

customHorizSlider::customHorizSlider(fw::Window& host) : sliderControl(host, Axis::Horizontal) {
  CreateControls();
}

customHorizSlider::customHorizSlider(fw::Control& host) : sliderControl(host, Axis::Horizontal) {
  CreateControls();
}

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
  // A track across the middle; the fill runs from its left end to the handle's centre.
  paintTrack(g, FillProgressColour, [this](double pw, double ph, int m, double t) {
    const double top = ph / 2.0 - t / 2.0;
    const double hw = static_cast<double>(mModel.handleSize);
    return TrackRects{
        QRectF(3, top, pw - 5, t),
        QRectF(4, top, (hw / 2.0 + static_cast<double>(mModel.handleLeft)) * m - 1, t)};
  });
}

void customHorizSlider::canHandle_Paint(fw::Graphics& g) {
  // Centre the handle across the track before drawing (and before the cache is asked).
  mcanHandle->placeTop(static_cast<int>(Height() / 2.0 - mcanHandle->Height() / 2.0));
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, g.Height(), true);
}
