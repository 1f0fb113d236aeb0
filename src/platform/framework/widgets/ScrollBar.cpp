#include "platform/framework/widgets/ScrollBar.h"

#include "platform/framework/Invoke.h"

#include <QScrollBar>
#include <QSlider>

namespace fw {

RangeControl::RangeControl(fw::Window& host, QAbstractSlider* s) : Control(host, s) {
  connectSlider();
}
RangeControl::RangeControl(Control& host, QAbstractSlider* s) : Control(host, s) {
  connectSlider();
}

void RangeControl::connectSlider() {
  QAbstractSlider* s = slider();
  s->setFocusPolicy(Qt::StrongFocus);
  QObject::connect(s, &QAbstractSlider::valueChanged, s, [this] {
    if (ValueChanged) fw::invoke([&] { ValueChanged(); });
  });
}

QAbstractSlider* RangeControl::slider() const { return static_cast<QAbstractSlider*>(widget()); }
int RangeControl::Minimum() const { return slider() ? slider()->minimum() : 0; }
void RangeControl::setMinimum(int v) {
  if (slider()) slider()->setMinimum(v);
}
int RangeControl::Maximum() const { return slider() ? slider()->maximum() : 0; }
void RangeControl::setMaximum(int v) {
  if (slider()) slider()->setMaximum(v);
}
int RangeControl::Value() const { return slider() ? slider()->value() : 0; }
void RangeControl::setValue(int v) {
  if (slider()) slider()->setValue(v);
}
int RangeControl::LineStep() const { return slider() ? slider()->singleStep() : 1; }
void RangeControl::setLineStep(int v) {
  if (slider()) slider()->setSingleStep(v);
}
int RangeControl::PageStep() const { return slider() ? slider()->pageStep() : 1; }
void RangeControl::setPageStep(int v) {
  if (slider()) slider()->setPageStep(v);
}

ScrollBar::ScrollBar(fw::Window& host, bool vertical)
    : RangeControl(host, new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)) {}
ScrollBar::ScrollBar(Control& host, bool vertical)
    : RangeControl(host, new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)) {}

Slider::Slider(fw::Window& host, bool vertical)
    : RangeControl(host, new QSlider(vertical ? Qt::Vertical : Qt::Horizontal)) {}
Slider::Slider(Control& host, bool vertical)
    : RangeControl(host, new QSlider(vertical ? Qt::Vertical : Qt::Horizontal)) {}
void Slider::setLiveScroll(bool live) {
  if (widget()) static_cast<QSlider*>(widget())->setTracking(live);
}

}  // namespace fw
