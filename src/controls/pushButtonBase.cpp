#include "controls/pushButtonBase.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

const QString kSpace = QStringLiteral(" ");

}  // namespace

// The keyboard-focus surface: a transparent canvas over the whole button. It
// takes the focus (Tab) and lets every mouse event through to the button;
// keys it does not handle go on to the button's KeyDown.
class pushButtonBase::FocusCanvas : public fw::Canvas {
 public:
  FocusCanvas(pushButtonBase& owner) : fw::Canvas(static_cast<fw::Control&>(owner)), mOwner(owner) {
    setAcceptFocus(true);
    widget()->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setBounds(0, 0, 28, 23);
  }
  void GotFocus() override { mOwner.canFocus_GotFocus(); }
  void LostFocus() override { mOwner.canFocus_LostFocus(); }

 private:
  pushButtonBase& mOwner;
};

// Delivers what fw::Canvas has no event for: the key-up of the focus canvas
// and the button's resize. Both run through fw::invoke like every event.
class pushButtonBase::EventRelay : public QObject {
 public:
  explicit EventRelay(pushButtonBase& owner) : mOwner(owner) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease && watched == mOwner.mcanFocus->widget()) {
      auto* key = static_cast<QKeyEvent*>(event);
      // A held key repeats as release/press pairs on some platforms; only the
      // real release counts.
      if (!key->isAutoRepeat()) {
        const QString text = fw::keyText(key);
        fw::invoke([&] { mOwner.canFocus_KeyUp(text); });
      }
    } else if (event->type() == QEvent::Resize && watched == mOwner.widget()) {
      fw::invoke([&] { mOwner.Event_Resized(); });
    }
    return false;
  }

 private:
  pushButtonBase& mOwner;
};

pushButtonBase::pushButtonBase(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  construct();
}

pushButtonBase::pushButtonBase(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  construct();
}

pushButtonBase::~pushButtonBase() {
  if (mRelay) {
    if (widget()) widget()->removeEventFilter(mRelay.get());
    if (mcanFocus && mcanFocus->widget()) mcanFocus->widget()->removeEventFilter(mRelay.get());
  }
}

void pushButtonBase::construct() {
  mcanFocus = std::make_unique<FocusCanvas>(*this);
  mtmrRepeat.setRunMode(fw::Timer::RunModes::Off);
  mtmrRepeat.setPeriod(1000);
  mtmrRepeat.Action = [this] { tmrRepeat_Action(); };
  mRelay = std::make_unique<EventRelay>(*this);
  widget()->installEventFilter(mRelay.get());
  mcanFocus->widget()->installEventFilter(mRelay.get());
  setBounds(0, 0, 58, 26);
  // The widget may not get a resize event before it is shown.
  Event_Resized();
}

fw::Canvas& pushButtonBase::canFocus() { return *mcanFocus; }

void pushButtonBase::setValue(bool v) { mvalue = v; }

void pushButtonBase::resetCache() {
  mKit.resetCache();
  requestRepaint();
}

void pushButtonBase::raiseClick() {
  if (Click) Click();
}

void pushButtonBase::Paint(fw::Graphics& g, const QRegion&) {
  paintLooks(g, highlightLook());
  if (PaintEvent) PaintEvent(g);
}

bool pushButtonBase::MouseDown(int x, int y) {
  mboolMouseDown = true;
  pressStarted();
  if (mRepeating) {
    if (clicksAtRepeatingPress()) raiseClick();
    mtmrRepeat.setPeriod(750);
    mtmrRepeat.setRunMode(fw::Timer::RunModes::Multiple);
  }
  if (mLatching) setValue(!mvalue);
  requestRepaint();
  if (MouseDownEvent) MouseDownEvent(x, y);
  return true;
}

void pushButtonBase::MouseUp(int x, int y) {
  mboolMouseDown = false;
  if ((mboolMouseOver || mLatching) && !mRepeating) raiseClick();
  if (mRepeating) {
    mtmrRepeat.setRunMode(fw::Timer::RunModes::Off);
    repeatingReleased();
  }
  requestRepaint();
  if (MouseUpEvent) MouseUpEvent(x, y);
}

void pushButtonBase::MouseEnter() {
  mboolMouseOver = true;
  requestRepaint();
  if (MouseEnterEvent) MouseEnterEvent();
}

void pushButtonBase::MouseExit() {
  mboolMouseOver = false;
  requestRepaint();
  if (MouseExitEvent) MouseExitEvent();
}

void pushButtonBase::tmrRepeat_Action() {
  mtmrRepeat.setPeriod(100);
  raiseClick();
}

bool pushButtonBase::KeyDown(const QString& key) {
  if (mboolFocus && key == kSpace) {
    mboolMouseDown = true;
    requestRepaint();
    return true;
  }
  if (KeyDownEvent) KeyDownEvent(key);
  return false;
}

void pushButtonBase::canFocus_KeyUp(const QString& key) {
  if (mboolFocus && key == kSpace) {
    mboolMouseDown = false;
    // The focus canvas is transparent and covers the button: repainting it
    // repaints the button, so the normal look returns.
    requestRepaint();
    raiseClick();
  }
}

void pushButtonBase::canFocus_GotFocus() { mboolFocus = true; }
void pushButtonBase::canFocus_LostFocus() { mboolFocus = false; }

void pushButtonBase::Event_Resized() {
  if (mcanFocus) {
    mcanFocus->setWidth(Width());
    mcanFocus->setHeight(Height());
  }
}
