#include "platform/framework/widgets/TextField.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"
#include "platform/framework/SharedStyle.h"
#include "platform/framework/SystemColors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>

namespace fw {

namespace {

// A field that shrinks its text to fit (fw::setShrinkToFit) shows a text wider than what it
// leaves for text in a smaller size, down to 7 pixels; else in the size asked for.
void fitText(QLineEdit* edit) {
  const int asked = edit->property("fwTextSize").isValid() ? edit->property("fwTextSize").toInt()
                                                           : edit->font().pixelSize();
  if (asked <= 0) return;
  QFont f = edit->font();
  int size = asked;
  f.setPixelSize(size);
  if (edit->property("fwShrinkToFit").toBool()) {
    // What QLineEdit leaves for the text: its contents less its frame and the 2-pixel
    // margins on either side, and one more on either side to keep clear of what lies beside.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame()
                           ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                           : 0;
    const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const int room = inside.width() - 2 * 2 - 2;
    while (size > 7 && QFontMetrics(f).horizontalAdvance(edit->text()) > room) {
      f.setPixelSize(--size);
    }
  }
  if (f != edit->font()) edit->setFont(f);
}

// The desktop's style, except that a field shows its caret beside a selection only
// while it has the keyboard focus: Qt asks the style whenever the selection changes,
// also for a field selected by code after the focus has gone, and its caret then
// stayed on ("+3|").
class CaretOnlyWithFocus : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_BlinkCursorWhenTextSelected && widget != nullptr &&
        !widget->hasFocus()) {
      return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

class TextField::Edit : public QLineEdit {
 public:
  Edit() {
    setFrame(false);
    setStyle(sharedStyle<CaretOnlyWithFocus>());
    connect(this, &QLineEdit::textChanged, this, [this] {
      fitText(this);
      if (mOwner != nullptr && mOwner->TextChange) fw::invoke([&] { mOwner->TextChange(); });
    });
  }
  // Calls reach the control only while it is whole: from the end of its
  // constructor to the start of its destructor.
  void attach(TextField* owner) { mOwner = owner; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (mOwner != nullptr) mOwner->mLastKeyTime = event->timestamp();
    const QString key = keyText(event);
    bool consumed = false;
    // Ctrl stands for the Command key: its combinations are the field's own editing
    // commands (copy, paste, select all, undo), which never reach KeyDown.
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    if (!command && !key.isEmpty() && mOwner != nullptr && mOwner->KeyDown) {
      fw::invoke([&] { consumed = mOwner->KeyDown(key); });
    }
    if (consumed) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QLineEdit::resizeEvent(event);
    fitText(this);
  }
  bool event(QEvent* event) override {
    const bool done = QLineEdit::event(event);
    if (event->type() == QEvent::DynamicPropertyChange) fitText(this);  // fw::setShrinkToFit
    return done;
  }
  void enterEvent(QEnterEvent* event) override {
    QLineEdit::enterEvent(event);
    if (mOwner != nullptr && mOwner->MouseEnter) fw::invoke([&] { mOwner->MouseEnter(); });
  }
  void changeEvent(QEvent* event) override {
    QLineEdit::changeEvent(event);
    // The default colours stand for the system's: take them anew when the
    // application's palette changes with the appearance.
    if (mOwner != nullptr && event->type() == QEvent::PaletteChange) mOwner->applyStyle();
  }
  bool focusNextPrevChild(bool next) override { return QLineEdit::focusNextPrevChild(next); }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    if (mOwner == nullptr) return;
    mOwner->applyStyle();
    if (mOwner->GotFocus) fw::invoke([&] { mOwner->GotFocus(); });
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    if (mOwner == nullptr) return;
    mOwner->applyStyle();
    if (mOwner->LostFocus) fw::invoke([&] { mOwner->LostFocus(); });
  }

 private:
  TextField* mOwner = nullptr;
};

TextField::TextField(fw::Window& host) : Control(host, new Edit) { attach(); }
TextField::TextField(Control& host) : Control(host, new Edit) { attach(); }
TextField::~TextField() {
  if (auto* edit = static_cast<Edit*>(widget())) edit->attach(nullptr);
}
void TextField::attach() {
  static_cast<Edit*>(widget())->attach(this);
  applyStyle();
}

QLineEdit* TextField::lineEdit() const { return static_cast<QLineEdit*>(widget()); }

QString TextField::Text() const { return lineEdit() ? lineEdit()->text() : QString(); }
void TextField::setText(const QString& text) {
  if (lineEdit()) lineEdit()->setText(text);
}
void TextField::setLimitText(int n) {
  mLimit = n;
  // QLineEdit cuts text longer than its maximum; the framework's limit only stops
  // typing, so text set by code keeps its length.
  if (lineEdit())
    lineEdit()->setMaxLength(n > 0 ? qMax(n, static_cast<int>(lineEdit()->text().size())) : 32767);
}
void TextField::SelectAll() {
  if (lineEdit()) lineEdit()->selectAll();
}
QString TextField::CueText() const {
  return lineEdit() ? lineEdit()->placeholderText() : QString();
}
void TextField::setCueText(const QString& text) {
  if (lineEdit()) lineEdit()->setPlaceholderText(text);
}
bool TextField::ReadOnly() const { return lineEdit() && lineEdit()->isReadOnly(); }
void TextField::setReadOnly(bool readOnly) {
  if (lineEdit()) lineEdit()->setReadOnly(readOnly);
}
void TextField::setHasBorder(bool border) {
  if (lineEdit()) lineEdit()->setFrame(border);
}
QString TextField::SelText() const { return lineEdit() ? lineEdit()->selectedText() : QString(); }
void TextField::setTextColor(const QColor& c) {
  mTextColor = c;
  applyStyle();
}
void TextField::setBackColor(const QColor& c) {
  mBackColor = c;
  applyStyle();
}
void TextField::setTextSize(double size) {
  if (!lineEdit()) return;
  QFont f = lineEdit()->font();
  f.setPixelSize(size > 0 ? static_cast<int>(size) : 13);
  // The size asked for, which a field that shrinks its text to fit goes back to.
  lineEdit()->setProperty("fwTextSize", f.pixelSize());
  lineEdit()->setFont(f);
  fitText(lineEdit());
}

void TextField::setAlignment(Qt::Alignment alignment) {
  if (lineEdit()) lineEdit()->setAlignment(alignment);
}

void TextField::applyStyle() {
  // Setting the palette raises a palette change of its own.
  if (!lineEdit() || mStyling) return;
  const QScopedValueRollback styling(mStyling, true);
  QPalette pal = lineEdit()->palette();
  const QColor text = systemOr(mTextColor, QPalette::Text);
  const QColor back = systemOr(mBackColor, QPalette::Base);
  pal.setColor(QPalette::Text, text);
  pal.setColor(QPalette::Base, back);
  // The selection shows only while the field has the focus; a field that keeps its
  // text selected after a commit looks plain once the focus has gone.
  const QPalette system = QApplication::palette(lineEdit());
  const bool focused = lineEdit()->hasFocus();
  pal.setColor(QPalette::Highlight, focused ? system.color(QPalette::Highlight) : back);
  pal.setColor(QPalette::HighlightedText, focused ? system.color(QPalette::HighlightedText) : text);
  lineEdit()->setPalette(pal);
}

}  // namespace fw
