#pragma once
// The framework's push button: a caption, the default role (Return presses
// it) and the cancel role (Escape presses it). Action runs on every press,
// through fw::invoke. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>

namespace fw {

class PushButton : public Control {
 public:
  explicit PushButton(fw::Window& host);
  explicit PushButton(Control& host);

  std::function<void()> Action;

  QString Caption() const;
  void setCaption(const QString& caption);
  bool Default() const { return mDefault; }
  void setDefault(bool isDefault);
  bool Cancel() const { return mCancel; }
  void setCancel(bool isCancel);
  // 0 the standard look, 3 a compact one.
  int ButtonStyle() const { return mStyle; }
  void setButtonStyle(int style);
  // Presses the button as a click does.
  void Push();

 private:
  class Button;
  bool mDefault = false;
  bool mCancel = false;
  int mStyle = 0;
};

}  // namespace fw
