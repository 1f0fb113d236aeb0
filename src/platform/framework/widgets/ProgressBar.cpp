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
  b->setRange(0, mMaximum > 0 ? mMaximum : 1);
  b->setValue(mMaximum > 0 ? qBound(0, mValue, mMaximum) : 0);
  b->repaint();
}

}  // namespace fw
