#include "platform/framework/widgets/ProgressBar.h"

#include <QProgressBar>

namespace fw {

namespace {
QProgressBar* makeBar() {
  auto* b = new QProgressBar;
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
