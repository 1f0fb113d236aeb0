#include "controls/selectText.h"

#include "controls/numberText.h"
#include "platform/framework/DesktopHabits.h"
#include "platform/framework/Graphics.h"

std::function<void()> selectText::focusTrackList;

selectText::selectText(fw::Window& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

selectText::selectText(fw::Control& host)
    : fw::ContainerControl(host), mKit([this] { return ScaleFactor(); }) {
  CreateControls();
}

void selectText::CreateControls() {
  setBounds(Left(), Top(), 62, 18);
  auto makeArrow = [this](int left, bool right) {
    auto arrow = std::make_unique<childCanvas>(*this);
    arrow->setBounds(left, 5, 10, 10);
    arrow->setEnabled(false);
    childCanvas* a = arrow.get();
    arrow->onPaint = [this, a, right](fw::Graphics& g) { paintArrow(g, right, a->Enabled()); };
    return arrow;
  };
  mPopupArrow2 = makeArrow(5, false);
  mTextField1 = std::make_unique<fw::TextField>(*this);
  mTextField1->setBounds(14, 2, 34, 14);
  mTextField1->setTextColor(Qt::black);
  mTextField1->setBackColor(QColor(0xB3, 0xB3, 0xB3));
  mTextField1->setTextSize(11);
  // "137%" in the desktop's font is as wide as the field: smaller, it keeps clear of the arrows.
  fw::setShrinkToFit(*mTextField1, true);
  mTextField1->setAlignment(Qt::AlignHCenter);
  mTextField1->setText(QStringLiteral("50%"));
  mTextField1->setLimitText(4);
  mTextField1->KeyDown = [this](const QString& key) { return TextField1_KeyDown(key); };
  mTextField1->GotFocus = [this] { TextField1_GotFocus(); };
  mTextField1->LostFocus = [this] { updatetext(); };
  mPopupArrow1 = makeArrow(50, true);
  mTimer1.setPeriod(200);
  mTimer1.setRunMode(fw::Timer::RunModes::Off);
  mTimer1.Action = [this] {
    mTextField1->SelectAll();
    mTimer1.setRunMode(fw::Timer::RunModes::Off);
  };
  // A disabled arrow takes no events of its own; the container watches the pointer and
  // enables the arrow under it, so it looks active only there.
  for (childCanvas* a : {mPopupArrow1.get(), mPopupArrow2.get()}) {
    a->setMouseTransparent(true);
  }
  // The pointer going from an arrow straight into the text field (they touch)
  // gives the container neither a move nor a leave: the field's enter switches
  // the arrows off.
  mTextField1->MouseEnter = [this] { MouseMove(-1, -1); };
}

selectText::~selectText() {}

void selectText::setBackgroundColour(const QColor& c) {
  mBackgroundColour = c;
  mTextField1->setBackColor(c);
  Invalidate();
}

void selectText::setTextColour(const QColor& c) {
  mTextColour = c;
  mTextField1->setTextColor(c);
  // The arrows are drawn in the text's colour.
  mPopupArrow1->Invalidate();
  mPopupArrow2->Invalidate();
}

void selectText::updatetext() {
  Integer n = numberText::read(mTextField1->Text());
  mTextField1->setLimitText(static_cast<int>(mmaxchars + 1));
  n = numberText::clamp(n, mminvalue, mmaxvalue);
  mTextField1->setText(numberText::format(n, mPercentage));
  if (updating) {
    updating = false;
    return;
  }
  mTextField1->SelectAll();
  mvalue = n;
  if (valueChanged) valueChanged();
}

void selectText::setValue(Integer v) {
  updating = true;
  mTextField1->setText(QString::number(v));
  updatetext();
}

void selectText::step(Integer delta) {
  if (!mTextField1->Enabled()) return;
  const Integer n = numberText::read(mTextField1->Text());
  mTextField1->setText(QString::number(n + delta));
  updatetext();
}

void selectText::addOne() { step(+1); }
void selectText::minusOne() { step(-1); }

void selectText::setEnabled(bool enabled) { mTextField1->setEnabled(enabled); }

bool selectText::TextField1_KeyDown(const QString& key) {
  // The second select-all is for the click that gave the focus, which may have placed
  // the caret; once the user types, it would replace what was typed.
  mTimer1.setRunMode(fw::Timer::RunModes::Off);
  switch (numberText::keyRule(keyCode(key))) {
    case numberText::KeyRule::Return:
      updatetext();
      if (focusTrackList) {
        focusTrackList();
      } else {
        SetFocus();
      }
      if (enterPressed) enterPressed();
      return true;
    case numberText::KeyRule::StepUp:
      addOne();
      return true;
    case numberText::KeyRule::StepDown:
      minusOne();
      return true;
    case numberText::KeyRule::Escape:
      updatetext();
      SetFocus();
      if (focusTrackList) focusTrackList();
      return true;
    case numberText::KeyRule::PassOn:
      return false;
    case numberText::KeyRule::Swallow:
      return true;
  }
  return true;
}

void selectText::TextField1_GotFocus() {
  mTextField1->setText(mTextField1->Text().remove(u'%'));
  mTextField1->setLimitText(static_cast<int>(mmaxchars));
  mTextField1->SelectAll();
  mTimer1.setRunMode(fw::Timer::RunModes::Single);
}

void selectText::Event_Open() {
  mTextField1->setText(QString::number(mvalue));
  updatetext();
}

QColor selectText::arrowColour(bool enabled) const {
  // Drawn like the number they step, so they show on the theme's background in both
  // appearances: in the text's colour under the pointer, half-way to the background
  // otherwise (the dimmed, disabled look).
  if (enabled) return mTextColour;
  return QColor((mTextColour.red() + mBackgroundColour.red()) / 2,
                (mTextColour.green() + mBackgroundColour.green()) / 2,
                (mTextColour.blue() + mBackgroundColour.blue()) / 2);
}

void selectText::paintArrow(fw::Graphics& g, bool right, bool enabled) {
  g.setForeColor(arrowColour(enabled));
  const double w = g.Width(), h = g.Height();
  const std::vector<QPointF> tri =
      right ? std::vector<QPointF>{{2, 1}, {w - 2, h / 2}, {2, h - 1}}
            : std::vector<QPointF>{{w - 2, 1}, {2, h / 2}, {w - 2, h - 1}};
  g.FillPolygon(tri);
  g.DrawPolygon(tri);
}

childCanvas* selectText::arrowAt(int x, int y) const {
  for (childCanvas* a : {mPopupArrow1.get(), mPopupArrow2.get()}) {
    if (x >= a->Left() && x < a->Left() + a->Width() && y >= a->Top() && y < a->Top() + a->Height())
      return a;
  }
  return nullptr;
}

void selectText::MouseMove(int x, int y) {
  childCanvas* over = arrowAt(x, y);
  for (childCanvas* a : {mPopupArrow1.get(), mPopupArrow2.get()}) {
    if (a->Enabled() != (a == over)) {
      a->setEnabled(a == over);
      a->Invalidate();
    }
  }
}

void selectText::MouseExit() { MouseMove(-1, -1); }

bool selectText::MouseDown(int x, int y) {
  // One step per press, no repeat while held, no drag.
  childCanvas* a = arrowAt(x, y);
  if (a == mPopupArrow1.get()) addOne();
  if (a == mPopupArrow2.get()) minusOne();
  return false;
}

void selectText::Paint(fw::Graphics& g, const QRegion&) {
  const FrameSource source{mBackgroundColour, mBorderShadow, mBorderColour, Width(), Height()};
  if (source != mFrameSource) {
    mKit.resetCache();
    mFrameSource = source;
  }
  drawingKit::PicturePtr frame = mKit.loadImage(QStringLiteral("n"));
  if (!frame) {
    // The selector truncates the scale before comparing it with 1.
    const bool single = static_cast<int>(mKit.ScalingFactor()) == 1;
    const int w = single ? Width() : Width() * 2;
    const int h = single ? Height() : Height() * 2;
    const double r = single ? Height() : Height() * 2;
    frame = std::make_shared<fw::Picture>(w, h);
    fw::Graphics& pg = frame->Graphics();
    pg.setForeColor(mBackgroundColour);
    pg.FillRoundRect(1, 1, w - 2, h - 2, r - 2, r - 2);
    pg.setForeColor(mBorderShadow);
    if (single) {
      pg.DrawRoundRect(1, 0, w - 2, h - 1, r - 2, r - 2);
    } else {
      pg.DrawRoundRect(1, 1, w - 2, h - 3, r - 4, r - 4);
    }
    pg.setForeColor(mBorderColour);
    pg.DrawRoundRect(0, 0, w, h, r, r);
    if (!single) pg.DrawRoundRect(1, 1, w - 2, h - 2, r - 2, r - 2);
    mKit.saveImage(frame, QStringLiteral("n"));
  }
  g.DrawPicture(*frame, 0, 0, g.Width(), g.Height(), 0, 0, frame->Width(), frame->Height());
}
