#include "platform/framework/widgets/ScrollBar.h"

#include "platform/framework/Invoke.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace fw {

namespace {

// A scroll bar that keeps its last painting while nothing it shows changes: a repaint of a
// strip of it (a playhead's line crosses the detail view's bar ten times a second while a
// track plays) copies the painting back instead of having the style draw the whole bar
// again. While the pointer is over it or a mouse button is held, and in a style whose bars
// come and go, it is drawn as QScrollBar draws it.
class KeptScrollBar final : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionSlider option;
    initStyleOption(&option);
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) {
      // Bars that come and go show what lies under them.
      if (style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
      }
      mKept = QPixmap();
      QScrollBar::paintEvent(event);
      return;
    }
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const Shown shown{option.rect,
                      static_cast<int>(option.state),
                      option.palette.cacheKey(),
                      option.minimum,
                      option.maximum,
                      option.sliderPosition,
                      option.sliderValue,
                      option.singleStep,
                      option.pageStep,
                      static_cast<int>(option.direction),
                      devicePixelRatioF(),
                      style()};
    if (mKept.isNull() || !(shown == mShown)) {
      mKept = QPixmap(size() * shown.scale);
      mKept.setDevicePixelRatio(shown.scale);
      mKept.fill(Qt::transparent);
      QPainter kept(&mKept);
      style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &kept, this);
      kept.end();
      mShown = shown;
      // A bar the style fills to its edges is opaque: what lies under a strip of it is not
      // painted again before the strip is.
      const QImage drawn = mKept.toImage();
      bool filled = !drawn.isNull();
      for (int y = 0; filled && y < drawn.height(); ++y) {
        for (int x = 0; filled && x < drawn.width(); ++x) filled = qAlpha(drawn.pixel(x, y)) == 255;
      }
      setAttribute(Qt::WA_OpaquePaintEvent, filled);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, mKept);
  }

 private:
  // What the kept painting shows.
  struct Shown {
    QRect rect;
    int state = 0;
    qint64 palette = 0;
    int minimum = 0, maximum = 0, position = 0, value = 0, singleStep = 0, pageStep = 0;
    int direction = 0;
    double scale = 1;
    const QStyle* style = nullptr;
    bool operator==(const Shown&) const = default;
  };
  QPixmap mKept;
  Shown mShown;
};

}  // namespace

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
    : RangeControl(host, new KeptScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)) {}
ScrollBar::ScrollBar(Control& host, bool vertical)
    : RangeControl(host, new KeptScrollBar(vertical ? Qt::Vertical : Qt::Horizontal)) {}

Slider::Slider(fw::Window& host, bool vertical)
    : RangeControl(host, new QSlider(vertical ? Qt::Vertical : Qt::Horizontal)) {}
Slider::Slider(Control& host, bool vertical)
    : RangeControl(host, new QSlider(vertical ? Qt::Vertical : Qt::Horizontal)) {}
void Slider::setLiveScroll(bool live) {
  if (widget()) static_cast<QSlider*>(widget())->setTracking(live);
}

}  // namespace fw
