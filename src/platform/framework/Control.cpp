#include "platform/framework/Control.h"

#include "platform/framework/Window.h"

namespace fw {

Control::Control(fw::Window& host, QWidget* widget) : mWidget(widget), mWindow(&host) {
  widget->setParent(host.widget());
  widget->setVisible(true);
}

Control::Control(Control& host, QWidget* widget) : mWidget(widget), mWindow(host.mWindow), mParent(&host) {
  widget->setParent(host.widget());
  widget->setVisible(true);
}

Control::~Control() { delete mWidget.data(); }

int Control::Left() const { return mWidget ? mWidget->x() : 0; }
int Control::Top() const { return mWidget ? mWidget->y() : 0; }
int Control::Width() const { return mWidget ? mWidget->width() : 0; }
int Control::Height() const { return mWidget ? mWidget->height() : 0; }
void Control::setLeft(int x) { setBounds(x, Top(), Width(), Height()); }
void Control::setTop(int y) { setBounds(Left(), y, Width(), Height()); }
void Control::setWidth(int w) { setBounds(Left(), Top(), w, Height()); }
void Control::setHeight(int h) { setBounds(Left(), Top(), Width(), h); }

void Control::setBounds(int x, int y, int w, int h) {
  if (mWidget) {
    mWidget->setGeometry(x, y, qMax(0, w), qMax(0, h));
  }
}

bool Control::Enabled() const { return mWidget && mWidget->isEnabled(); }
void Control::setEnabled(bool enabled) {
  if (mWidget) mWidget->setEnabled(enabled);
}

// The control's own visibility, independent of whether its window shows.
bool Control::Visible() const { return mVisible; }
void Control::setVisible(bool visible) {
  mVisible = visible;
  if (mWidget) mWidget->setVisible(visible);
}

double Control::ScaleFactor() const { return mWidget ? mWidget->devicePixelRatioF() : 1.0; }

void Control::SetFocus() {
  if (mWidget) mWidget->setFocus(Qt::OtherFocusReason);
}
bool Control::HasFocus() const { return mWidget && mWidget->hasFocus(); }

void Control::Refresh() {
  if (mWidget) mWidget->repaint();
}
void Control::Invalidate() {
  if (mWidget) mWidget->update();
}

}  // namespace fw
