#pragma once
// The framework's scroll bar and slider: Minimum … Maximum, Value, LineStep,
// PageStep. ValueChanged runs whenever the value changes, also by code,
// through fw::invoke; a slider with LiveScroll off reports only on release.
// GUI thread only.
#include "platform/framework/Control.h"

#include <functional>

class QAbstractSlider;

namespace fw {

class RangeControl : public Control {
 public:
  std::function<void()> ValueChanged;
  int Minimum() const;
  void setMinimum(int v);
  int Maximum() const;
  void setMaximum(int v);
  int Value() const;
  void setValue(int v);
  int LineStep() const;
  void setLineStep(int v);
  int PageStep() const;
  void setPageStep(int v);

 protected:
  RangeControl(fw::Window& host, QAbstractSlider* slider);
  RangeControl(Control& host, QAbstractSlider* slider);

 private:
  QAbstractSlider* slider() const;
  void connectSlider();
};

class ScrollBar : public RangeControl {
 public:
  explicit ScrollBar(fw::Window& host, bool vertical = true);
  explicit ScrollBar(Control& host, bool vertical = true);
};

class Slider : public RangeControl {
 public:
  explicit Slider(fw::Window& host, bool vertical = false);
  explicit Slider(Control& host, bool vertical = false);
  void setLiveScroll(bool live);
};

}  // namespace fw
