/*
 * Places and paints a vertical slider whose model decides where the handle sits. Model callbacks
 * move the handle canvas and repaint the track, and Paint reads the same handle position back to
 * size the fill.
 */
#include "controls/customVertSlider.h"

#include "platform/framework/Graphics.h"

customVertSlider::customVertSlider(fw::Window& host) : sliderControl(host, Axis::Vertical) {
  CreateControls();
}

customVertSlider::customVertSlider(fw::Control& host) : sliderControl(host, Axis::Vertical) {
  CreateControls();
}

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
  // A track down the middle; the fill runs from the handle's centre to its bottom end.
  paintTrack(g, mFillProgressColour, [this](double pw, double ph, int k, double t) {
    const double left = pw / 2.0 - t / 2.0;
    // Handle units are multiplied by k to match pw and ph. With handleSize 14, handleTop 100, k 1
    // and ph 300, the centre is 107 and the fill is 191 high, ending at 298 like the track.
    const double centre =
        (static_cast<double>(mModel.handleSize) / 2.0 + static_cast<double>(mModel.handleTop)) * k;
    return TrackRects{QRectF(left, 2, t, ph - 4), QRectF(left, centre, t, ph - centre - 2)};
  });
}

void customVertSlider::canHandle_Paint(fw::Graphics& g) {
  // Centred across the control and cut to a whole number: width 17 with a 14-wide handle gives
  // 1.5, so left is 1.
  mcanHandle->placeLeft(static_cast<int>(Width() / 2.0 - mcanHandle->Width() / 2.0));
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, g.Height(), true);
}
