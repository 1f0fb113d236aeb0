#pragma once

#include "controls/drawingKit.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/Timer.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace fw {
class Window;
}

// What the three self-drawn push buttons (borderlessButton, imageButton,
// flatButtonText) have in common: the focus canvas and the repeat timer, the
// press, release, hold-to-repeat, latching and Space-key handling, the
// properties every button has and the events it raises to its host.
//
// Order: the button always finishes its own handling of an event (state
// flags, repeat timer, repaint request) before it raises the event of the
// same name to the host, so a host's Click handler already sees the toggled
// `value`. An exception from a host handler ends the button's handler there.
//
// Host events are std::function members. Click and RepeatingClick keep their
// names; the others carry an "Event" suffix because the framework's own
// handlers (Canvas::MouseDown, …) already use the plain names.
//
// Looks are drawn by the subclass (paintLooks) from the flags only: held
// (boolMouseDown) or latched on (Latching and value) is the highlight look,
// anything else the normal look. Hover and keyboard focus change nothing.
//
// GUI thread only: mouse, key and focus handlers, the timer's ticks and the
// setters all run on the event loop.
class pushButtonBase : public fw::ContainerControl {
 public:
  ~pushButtonBase() override;

  // ---- host events ----
  std::function<void()> Click;
  std::function<void(const QString& key)> KeyDownEvent;
  std::function<void(int x, int y)> MouseDownEvent;
  std::function<void(int x, int y)> MouseUpEvent;
  std::function<void()> MouseEnterEvent;
  std::function<void()> MouseExitEvent;
  std::function<void(fw::Graphics& g)> PaintEvent;

  // ---- properties every button has ----
  bool value() const { return mvalue; }
  virtual void setValue(bool v);
  bool Latching() const { return mLatching; }
  void setLatching(bool v) { mLatching = v; }
  bool Repeating() const { return mRepeating; }
  void setRepeating(bool v) { mRepeating = v; }
  const std::shared_ptr<fw::Picture>& image() const { return mimage; }
  virtual void setImage(std::shared_ptr<fw::Picture> picture) = 0;
  const std::shared_ptr<fw::Picture>& retinaImage() const { return mretinaImage; }
  virtual void setRetinaImage(std::shared_ptr<fw::Picture> picture) = 0;
  QColor imageColor() const { return mimageColor; }
  void setImageColor(const QColor& c) { mimageColor = c; }
  QColor imageColorHighlight() const { return mimageColorHighlight; }
  void setImageColorHighlight(const QColor& c) { mimageColorHighlight = c; }

  // Empties the cache of rendered looks and requests a repaint; the next
  // paint renders every look afresh.
  void resetCache();

  // ---- state, for hosts and tests ----
  bool boolMouseDown() const { return mboolMouseDown; }
  bool boolMouseOver() const { return mboolMouseOver; }
  bool boolFocus() const { return mboolFocus; }
  fw::Canvas& canFocus();
  fw::Timer& tmrRepeat() { return mtmrRepeat; }
  drawingKit& kit() { return mKit; }

  // ---- the framework's events, handled by the button ----
  void Paint(fw::Graphics& g, const QRegion& areas) override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;
  void MouseEnter() override;
  void MouseExit() override;
  bool KeyDown(const QString& key) override;
  void Resized() override;
  // Key release on the focus canvas and the button's resize.
  void canFocus_KeyUp(const QString& key);
  virtual void Event_Resized();
  void canFocus_GotFocus();
  void canFocus_LostFocus();

 protected:
  explicit pushButtonBase(fw::Window& host);
  explicit pushButtonBase(fw::Control& host);

  // Draws the normal or the highlight look into g.
  virtual void paintLooks(fw::Graphics& g, bool highlight) = 0;

  // Class differences in the press and repeat handling.
  // imageButton and flatButtonText click at the press of a repeating button
  // and at every tick; borderlessButton raises RepeatingClick at the ticks
  // and clicks at the release only when no tick came.
  virtual void pressStarted() {}
  virtual bool clicksAtRepeatingPress() const { return true; }
  virtual void repeatingReleased() {}
  virtual void tmrRepeat_Action();

  // Repaint at the next opportunity (the framework's Invalidate with erase).
  void requestRepaint() { Invalidate(); }
  void emptyCache() { mKit.resetCache(); }
  bool highlightLook() const { return mboolMouseDown || (mLatching && mvalue); }
  void raiseClick();

  bool mvalue = false;
  bool mLatching = false;
  bool mRepeating = false;
  std::shared_ptr<fw::Picture> mimage;
  std::shared_ptr<fw::Picture> mretinaImage;
  QColor mimageColor = QColor(0xE3, 0xE3, 0xE3);
  QColor mimageColorHighlight = QColor(0xFF, 0x00, 0x00);

  bool mboolMouseDown = false;
  bool mboolMouseOver = false;
  bool mboolFocus = false;

 private:
  class FocusCanvas;
  void construct();

  drawingKit mKit;
  std::unique_ptr<FocusCanvas> mcanFocus;
  fw::Timer mtmrRepeat;
};
