#include "controls/customVertSlider.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

customVertSlider::customVertSlider(fw::Window& host) : sliderControl(host, Axis::Vertical) { CreateControls(); }

customVertSlider::customVertSlider(fw::Control& host) : sliderControl(host, Axis::Vertical) { CreateControls(); }

void customVertSlider::CreateControls() {
  setBounds(Left(), Top(), 17, 300);
  createSliderHandle(-1, 14);
  mModel.handleMoved = [this] {
    mcanHandle->placeTop(static_cast<int>(mModel.handleTop));
    mcanHandle->Invalidate();
  };
  mModel.controlRepaint = [this] { Invalidate(); };
}

void customVertSlider::setValue(Integer v) {
  syncSize();
  mModel.setValue(v);
}

void customVertSlider::Paint(fw::Graphics& g, const QRegion&) {
  const bool single = mKit.ScalingFactor() == 1.0f;
  const int k = single ? 1 : 2;
  const double t = single ? 5 : 10;
  fw::Picture p(g.Width() * k, g.Height() * k);
  const double pw = p.Width();
  const double ph = p.Height();
  const double left = pw / 2.0 - t / 2.0;
  fw::Graphics& pg = p.Graphics();
  pg.setForeColor(mfillColor);
  pg.FillRoundRect(left, 2, t, ph - 4, t, t);
  if (mModel.FillProgress()) {
    const double centre = (static_cast<double>(mModel.handleSize) / 2.0 + static_cast<double>(mModel.handleTop)) * k;
    pg.setForeColor(mFillProgressColour);
    pg.FillRoundRect(left, centre, t, ph - centre - 2, t, t);
  }
  pg.setForeColor(mborderColor);
  pg.DrawRoundRect(left, 2, t, ph - 4, t, t);
  g.DrawPicture(p, 0, 0, g.Width(), g.Height(), 0, 0, pw, ph);
}

void customVertSlider::canHandle_Paint(fw::Graphics& g) {
  mcanHandle->placeLeft(static_cast<int>(Width() / 2.0 - mcanHandle->Width() / 2.0));
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, g.Height(), true);
}
