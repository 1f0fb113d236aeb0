/*
 * A check box assembled from three children: a canvas for the box, a second canvas inside it for
 * the tick, and a label for the caption. A press on the control or a space key in the focused box
 * flips the state through setChecked, which invalidates both canvases and then raises Action. The
 * paint handlers read the stored state, focus and colours afresh, and draw at single or double
 * resolution according to the scale factor.
 */
#include "controls/customCheckBox.h"

#include "app/pictures.h"
#include "platform/framework/Graphics.h"

customCheckBox::customCheckBox(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

customCheckBox::customCheckBox(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

void customCheckBox::CreateControls() {
  // The size must be set first, because the label's width is taken from it below: 350 - 29 = 321.
  setBounds(Left(), Top(), 350, 18);
  mcanBox = std::make_unique<childCanvas>(*this);
  mcanBox->setBounds(2, 2, 14, 14);
  mcanBox->setAcceptFocus(true);
  mcanBox->onPaint = [this](fw::Graphics& g) { canBox_Paint(g); };
  mcanBox->onKeyDown = [this](const QString& key) { return canBox_KeyDown(key); };
  mcanBox->onGotFocus = [this] {
    mboolFocus = true;
    mcanBox->Invalidate();
  };
  mcanBox->onLostFocus = [this] {
    mboolFocus = false;
    mcanBox->Invalidate();
  };
  // The cast selects the constructor that takes a host control. Passing the childCanvas itself
  // would match the copy constructor instead.
  mcanTick = std::make_unique<childCanvas>(static_cast<fw::Control&>(*mcanBox));
  mcanTick->setBounds(4, 5, 10, 8);  // 2, 3 inside the box
  mcanTick->onPaint = [this](fw::Graphics& g) { canTick_Paint(g); };
  mlabCaption = std::make_unique<fw::Label>(*this);
  mlabCaption->setBounds(24, -1, Width() - 29, 18);
  mlabCaption->setText(QStringLiteral("Check Box Caption"));
  mlabCaption->setAlignment(Qt::AlignLeft);
  // The children take no presses, so every press on the control reaches its MouseDown.
  mcanBox->setMouseTransparent(true);
  mcanTick->setMouseTransparent(true);
}

// Raises Action on every assignment, from code as well as from the user, even if the value is
// unchanged. Action comes last, so its handler reads the new state; a handler that calls
// setChecked unconditionally would recurse.
void customCheckBox::setChecked(bool v) {
  mchecked = v;
  mcanBox->Invalidate();
  mcanTick->Invalidate();
  if (Action) Action();
}

void customCheckBox::setCaption(const QString& text) {
  mCaption = text;
  // Measured again because the control may have been resized since creation: a width of 120 leaves
  // 91 for the text.
  mlabCaption->setWidth(Width() - 29);
  mlabCaption->setText(text);
}

void customCheckBox::setFontColour(const QColor& c) {
  mFontColour = c;
  mlabCaption->setTextColor(c);
}

void customCheckBox::setFontSize(int size) {
  mFontSize = size;
  mlabCaption->setTextSize(size);
}

bool customCheckBox::MouseDown(int, int) {
  setChecked(!mchecked);
  return false;
}

bool customCheckBox::canBox_KeyDown(const QString& key) {
  if (!mboolFocus || key != QStringLiteral(" ")) return false;
  setChecked(!mchecked);
  return true;
}

void customCheckBox::canBox_Paint(fw::Graphics& g) {
  // Any scale other than exactly 1 is drawn at double size and fitted to the canvas at the end: a
  // 14 by 14 box becomes a 28 by 28 picture and the corner value goes from 5 to 10.
  const bool single = mKit.ScalingFactor() == 1.0f;
  const int w = single ? g.Width() : g.Width() * 2;
  const int h = single ? g.Height() : g.Height() * 2;
  const double a = single ? 5 : 10;
  drawingKit::PicturePtr p =
      drawingKit::bgGradient(w, h, {{0.0, mGradientStart}, {1.0, mGradientEnd}}, true);
  fw::Graphics& pg = p->Graphics();
  pg.setForeColor(mBorderColour);
  pg.DrawRoundRect(0, 0, w, h, a, a);
  // A second outline one pixel further in keeps the border as thick as at single size once the
  // doubled picture is scaled down.
  if (!single) pg.DrawRoundRect(1, 1, w - 2, h - 2, a, a);
  // The shape: outside the rounded rectangle the host's background shows.
  fw::Picture mask(w, h);
  mask.Graphics().setForeColor(Qt::black);
  mask.Graphics().FillRoundRect(0, 0, w, h, a, a);
  p->ClipToMask(mask);
  g.DrawPicture(*p, 0, 0, g.Width(), g.Height(), 0, 0, w, h);
  if (mboolFocus && UseFocusRing()) g.DrawFocusRing(0, 0, g.Width(), g.Height(), 5);
  // The tick is a child of the box and Qt repaints it with the box: no request needed,
  // so the two repaints never ask for each other.
}

void customCheckBox::canTick_Paint(fw::Graphics& g) {
  // Drawing nothing is what shows the unchecked state, since the empty box lies beneath.
  if (!mchecked) return;
  std::shared_ptr<fw::Picture> t =
      mKit.ScalingFactor() == 1.0f ? pictures::tick() : pictures::tickX2();
  if (!t) return;
  drawingKit::tintIcon(*t, mTickColour);
  g.DrawPicture(*t, 0, 0, g.Width(), g.Height(), 0, 0, t->Width(), t->Height());
}
