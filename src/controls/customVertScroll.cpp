#include "controls/customVertScroll.h"

#include "platform/framework/Graphics.h"

customVertScroll::customVertScroll(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

customVertScroll::customVertScroll(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

void customVertScroll::CreateControls() {
  setBounds(Left(), Top(), 12, 300);
  mcanHandle = std::make_unique<childCanvas>(*this);
  childCanvas& h = *mcanHandle;
  h.setBounds(0, 0, 12, 12);
  h.setAcceptFocus(true);
  h.onPaint = [this](fw::Graphics& g) { canHandle_Paint(g); };
  h.onMouseDown = [this](int, int y) { return mModel.canHandle_MouseDown(y); };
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

  mtmrHideBar.setRunMode(fw::Timer::RunModes::Off);
  mtmrHideBar.setPeriod(50);
  mtmrHideBar.Action = [this] { mModel.tmrHideBar_Action(); };

  mModel.Changed = [this] {
    if (Changed) Changed();
  };
  mModel.handleMoved = [this] {
    childCanvas& handle = *mcanHandle;
    handle.placeTop(static_cast<int>(mModel.handleTop));
    if (handle.Height() != mModel.handleHeight) handle.setHeight(static_cast<int>(mModel.handleHeight));
    if (handle.Visible() != mModel.handleVisible) handle.setVisible(mModel.handleVisible);
    handle.Invalidate();
  };
  mModel.controlRepaint = [this] {
    Invalidate();
    mcanHandle->Invalidate();
  };
  mModel.startHideTimer = [this](int ms) {
    mtmrHideBar.setPeriod(ms);
    mtmrHideBar.setRunMode(fw::Timer::RunModes::Multiple);
    mtmrHideBar.Reset();
  };
  mModel.setHideTimerPeriod = [this](int ms) { mtmrHideBar.setPeriod(ms); };
  mModel.stopHideTimer = [this] { mtmrHideBar.setRunMode(fw::Timer::RunModes::Off); };
}

void customVertScroll::syncSize() {
  mModel.width = Width();
  mModel.height = Height();
}

void customVertScroll::setValue(Integer v) {
  syncSize();
  mModel.setValue(v);
}

void customVertScroll::setMax(Integer v) {
  syncSize();
  mModel.setMax(v);
}

void customVertScroll::Event_Open() {
  syncSize();
  mModel.Open();
}

bool customVertScroll::MouseDown(int, int y) {
  syncSize();
  return mModel.MouseDown(y);
}

void customVertScroll::MouseDrag(int, int y) {
  syncSize();
  mModel.MouseDrag(y);
}

void customVertScroll::MouseUp(int, int) { mModel.MouseUp(); }
void customVertScroll::MouseEnter() { mModel.MouseEnter(); }
void customVertScroll::MouseExit() { mModel.MouseExit(); }

void customVertScroll::canHandle_Paint(fw::Graphics& g) {
  g.setTransparency(static_cast<double>(mModel.handleTransparency()));
  const int w = Width() - 2;
  mcanHandle->placeWidth(w);
  mcanHandle->placeLeft(0);
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, w, false);
}
