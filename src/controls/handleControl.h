#pragma once

#include <algorithm>
// What the two sliders and the scroll bar share around their handle: the model that
// holds the interaction logic, the drawing kit and the handle's looks, the handle
// canvas with the event bindings the three have in common, the container's press,
// drag and release routed along the control's axis, and the colour properties hosts
// assign (the handle's five, and the track's three, which the scroll bar keeps without
// drawing a track). Each control adds its size, the press on its handle, its track and
// the setters whose routing differs. The control keeps the model's width and height
// current before every call that reads them. GUI thread only.
#include "controls/childCanvas.h"
#include "controls/drawingKit.h"
#include "controls/handleLooks.h"
#include "platform/framework/ContainerControl.h"

#include <QColor>

#include <functional>
#include <memory>
#include <optional>

template <class Model>
class handleControl : public fw::ContainerControl {
 public:
  using Integer = typename Model::Integer;

  std::function<void()> Changed;

  Integer value() const { return mModel.value(); }
  Integer min() const { return mModel.min(); }
  Integer max() const { return mModel.max(); }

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

  // Fixes the display scale that painting assumes (tests and off-screen renders).
  void setScalingFactorOverride(std::optional<float> factor) {
    mKit.setScalingFactorOverride(factor);
  }

  // Drops the cached handle looks and repaints.
  void resetCache() {
    mKit.resetCache();
    Invalidate();
  }

  childCanvas& canHandle() { return *mcanHandle; }
  const Model& model() const { return mModel; }

  bool MouseDown(int x, int y) override {
    syncSize();
    return mModel.MouseDown(along(x, y));
  }
  void MouseDrag(int x, int y) override {
    syncSize();
    mModel.MouseDrag(along(x, y));
  }
  void MouseUp(int, int) override { mModel.MouseUp(); }

 protected:
  // Which pointer coordinate the model reads: the track runs along it.
  enum class Axis { Horizontal, Vertical };

  handleControl(fw::Window& host, Axis axis)
      : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }), mAxis(axis) {}
  handleControl(fw::Control& host, Axis axis)
      : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }), mAxis(axis) {}

  // Makes the focusable handle canvas at the given bounds and binds what every handle
  // does: paint through canHandle_Paint, drag along the axis, release, arrow keys and
  // focus; and passes the model's Changed on to the host. The press on the handle is
  // the control's to bind.
  void createHandle(int left, int top, int width, int height) {
    mcanHandle = std::make_unique<childCanvas>(*this);
    childCanvas& h = *mcanHandle;
    h.setBounds(left, top, width, height);
    h.setAcceptFocus(true);
    h.onPaint = [this](fw::Graphics& g) {
      canHandle_Paint(g);
      // The keyboard focus shows as the platform's ring round the handle.
      if (mcanHandle->HasFocus() && this->UseFocusRing()) {
        g.DrawFocusRing(0, 0, g.Width(), g.Height(), std::min(g.Width(), g.Height()));
      }
    };
    h.onMouseDrag = [this](int x, int y) {
      syncSize();
      mModel.canHandle_MouseDrag(along(x, y));
    };
    h.onMouseUp = [this](int, int) { mModel.canHandle_MouseUp(); };
    h.onKeyDown = [this](const QString& key) {
      syncSize();
      return mModel.canHandle_KeyDown(keyCode(key));
    };
    h.onGotFocus = [this] {
      mModel.canHandle_GotFocus();
      mcanHandle->Invalidate();
    };
    h.onLostFocus = [this] {
      mModel.canHandle_LostFocus();
      mcanHandle->Invalidate();
    };

    mModel.Changed = [this] {
      if (Changed) Changed();
    };
  }

  virtual void canHandle_Paint(fw::Graphics& g) = 0;

  void syncSize() {
    mModel.width = Width();
    mModel.height = Height();
  }

  Model mModel;
  drawingKit mKit;
  handleLooks mLooks;
  handleLooks::Colours mLook{QColor(0x51, 0x5B, 0x61), QColor(0x37, 0x3F, 0x43),
                             QColor(0x37, 0x3F, 0x43), QColor(0x51, 0x5B, 0x61),
                             QColor(0x37, 0x3F, 0x43)};
  QColor mfillColor{0x55, 0x55, 0x55};
  QColor mborderColor{0x33, 0x33, 0x33};
  QColor mborderShadowColor{0x55, 0x55, 0x55};
  std::unique_ptr<childCanvas> mcanHandle;

 private:
  Integer along(int x, int y) const { return mAxis == Axis::Horizontal ? x : y; }

  Axis mAxis;
};
