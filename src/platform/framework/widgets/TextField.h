#pragma once
// The framework's one-line text field. Its events go to the control that embeds it:
// KeyDown sees the key in the framework's codes before the field does (true = the
// key is consumed; Ctrl combinations, the Command-key editing commands, go straight
// to the field), GotFocus/LostFocus follow the keyboard focus, TextChange fires on
// every change of the text, also by code. GUI thread only.
#include "platform/framework/Control.h"

#include <QColor>
#include <QString>

#include <functional>

class QLineEdit;

namespace fw {

class TextField : public Control {
 public:
  explicit TextField(fw::Window& host);
  explicit TextField(Control& host);
  ~TextField() override;

  std::function<bool(const QString& key)> KeyDown;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  std::function<void()> TextChange;
  std::function<void()> MouseEnter;

  QString Text() const;
  void setText(const QString& text);
  // The most characters the user may type; 0 for no limit.
  int LimitText() const { return mLimit; }
  void setLimitText(int n);
  void SelectAll();
  // The grey hint shown while the field is empty.
  QString CueText() const;
  void setCueText(const QString& text);
  bool ReadOnly() const;
  void setReadOnly(bool readOnly);
  void setHasBorder(bool border);
  // The selected text.
  QString SelText() const;
  QColor TextColor() const { return mTextColor; }
  void setTextColor(const QColor& c);
  QColor BackColor() const { return mBackColor; }
  void setBackColor(const QColor& c);
  void setTextSize(double size);
  void setAlignment(Qt::Alignment alignment);

  // The window system's time stamp (milliseconds) of the last key press the
  // field received, 0 before the first: what a change of the text answered.
  quint64 LastKeyTime() const { return mLastKeyTime; }

  QLineEdit* lineEdit() const;

 private:
  class Edit;
  void attach();
  void applyStyle();
  int mLimit = 0;
  quint64 mLastKeyTime = 0;
  bool mStyling = false;
  QColor mTextColor = Qt::black;
  QColor mBackColor = Qt::white;
};

}  // namespace fw
