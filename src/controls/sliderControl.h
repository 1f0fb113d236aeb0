#pragma once
// What the horizontal and the vertical slider add to handleControl: the small-handle
// and progress-fill switches, the look cache reset, the press on the handle, and the
// opening that shrinks a small handle before the model places it. GUI thread only.
#include "controls/handleControl.h"

template <class Model>
class sliderControl : public handleControl<Model> {
  using Base = handleControl<Model>;

 public:
  bool SmallHandle() const { return this->mModel.SmallHandle(); }
  void setSmallHandle(bool v) { this->mModel.setSmallHandle(v); }
  bool FillProgress() const { return this->mModel.FillProgress(); }
  void setFillProgress(bool v) { this->mModel.setFillProgress(v); }

  // Drops the cached handle looks and repaints.
  void resetCache() {
    this->mKit.resetCache();
    this->Invalidate();
  }

  void Event_Open() override {
    this->syncSize();
    if (this->mModel.SmallHandle()) {
      this->mcanHandle->setWidth(15);
      this->mcanHandle->setHeight(15);
    }
    this->mModel.Open();
  }

 protected:
  using typename Base::Axis;

  sliderControl(fw::Window& host, Axis axis) : Base(host, axis) {}
  sliderControl(fw::Control& host, Axis axis) : Base(host, axis) {}

  // The slider's 19-point handle canvas at (left, top); a press on it starts a drag.
  void createSliderHandle(int left, int top) {
    Base::createHandle(left, top, 19, 19);
    this->mcanHandle->onMouseDown = [this](int, int) { return this->mModel.canHandle_MouseDown(); };
  }
};
