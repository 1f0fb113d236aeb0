#include "platform/framework/widgets/TextField.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace fw {

class TextField::Edit : public QLineEdit {
 public:
  explicit Edit(TextField* owner) : mOwner(owner) {
    setFrame(false);
    connect(this, &QLineEdit::textChanged, this, [this] {
      if (mOwner->TextChange) fw::invoke([&] { mOwner->TextChange(); });
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const QString key = keyText(event);
    bool consumed = false;
    // Ctrl stands for the Command key: its combinations are the field's own editing
    // commands (copy, paste, select all, undo), which never reach KeyDown.
    const bool command = event->modifiers().testFlag(Qt::ControlModifier);
    if (!command && !key.isEmpty() && mOwner->KeyDown) {
      fw::invoke([&] { consumed = mOwner->KeyDown(key); });
    }
    if (consumed) {
      event->accept();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  void enterEvent(QEnterEvent* event) override {
    QLineEdit::enterEvent(event);
    if (mOwner->MouseEnter) fw::invoke([&] { mOwner->MouseEnter(); });
  }
  bool focusNextPrevChild(bool next) override { return QLineEdit::focusNextPrevChild(next); }
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    mOwner->applyStyle();
    if (mOwner->GotFocus) fw::invoke([&] { mOwner->GotFocus(); });
  }
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    mOwner->applyStyle();
    if (mOwner->LostFocus) fw::invoke([&] { mOwner->LostFocus(); });
  }

 private:
  TextField* mOwner;
};

TextField::TextField(fw::Window& host) : Control(host, new Edit(this)) { applyStyle(); }
TextField::TextField(Control& host) : Control(host, new Edit(this)) { applyStyle(); }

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
  mBorder = border;
  if (lineEdit()) lineEdit()->setFrame(border);
}
int TextField::SelStart() const {
  if (!lineEdit()) return 0;
  return lineEdit()->hasSelectedText() ? lineEdit()->selectionStart()
                                       : lineEdit()->cursorPosition();
}
void TextField::setSelStart(int start) {
  if (lineEdit()) lineEdit()->setCursorPosition(start);
}
int TextField::SelLength() const { return lineEdit() ? lineEdit()->selectionLength() : 0; }
void TextField::setSelLength(int length) {
  if (!lineEdit()) return;
  const int start = SelStart();
  lineEdit()->setSelection(start, length);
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
  lineEdit()->setFont(f);
}
void TextField::setAlignment(Qt::Alignment alignment) {
  if (lineEdit()) lineEdit()->setAlignment(alignment);
}

void TextField::applyStyle() {
  if (!lineEdit()) return;
  QPalette pal = lineEdit()->palette();
  pal.setColor(QPalette::Text, mTextColor);
  pal.setColor(QPalette::Base, mBackColor);
  // The selection shows only while the field has the focus; a field that keeps its
  // text selected after a commit looks plain once the focus has gone.
  const QPalette system = QApplication::palette(lineEdit());
  const bool focused = lineEdit()->hasFocus();
  pal.setColor(QPalette::Highlight, focused ? system.color(QPalette::Highlight) : mBackColor);
  pal.setColor(QPalette::HighlightedText,
               focused ? system.color(QPalette::HighlightedText) : mTextColor);
  lineEdit()->setPalette(pal);
}

}  // namespace fw
