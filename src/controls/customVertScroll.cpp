/*
 * Connects the scroll model to the handle canvas and the hide timer. Value, max, opening and
 * pointer events are passed to the model, which answers through the callbacks installed in
 * CreateControls: they place, resize, show or repaint the handle and run the timer whose ticks go
 * back to the model.
 */
#include "controls/customVertScroll.h"

#include "platform/framework/Graphics.h"

customVertScroll::customVertScroll(fw::Window& host) : handleControl(host, Axis::Vertical) {
  CreateControls();
}

customVertScroll::customVertScroll(fw::Control& host) : handleControl(host, Axis::Vertical) {
  CreateControls();
}

void customVertScroll::CreateControls() {
  setBounds(Left(), Top(), 12, 300);
  createHandle(0, 0, 12, 12);
  // The bar remembers where on the handle the press fell, so a drag keeps that point
  // under the pointer.
  mcanHandle->onMouseDown = [this](int, int y) { return mModel.canHandle_MouseDown(y); };

  mtmrHideBar.setRunMode(fw::Timer::RunModes::Off);
  mtmrHideBar.setPeriod(50);
  mtmrHideBar.Action = [this] { mModel.tmrHideBar_Action(); };

  mModel.handleMoved = [this] {
    childCanvas& handle = *mcanHandle;
    handle.placeTop(static_cast<int>(mModel.handleTop));
    // The top is set on every call, but height and visibility only when they differ from the
    // model's.
    if (handle.Height() != mModel.handleHeight)
      handle.setHeight(static_cast<int>(mModel.handleHeight));
    if (handle.Visible() != mModel.handleVisible) handle.setVisible(mModel.handleVisible);
    handle.Invalidate();
  };
  mModel.controlRepaint = [this] {
    Invalidate();
    mcanHandle->Invalidate();
  };
  mModel.startHideTimer = [this](int ms) {
    mtmrHideBar.setPeriod(ms);
    // Multiple keeps the timer firing until stopHideTimer switches it off, so one start can serve
    // the wait and the fade steps, with setHideTimerPeriod changing the pace between them.
    mtmrHideBar.setRunMode(fw::Timer::RunModes::Multiple);
    mtmrHideBar.Reset();
  };
  mModel.setHideTimerPeriod = [this](int ms) { mtmrHideBar.setPeriod(ms); };
  mModel.stopHideTimer = [this] { mtmrHideBar.setRunMode(fw::Timer::RunModes::Off); };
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

void customVertScroll::MouseEnter() { mModel.MouseEnter(); }
void customVertScroll::MouseExit() { mModel.MouseExit(); }

void customVertScroll::canHandle_Paint(fw::Graphics& g) {
  // Set before the look is drawn, so a fade step needs only a repaint of the handle.
  g.setTransparency(static_cast<double>(mModel.handleTransparency()));
  // A 12-wide bar gets a 10-wide handle at its left edge, leaving 2 free on the right.
  const int w = Width() - 2;
  mcanHandle->placeWidth(w);
  mcanHandle->placeLeft(0);
  mLooks.paint(g, mKit, mLook, mModel.boolMouseDown, w, false);
}
