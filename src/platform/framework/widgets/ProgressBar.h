#pragma once
// The framework's progress bar: Value of Maximum, redrawn at once, and once, when
// either changes (long operations on the GUI thread show their progress without
// waiting for the event loop). A Maximum of 0 shows an empty bar. GUI thread only.
#include "platform/framework/Control.h"

namespace fw {

class ProgressBar : public Control {
 public:
  explicit ProgressBar(fw::Window& host);
  explicit ProgressBar(Control& host);
  int Value() const { return mValue; }
  void setValue(int value);
  int Maximum() const { return mMaximum; }
  void setMaximum(int maximum);

 private:
  void show();
  int mValue = 0;
  int mMaximum = 0;
};

}  // namespace fw
