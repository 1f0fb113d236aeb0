#include "controls/customHorizSlider.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

customHorizSlider::customHorizSlider(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

customHorizSlider::customHorizSlider(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

void customHorizSlider::CreateControls() {
  setBounds(Left(), Top(), 342, 17);
  mcanHandle = std::make_unique<childCanvas>(*this);
  childCanvas& h = *mcanHandle;
  h.setBounds(36, -1, 19, 19);
  h.setAcceptFocus(true);
  h.onPaint = [this](fw::Graphics& g) { canHandle_Paint(g); };
  h.onMouseDown = [this](int, int) { return mModel.canHandle_MouseDown(); };
  h.onMouseDrag = [this](int x, int) {
    syncSize();
    mModel.canHandle_MouseDrag(x);
  };
  h.onMouseUp = [this](int, int) { mModel.canHandle_MouseUp(); };
  h.onKeyDown = [this](const QString& key) {
    syncSize();
    return mModel.canHandle_KeyDown(keyCode(key));
  };
  h.onGotFocus = [this] { mModel.canHandle_GotFocus(); };
  h.onLostFocus = [this] { mModel.canHandle_LostFocus(); };

  mModel.Changed = [this] {
    if (Changed) Changed();
  };
  mModel.handleMoved = [this] {
    mcanHandle->placeLeft(static_cast<int>(mModel.handleLeft));
    mcanHandle->Invalidate();
  };
  mModel.controlRepaint = [this] { Invalidate(); };
}

void customHorizSlider::syncSize() {
  mModel.width = Width();
  mModel.height = Height();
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

void customHorizSlider::resetCache() {
  mKit.resetCache();
  Invalidate();
}

void customHorizSlider::Event_Open() {
  syncSize();
  if (mModel.SmallHandle()) {
    mcanHandle->setWidth(15);
    mcanHandle->setHeight(15);
  }
  mModel.Open();
}

bool customHorizSlider::MouseDown(int x, int) {
  syncSize();
  return mModel.MouseDown(x);
}

void customHorizSlider::MouseDrag(int x, int) {
  syncSize();
  mModel.MouseDrag(x);
}

void customHorizSlider::MouseUp(int, int) { mModel.MouseUp(); }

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
