#pragma once
// The thin auto-hiding vertical scroll bar: no track, one handle sized from the share
// of the content that is visible. It shows while the pointer is over it, while it is
// pressed and after value or max is assigned, and fades out in ten 40 ms steps half a
// second later (tmrHideBar). The value logic lives in vertScrollModel; this class
// paints and routes the framework's events. Changed is raised synchronously at every
// placement of the handle. GUI thread only.
#include "controls/childCanvas.h"
#include "controls/drawingKit.h"
#include "controls/handleLooks.h"
#include "controls/vertScrollModel.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/Timer.h"

#include <QColor>

#include <memory>
#include <optional>

class customVertScroll : public fw::ContainerControl {
 public:
  using Integer = vertScrollModel::Integer;

  explicit customVertScroll(fw::Window& host);
  explicit customVertScroll(fw::Control& host);

  std::function<void()> Changed;

  Integer value() const { return mModel.value(); }
  void setValue(Integer v);
  Integer min() const { return mModel.min(); }
  void setMin(Integer v) { mModel.setMin(v); }
  Integer max() const { return mModel.max(); }
  void setMax(Integer v);
  Integer contentHeight() const { return mModel.contentHeight(); }
  void setContentHeight(Integer v) { mModel.setContentHeight(v); }
  Integer transparency() const { return mModel.transparency(); }
  void setTransparency(Integer v) { mModel.setTransparency(v); }

  QColor gradientStart() const { return mLook.gradientStart; }
  void setGradientStart(const QColor& c) { mLook.gradientStart = c; }
  QColor gradientEnd() const { return mLook.gradientEnd; }
  void setGradientEnd(const QColor& c) { mLook.gradientEnd = c; }
  QColor gradientHighlightStart() const { return mLook.gradientHighlightStart; }
  void setGradientHighlightStart(const QColor& c) { mLook.gradientHighlightStart = c; }
  QColor gradientHighlightEnd() const { return mLook.gradientHighlightEnd; }
  void setGradientHighlightEnd(const QColor& c) { mLook.gradientHighlightEnd = c; }
  QColor handleBorder() const { return mLook.handleBorder; }
  void setHandleBorder(const QColor& c) { mLook.handleBorder = c; }
  // Kept for the host; the bar draws no track.
  QColor fillColor() const { return mfillColor; }
  void setFillColor(const QColor& c) { mfillColor = c; }
  QColor borderColor() const { return mborderColor; }
  void setBorderColor(const QColor& c) { mborderColor = c; }
  QColor borderShadowColor() const { return mborderShadowColor; }
  void setBorderShadowColor(const QColor& c) { mborderShadowColor = c; }

  void setScalingFactorOverride(std::optional<float> factor) { mKit.setScalingFactorOverride(factor); }

  childCanvas& canHandle() { return *mcanHandle; }
  fw::Timer& tmrHideBar() { return mtmrHideBar; }
  const vertScrollModel& model() const { return mModel; }

  void Event_Open() override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseEnter() override;
  void MouseExit() override;

 private:
  void CreateControls();
  void syncSize();
  void canHandle_Paint(fw::Graphics& g);

  vertScrollModel mModel;
  drawingKit mKit;
  handleLooks mLooks;
  handleLooks::Colours mLook{QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43), QColor(0x37, 0x3F, 0x43),
                             QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43)};
  QColor mfillColor{0x55, 0x55, 0x55};
  QColor mborderColor{0x33, 0x33, 0x33};
  QColor mborderShadowColor{0x55, 0x55, 0x55};
  std::unique_ptr<childCanvas> mcanHandle;
  fw::Timer mtmrHideBar;
};
