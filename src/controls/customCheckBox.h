#pragma once
// The self-drawn check box: a 14 × 14 gradient box with a rounded outline, a tick
// tinted in TickColour while checked, and a caption label. A press anywhere on the
// control, or Space while the box has the focus, toggles it. Every assignment of
// checked, from the user or from code and also of the value already held, repaints
// the box and raises Action synchronously. Nothing is cached. GUI thread only.
#include "controls/childCanvas.h"
#include "controls/drawingKit.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/widgets/Label.h"

#include <QColor>

#include <memory>
#include <optional>

class customCheckBox : public fw::ContainerControl {
 public:
  explicit customCheckBox(fw::Window& host);
  explicit customCheckBox(fw::Control& host);

  std::function<void()> Action;

  bool checked() const { return mchecked; }
  void setChecked(bool v);
  QColor BorderColour() const { return mBorderColour; }
  void setBorderColour(const QColor& c) { mBorderColour = c; }
  QString Caption() const { return mCaption; }
  void setCaption(const QString& text);
  QColor FontColour() const { return mFontColour; }
  void setFontColour(const QColor& c);
  int FontSize() const { return mFontSize; }
  void setFontSize(int size);
  QColor GradientStart() const { return mGradientStart; }
  void setGradientStart(const QColor& c) { mGradientStart = c; }
  QColor GradientEnd() const { return mGradientEnd; }
  void setGradientEnd(const QColor& c) { mGradientEnd = c; }
  QColor TickColour() const { return mTickColour; }
  void setTickColour(const QColor& c) { mTickColour = c; }

  void setScalingFactorOverride(std::optional<float> factor) {
    mKit.setScalingFactorOverride(factor);
  }

  childCanvas& canBox() { return *mcanBox; }
  childCanvas& canTick() { return *mcanTick; }
  fw::Label& labCaption() { return *mlabCaption; }
  bool boolFocus() const { return mboolFocus; }

  bool MouseDown(int x, int y) override;

 private:
  void CreateControls();
  void canBox_Paint(fw::Graphics& g);
  bool canBox_KeyDown(const QString& key);
  void canTick_Paint(fw::Graphics& g);

  drawingKit mKit;
  bool mchecked = false;
  bool mboolFocus = false;
  QColor mBorderColour{Qt::black};
  QString mCaption = QStringLiteral("Caption");
  QColor mFontColour{Qt::black};
  int mFontSize = 14;
  QColor mGradientStart{Qt::black};
  QColor mGradientEnd{Qt::black};
  QColor mTickColour{Qt::black};
  std::unique_ptr<childCanvas> mcanBox;
  std::unique_ptr<childCanvas> mcanTick;
  std::unique_ptr<fw::Label> mlabCaption;
};
