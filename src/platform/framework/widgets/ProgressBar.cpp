#include "platform/framework/widgets/ProgressBar.h"

#include <QPaintEvent>
#include <QProgressBar>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace fw {

namespace {

// Qt's bar, painted with the rectangle being painted as the painter's clip, which
// leaves every pixel as it was. Unclipped, Qt's raster engine hands a run of more than
// some hundred spans to its painting threads and waits for them, and the style draws the
// bar's lines one pixel a span: each paint of a bar a few hundred pixels wide woke those
// threads and waited for them (on a busy machine, for a processor each time), many times
// a second while a long operation steps it. Clipped, the spans go a few at a time, painted
// on this thread.
class ClippedBar : public QProgressBar {
 protected:
  void paintEvent(QPaintEvent* event) override {
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    QStylePainter painter(this);
    painter.setClipRect(event->rect());
    painter.drawControl(QStyle::CE_ProgressBar, option);
  }
};

QProgressBar* makeBar() {
  auto* b = new ClippedBar;
  b->setTextVisible(false);
  b->setRange(0, 1);  // Qt animates a busy bar for a maximum of 0
  b->setValue(0);
  return b;
}
}  // namespace

ProgressBar::ProgressBar(fw::Window& host) : Control(host, makeBar()) {}
ProgressBar::ProgressBar(Control& host) : Control(host, makeBar()) {}

void ProgressBar::setValue(int value) {
  mValue = value;
  show();
}

void ProgressBar::setMaximum(int maximum) {
  mMaximum = maximum;
  show();
}

void ProgressBar::show() {
  auto* b = static_cast<QProgressBar*>(widget());
  if (!b) return;
  const int maximum = mMaximum > 0 ? mMaximum : 1;
  const int value = mMaximum > 0 ? qBound(0, mValue, mMaximum) : 0;
  if (b->maximum() == maximum && b->value() == value) return;
  // Painted once, here: a new value paints the bar at once by itself too, and a long
  // operation steps its bar every frame, each paint waiting for the painting threads.
  b->setUpdatesEnabled(false);
  b->setRange(0, maximum);
  b->setValue(value);
  b->setUpdatesEnabled(true);
  b->repaint();
}

}  // namespace fw
