#pragma once
// The framework's bevel button: a caption and an optional icon; as a toggle
// it keeps its pressed state in Value. Action runs on every press, through
// fw::invoke. GUI thread only.
#include "platform/framework/Control.h"

#include <QString>

#include <functional>
#include <memory>

namespace fw {

class Picture;

class BevelButton : public Control {
 public:
  explicit BevelButton(fw::Window& host);
  explicit BevelButton(Control& host);
  std::function<void()> Action;
  QString Caption() const;
  void setCaption(const QString& caption);
  void setIcon(const std::shared_ptr<Picture>& icon);
  bool Value() const;
  void setValue(bool down);
};

}  // namespace fw
