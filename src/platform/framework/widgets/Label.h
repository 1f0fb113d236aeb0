#pragma once
// The framework's text label: one line of text in a font and colour, over a
// transparent or filled background. Mouse presses pass through to the control
// beneath (the framework's labels take none). GUI thread only.
#include "platform/framework/Control.h"

#include <QColor>
#include <QString>

class QLabel;

namespace fw {

class Label : public Control {
 public:
  explicit Label(fw::Window& host);
  explicit Label(Control& host);

  QString Text() const;
  void setText(const QString& text);
  QColor TextColor() const { return mTextColor; }
  void setTextColor(const QColor& c);
  // 0 is the default size; taken as a pixel size, as fw::Graphics does.
  double TextSize() const { return mTextSize; }
  void setTextSize(double size);
  // Qt::AlignLeft, Qt::AlignHCenter, …
  void setAlignment(Qt::Alignment alignment);
  // An opaque background in the colour, or none.
  void setBackColor(const QColor& c);
  bool Bold() const { return mBold; }
  void setBold(bool b);
  bool Italic() const { return mItalic; }
  void setItalic(bool b);
  bool Underline() const { return mUnderline; }
  void setUnderline(bool b);
  // Empty (or "System") for the system font.
  QString TextFont() const { return mFont; }
  void setTextFont(const QString& name);
  // Wraps at the label's width instead of keeping one line.
  bool Multiline() const { return mMultiline; }
  void setMultiline(bool m);

 private:
  QLabel* label() const;
  void applyStyle();
  QColor mTextColor = Qt::black;
  QColor mBackColor;
  double mTextSize = 0;
  QString mFont;
  bool mBold = false;
  bool mItalic = false;
  bool mUnderline = false;
  bool mMultiline = false;
};

}  // namespace fw
