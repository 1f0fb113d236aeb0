/*
 * Turns Qt's widget events into the virtual handlers a canvas overrides. An inner QWidget receives
 * each event, records the button and modifiers on its owning Canvas, then calls the matching
 * handler through fw::invoke. The result of MouseDown decides whether the drags and the release
 * that follow are delivered, while the results of the wheel and key-down handlers decide whether
 * Qt passes the event on to the parent widget. The handlers here are defaults that do nothing.
 */
#include "platform/framework/Canvas.h"

#include "platform/framework/DesktopHabits.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace fw {

namespace {

// Whole notches, truncated toward zero, but never 0 for a real movement: 300 gives 2, while 30
// gives 1 and -30 gives -1, so the small deltas of a fine-grained wheel still count.
int wheelSteps(int angle) {
  if (angle == 0) return 0;
  const int steps = angle / 120;
  return steps != 0 ? steps : (angle > 0 ? 1 : -1);
}

}  // namespace

class Canvas::Widget : public QWidget {
 public:
  explicit Widget(Canvas* owner) : mOwner(owner) {
    // Without tracking Qt sends moves only while a button is down, and MouseMove would never run.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, false);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    Graphics g(&painter, width(), height());
    const QRegion areas = event->region();
    fw::invoke([&] { mOwner->Paint(g, areas); });
  }
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    // Stored before MouseDown runs, so that IsContextualClick already answers for this press
    // inside the handler.
    mOwner->mButton = event->button();
    mOwner->mModifiers = event->modifiers();
    bool track = false;
    fw::invoke([&] { track = mOwner->MouseDown(p.x(), p.y()); });
    mOwner->mTracking = track;
    // Comes after MouseDown, so a GotFocus caused by the click runs after it.
    if (mOwner->AcceptFocus()) setFocus(Qt::MouseFocusReason);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    mOwner->mModifiers = event->modifiers();
    if (event->buttons() != Qt::NoButton) {
      // With a button down after a press that MouseDown declined, neither MouseDrag nor MouseMove
      // runs.
      if (mOwner->mTracking) fw::invoke([&] { mOwner->MouseDrag(p.x(), p.y()); });
    } else {
      fw::invoke([&] { mOwner->MouseMove(p.x(), p.y()); });
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    mOwner->mModifiers = event->modifiers();
    if (mOwner->mTracking) {
      mOwner->mTracking = false;
      fw::invoke([&] { mOwner->MouseUp(p.x(), p.y()); });
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // Qt sends press, release, double-click, release; the framework raises a
    // MouseDown for the second press too, then DoubleClick.
    mousePressEvent(event);
    const QPoint p = event->position().toPoint();
    // When MouseDown accepts both presses the order is MouseDown, MouseUp, MouseDown, DoubleClick,
    // MouseUp.
    fw::invoke([&] { mOwner->DoubleClick(p.x(), p.y()); });
  }
  void enterEvent(QEnterEvent*) override {
    fw::invoke([&] { mOwner->MouseEnter(); });
  }
  void leaveEvent(QEvent*) override {
    fw::invoke([&] { mOwner->MouseExit(); });
  }
  void wheelEvent(QWheelEvent* event) override {
    const QPoint p = event->position().toPoint();
    // Qt counts a turn away from the user as positive; the handlers get the opposite sign, so an
    // angle of -120 arrives as dy = 1.
    const int dx = -wheelSteps(event->angleDelta().x());
    const int dy = -wheelSteps(event->angleDelta().y());
    mOwner->mModifiers = event->modifiers();
    // Keeps the fraction that the whole steps lose: at 3 lines per notch, an angle of -30 gives
    // 0.75 lines here but dy = 1.
    setCurrentWheel({-event->angleDelta().y() / 120.0 * QApplication::wheelScrollLines(),
                     -event->pixelDelta().y()});
    bool handled = false;
    fw::invoke([&] { handled = mOwner->MouseWheel(p.x(), p.y(), dx, dy); });
    event->setAccepted(handled);
  }
  void keyPressEvent(QKeyEvent* event) override {
    const QString key = keyText(event);
    mOwner->mModifiers = event->modifiers();
    bool handled = false;
    if (!key.isEmpty()) {
      fw::invoke([&] { handled = mOwner->KeyDown(key); });
    }
    event->setAccepted(handled);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    // Qt sends a release for every repeat of a held key; dropping these leaves one KeyUp, at the
    // real release, while KeyDown still repeats.
    if (event->isAutoRepeat()) {
      event->ignore();
      return;
    }
    const QString key = keyText(event);
    mOwner->mModifiers = event->modifiers();
    if (!key.isEmpty()) {
      fw::invoke([&] { mOwner->KeyUp(key); });
    }
    event->ignore();
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // A canvas made on a host that shows already is shown (and sized) while its control is
    // still being built: it has no Resized to run yet.
    if (!mBuilt) return;
    fw::invoke([&] { mOwner->Resized(); });
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    fw::invoke([&] { mOwner->GotFocus(); });
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    fw::invoke([&] { mOwner->LostFocus(); });
  }

 private:
  friend class Canvas;
  Canvas* mOwner;
  // Stays false until the Control base is complete; before that, a virtual call on the owner would
  // reach a Canvas not yet constructed.
  bool mBuilt = false;
};

// The widget gets `this` before the Canvas exists, so its constructor may only store the pointer.
Canvas::Canvas(fw::Window& host) : Control(host, new Widget(this)) {
  static_cast<Widget*>(widget())->mBuilt = true;
}
Canvas::Canvas(Control& host) : Control(host, new Widget(this)) {
  static_cast<Widget*>(widget())->mBuilt = true;
}
Canvas::~Canvas() = default;

bool Canvas::AcceptFocus() const {
  // The widget's focus policy is the only record of this setting; without a widget the answer is
  // false.
  return widget() != nullptr && widget()->focusPolicy() != Qt::NoFocus;
}
void Canvas::setAcceptFocus(bool accept) {
  if (widget()) widget()->setFocusPolicy(accept ? Qt::StrongFocus : Qt::NoFocus);
}

bool Canvas::Opaque() const {
  return widget() != nullptr && widget()->testAttribute(Qt::WA_OpaquePaintEvent);
}
void Canvas::setOpaque(bool opaque) {
  // Qt then no longer erases the background before painting, so Paint must cover every pixel of
  // the region it is given.
  if (widget()) widget()->setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

// The button is that of the last press, but the modifiers follow later mouse, wheel and key
// events, so the answer for a left press can change during a drag.
bool Canvas::IsContextualClick() const {
  return mButton == Qt::RightButton ||
         (mButton == Qt::LeftButton && mModifiers.testFlag(Qt::MetaModifier));
}

void Canvas::Paint(Graphics&, const QRegion&) {}
bool Canvas::MouseDown(int, int) { return false; }
void Canvas::MouseDrag(int, int) {}
void Canvas::MouseUp(int, int) {}
void Canvas::MouseEnter() {}
void Canvas::MouseExit() {}
void Canvas::MouseMove(int, int) {}
bool Canvas::MouseWheel(int, int, int, int) { return false; }
bool Canvas::KeyDown(const QString&) { return false; }
void Canvas::KeyUp(const QString&) {}
void Canvas::Resized() {}
void Canvas::GotFocus() {}
void Canvas::LostFocus() {}
void Canvas::DoubleClick(int, int) {}

}  // namespace fw
