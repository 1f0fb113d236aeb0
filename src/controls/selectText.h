#pragma once
// The numeric value selector: a borderless text field between two step arrows on a
// rounded frame. Every commit by the user (Return, Esc, Tab or leaving the field, an
// arrow or the Up/Down keys) stores value and raises valueChanged, also for an
// unchanged number; setValue only shows a number and raises nothing. Return also
// sends the focus to the main window's track list and raises enterPressed. The
// field selects its whole text as it gains the focus and again 200 ms later (after
// the click that gave it), unless a key has been typed into it by then.
// GUI thread only.
#include "controls/childCanvas.h"
#include "controls/drawingKit.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/TextField.h"

#include <QColor>

#include <memory>
#include <optional>

class selectText : public fw::ContainerControl {
 public:
  using Integer = std::int64_t;

  explicit selectText(fw::Window& host);
  explicit selectText(fw::Control& host);
  ~selectText() override;

  std::function<void()> valueChanged;
  std::function<void()> enterPressed;

  // Gives the keyboard focus to the main window's track list. The main window installs
  // it when it builds its list; until then Return and Esc only take the focus from the
  // field.
  static std::function<void()> focusTrackList;

  Integer value() const { return mvalue; }
  void setValueProperty(Integer v) { mvalue = v; }
  Integer minvalue() const { return mminvalue; }
  void setMinvalue(Integer v) { mminvalue = v; }
  Integer maxvalue() const { return mmaxvalue; }
  void setMaxvalue(Integer v) { mmaxvalue = v; }
  Integer maxchars() const { return mmaxchars; }
  void setMaxchars(Integer v) { mmaxchars = v; }
  bool Percentage() const { return mPercentage; }
  void setPercentage(bool v) { mPercentage = v; }
  QColor BackgroundColour() const { return mBackgroundColour; }
  void setBackgroundColour(const QColor& c);
  QColor BorderColour() const { return mBorderColour; }
  void setBorderColour(const QColor& c) { mBorderColour = c; }
  QColor BorderShadow() const { return mBorderShadow; }
  void setBorderShadow(const QColor& c) { mBorderShadow = c; }
  QColor TextColour() const { return mTextColour; }
  void setTextColour(const QColor& c);

  void addOne();
  void minusOne();
  void setEnabled(bool enabled);
  // Shows v clamped and formatted, without storing value or raising anything.
  void setValue(Integer v);
  void updatetext();

  void setScalingFactorOverride(std::optional<float> factor) {
    mKit.setScalingFactorOverride(factor);
  }

  fw::TextField& TextField1() { return *mTextField1; }
  childCanvas& PopupArrow1() { return *mPopupArrow1; }
  childCanvas& PopupArrow2() { return *mPopupArrow2; }
  fw::Timer& Timer1() { return mTimer1; }

  void Event_Open() override;
  void Paint(fw::Graphics& g, const QRegion& areas) override;
  bool MouseDown(int x, int y) override;
  void MouseMove(int x, int y) override;
  void MouseExit() override;

 private:
  void CreateControls();
  bool TextField1_KeyDown(const QString& key);
  void TextField1_GotFocus();
  void step(Integer delta);
  void paintArrow(fw::Graphics& g, bool right, bool enabled);
  QColor arrowColour(bool enabled) const;
  childCanvas* arrowAt(int x, int y) const;

  drawingKit mKit;
  Integer mvalue = 0, mminvalue = 0, mmaxvalue = 100, mmaxchars = 3;
  bool mPercentage = false;
  bool updating = false;
  QColor mBackgroundColour{Qt::black}, mBorderColour{Qt::black}, mBorderShadow{Qt::black},
      mTextColour{Qt::black};
  std::unique_ptr<childCanvas> mPopupArrow2;
  std::unique_ptr<fw::TextField> mTextField1;
  std::unique_ptr<childCanvas> mPopupArrow1;
  fw::Timer mTimer1;
  // What the cached frame was rendered from: a new colour or size renders it again.
  struct FrameSource {
    QColor background, shadow, border;
    int width = -1, height = -1;
    bool operator==(const FrameSource&) const = default;
  };
  FrameSource mFrameSource;
};
