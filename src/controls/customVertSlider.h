#pragma once
// The self-drawn vertical slider (the equaliser bands): value counted from the top, a
// rounded track down the centre, an optional progress fill from
// the handle's centre down, and the draggable, focusable handle canvas canHandle. The value
// logic lives in vertSliderModel; this class paints and routes the framework's events.
// Changed is raised synchronously at every placement of the handle (drag, track press,
// arrow key, assignment of value, and opening; min and max are plain stores). GUI thread only.
#include "controls/childCanvas.h"
#include "controls/drawingKit.h"
#include "controls/handleLooks.h"
#include "controls/vertSliderModel.h"
#include "platform/framework/ContainerControl.h"

#include <QColor>

#include <memory>
#include <optional>

class customVertSlider : public fw::ContainerControl {
 public:
  using Integer = vertSliderModel::Integer;

  explicit customVertSlider(fw::Window& host);
  explicit customVertSlider(fw::Control& host);

  std::function<void()> Changed;

  Integer value() const { return mModel.value(); }
  void setValue(Integer v);
  Integer min() const { return mModel.min(); }
  void setMin(Integer v) { mModel.setMin(v); }
  Integer max() const { return mModel.max(); }
  void setMax(Integer v) { mModel.setMax(v); }
  bool SmallHandle() const { return mModel.SmallHandle(); }
  void setSmallHandle(bool v) { mModel.setSmallHandle(v); }
  bool FillProgress() const { return mModel.FillProgress(); }
  void setFillProgress(bool v) { mModel.setFillProgress(v); }

  // The colour of the progress fill; shows at the next repaint.
  QColor FillProgressColour() const { return mFillProgressColour; }
  void setFillProgressColour(const QColor& c) { mFillProgressColour = c; }

  QColor fillColor() const { return mfillColor; }
  void setFillColor(const QColor& c) { mfillColor = c; }
  QColor borderColor() const { return mborderColor; }
  void setBorderColor(const QColor& c) { mborderColor = c; }
  QColor borderShadowColor() const { return mborderShadowColor; }
  void setBorderShadowColor(const QColor& c) { mborderShadowColor = c; }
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

  // Drops the cached handle looks and repaints.
  void resetCache();

  // Fixes the display scale that painting assumes (tests and off-screen renders).
  void setScalingFactorOverride(std::optional<float> factor) { mKit.setScalingFactorOverride(factor); }

  childCanvas& canHandle() { return *mcanHandle; }
  const vertSliderModel& model() const { return mModel; }

  void Event_Open() override;
  void Paint(fw::Graphics& g, const QRegion& areas) override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;

 private:
  void CreateControls();
  void syncSize();
  void canHandle_Paint(fw::Graphics& g);

  vertSliderModel mModel;
  drawingKit mKit;
  handleLooks mLooks;
  handleLooks::Colours mLook{QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43), QColor(0x37, 0x3F, 0x43),
                             QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43)};
  QColor mFillProgressColour{0xFF, 0x00, 0x00};
  QColor mfillColor{0x55, 0x55, 0x55};
  QColor mborderColor{0x33, 0x33, 0x33};
  QColor mborderShadowColor{0x55, 0x55, 0x55};
  std::unique_ptr<childCanvas> mcanHandle;
};
