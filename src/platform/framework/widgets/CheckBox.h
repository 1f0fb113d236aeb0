#pragma once
// The framework's check box and radio button: a caption and a value. Action
// runs whenever the value changes, also by code, through fw::invoke. Radio
// buttons on one host exclude each other. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>

class QAbstractButton;

namespace fw {

class ToggleButton : public Control {
 public:
  std::function<void()> Action;
  QString Caption() const;
  void setCaption(const QString& caption);
  bool Value() const;
  void setValue(bool value);

 protected:
  ToggleButton(fw::Window& host, QAbstractButton* button);
  ToggleButton(Control& host, QAbstractButton* button);

 private:
  QAbstractButton* button() const;
  void connectButton();
};

class CheckBox : public ToggleButton {
 public:
  explicit CheckBox(fw::Window& host);
  explicit CheckBox(Control& host);
};

class RadioButton : public ToggleButton {
 public:
  explicit RadioButton(fw::Window& host);
  explicit RadioButton(Control& host);
};

}  // namespace fw
