#pragma once
// The framework's multi-line text field. TextChange runs on every change of
// the text, also by code. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>

namespace fw {

class TextArea : public Control {
 public:
  explicit TextArea(fw::Window& host);
  explicit TextArea(Control& host);
  std::function<void()> TextChange;
  QString Text() const;
  void setText(const QString& text);
  bool ReadOnly() const;
  void setReadOnly(bool readOnly);
};

}  // namespace fw
