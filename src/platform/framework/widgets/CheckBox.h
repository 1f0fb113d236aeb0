#pragma once
// The framework's check box and radio button: a caption and a value. Action
// runs whenever the value changes, also by code, through fw::invoke. Radio
// buttons on one host exclude each other. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>

namespace fw {

class CheckBox : public Control {
 public:
  explicit CheckBox(fw::Window& host);
  explicit CheckBox(Control& host);
  std::function<void()> Action;
  QString Caption() const;
  void setCaption(const QString& caption);
  bool Value() const;
  void setValue(bool value);
};

class RadioButton : public Control {
 public:
  explicit RadioButton(fw::Window& host);
  explicit RadioButton(Control& host);
  std::function<void()> Action;
  QString Caption() const;
  void setCaption(const QString& caption);
  bool Value() const;
  void setValue(bool value);
};

}  // namespace fw
