#include "controls/pushButtonBase.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"

#include <algorithm>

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
    setMouseTransparent(true);
    setBounds(0, 0, 28, 23);
  }
  void KeyUp(const QString& key) override { mOwner.canFocus_KeyUp(key); }
  void GotFocus() override { mOwner.canFocus_GotFocus(); }
  void LostFocus() override { mOwner.canFocus_LostFocus(); }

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

pushButtonBase::~pushButtonBase() = default;

void pushButtonBase::construct() {
  mcanFocus = std::make_unique<FocusCanvas>(*this);
  mtmrRepeat.setRunMode(fw::Timer::RunModes::Off);
  mtmrRepeat.setPeriod(1000);
  mtmrRepeat.Action = [this] { tmrRepeat_Action(); };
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
  if (mboolFocus && UseFocusRing())
    g.DrawFocusRing(0, 0, g.Width(), g.Height(), std::min(g.Width(), g.Height()) / 2.0);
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

void pushButtonBase::MouseDrag(int x, int y) {
  // A held press gets no enter or exit: the pointer's place decides the look.
  const bool over = x >= 0 && y >= 0 && x < Width() && y < Height();
  if (over != mboolMouseOver) {
    mboolMouseOver = over;
    requestRepaint();
  }
}

void pushButtonBase::MouseUp(int x, int y) {
  mboolMouseDown = false;
  // Released outside the button: no click.
  mboolMouseOver = x >= 0 && y >= 0 && x < Width() && y < Height();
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

void pushButtonBase::canFocus_GotFocus() {
  mboolFocus = true;
  requestRepaint();
}
void pushButtonBase::canFocus_LostFocus() {
  mboolFocus = false;
  requestRepaint();
}

void pushButtonBase::Resized() { Event_Resized(); }

void pushButtonBase::Event_Resized() {
  if (mcanFocus) {
    mcanFocus->setWidth(Width());
    mcanFocus->setHeight(Height());
  }
}
