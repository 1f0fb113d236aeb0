#pragma once
// The thin auto-hiding vertical scroll bar: no track, one handle sized from the share
// of the content that is visible. It shows while the pointer is over it, while it is
// pressed and after value or max is assigned, and fades out in ten 40 ms steps half a
// second later (tmrHideBar). The value logic lives in vertScrollModel; this class
// paints and routes the framework's events. Changed is raised synchronously at every
// placement of the handle. The track colours (fillColor, borderColor,
// borderShadowColor) are kept for the host; the bar draws no track. GUI thread only.
#include "controls/handleControl.h"
#include "controls/vertScrollModel.h"
#include "platform/framework/Timer.h"

class customVertScroll : public handleControl<vertScrollModel> {
 public:
  explicit customVertScroll(fw::Window& host);
  explicit customVertScroll(fw::Control& host);

  void setValue(Integer v);
  void setMin(Integer v) { mModel.setMin(v); }
  void setMax(Integer v);
  Integer contentHeight() const { return mModel.contentHeight(); }
  void setContentHeight(Integer v) { mModel.setContentHeight(v); }
  Integer transparency() const { return mModel.transparency(); }
  void setTransparency(Integer v) { mModel.setTransparency(v); }

  fw::Timer& tmrHideBar() { return mtmrHideBar; }

  void Event_Open() override;
  void MouseEnter() override;
  void MouseExit() override;

 private:
  void CreateControls();
  void canHandle_Paint(fw::Graphics& g) override;

  fw::Timer mtmrHideBar;
};
