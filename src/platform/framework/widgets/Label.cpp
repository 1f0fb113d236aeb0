#include "platform/framework/widgets/Label.h"

#include <QLabel>

namespace fw {

namespace {
QLabel* makeLabel() {
  auto* l = new QLabel;
  l->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  l->setTextFormat(Qt::PlainText);
  return l;
}
}  // namespace

Label::Label(fw::Window& host) : Control(host, makeLabel()) { applyStyle(); }
Label::Label(Control& host) : Control(host, makeLabel()) { applyStyle(); }

QLabel* Label::label() const { return static_cast<QLabel*>(widget()); }

QString Label::Text() const { return label() ? label()->text() : QString(); }
void Label::setText(const QString& text) {
  if (label()) label()->setText(text);
}
void Label::setTextColor(const QColor& c) {
  mTextColor = c;
  applyStyle();
}
void Label::setTextSize(double size) {
  mTextSize = size;
  applyStyle();
}
void Label::setAlignment(Qt::Alignment alignment) {
  if (label()) label()->setAlignment(alignment | (mMultiline ? Qt::AlignTop : Qt::AlignVCenter));
}
void Label::setBackColor(const QColor& c) {
  mBackColor = c;
  applyStyle();
}

void Label::setBold(bool b) {
  mBold = b;
  applyStyle();
}
void Label::setItalic(bool b) {
  mItalic = b;
  applyStyle();
}
void Label::setUnderline(bool b) {
  mUnderline = b;
  applyStyle();
}
void Label::setTextFont(const QString& name) {
  mFont = name;
  applyStyle();
}
void Label::setMultiline(bool m) {
  mMultiline = m;
  if (label()) {
    label()->setWordWrap(m);
    label()->setAlignment((label()->alignment() & Qt::AlignHorizontal_Mask) |
                          (m ? Qt::AlignTop : Qt::AlignVCenter));
  }
}

void Label::applyStyle() {
  QLabel* l = label();
  if (!l) return;
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, mTextColor);
  if (mBackColor.isValid()) pal.setColor(QPalette::Window, mBackColor);
  l->setPalette(pal);
  l->setAutoFillBackground(mBackColor.isValid());
  QFont f = l->font();
  f.setPixelSize(mTextSize > 0 ? static_cast<int>(mTextSize) : 13);
  if (!mFont.isEmpty() && mFont != QLatin1String("System")) f.setFamily(mFont);
  f.setBold(mBold);
  f.setItalic(mItalic);
  f.setUnderline(mUnderline);
  l->setFont(f);
}

}  // namespace fw
