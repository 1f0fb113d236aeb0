#include "controls/customVertSlider.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

customVertSlider::customVertSlider(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

customVertSlider::customVertSlider(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

void customVertSlider::CreateControls() {
  setBounds(Left(), Top(), 17, 300);
  mcanHandle = std::make_unique<childCanvas>(*this);
  childCanvas& h = *mcanHandle;
  h.setBounds(-1, 14, 19, 19);
  h.setAcceptFocus(true);
  h.onPaint = [this](fw::Graphics& g) { canHandle_Paint(g); };
  h.onMouseDown = [this](int, int) { return mModel.canHandle_MouseDown(); };
  h.onMouseDrag = [this](int, int y) {
    syncSize();
    mModel.canHandle_MouseDrag(y);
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
    mcanHandle->placeTop(static_cast<int>(mModel.handleTop));
    mcanHandle->Invalidate();
  };
  mModel.controlRepaint = [this] { Invalidate(); };
}

void customVertSlider::syncSize() {
  mModel.width = Width();
  mModel.height = Height();
}

void customVertSlider::setValue(Integer v) {
  syncSize();
  mModel.setValue(v);
}

void customVertSlider::resetCache() {
  mKit.resetCache();
  Invalidate();
}

void customVertSlider::Event_Open() {
  syncSize();
  if (mModel.SmallHandle()) {
    mcanHandle->setWidth(15);
    mcanHandle->setHeight(15);
  }
  mModel.Open();
}

bool customVertSlider::MouseDown(int, int y) {
  syncSize();
  return mModel.MouseDown(y);
}

void customVertSlider::MouseDrag(int, int y) {
  syncSize();
  mModel.MouseDrag(y);
}

void customVertSlider::MouseUp(int, int) { mModel.MouseUp(); }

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
