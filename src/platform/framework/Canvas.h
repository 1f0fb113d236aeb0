#pragma once

#include "platform/framework/Control.h"

#include <QRegion>
#include <QString>

namespace fw {

class Graphics;

// A custom-drawn control. Subclasses override the framework events; each runs
// through fw::invoke. Mouse coordinates are local to the control.
//
//   Paint        draw from state only; `areas` is what needs repainting
//   MouseDown    return true to receive MouseDrag and MouseUp for this press
//   MouseWheel   deltas in steps, positive = down / right; true = handled
//   KeyDown      the key as fw::keyText gives it (framework codes for arrows,
//                Return, keypad Enter, …); true = handled, false passes it on.
//                Keys with Ctrl held are commands and never arrive here.
//   KeyUp        the key released (not the repeats of a held key)
//   Resized      after the control's size changed (the members of a
//                container have been placed by their anchors)
// Custom controls report to their hosts through std::function members of
// their own (Click, Changed, …), which the host's handler names.
// GUI thread only.
class Canvas : public Control {
 public:
  explicit Canvas(fw::Window& host);
  explicit Canvas(Control& host);
  ~Canvas() override;

  // Whether the canvas takes the keyboard focus (click and Tab).
  bool AcceptFocus() const;
  void setAcceptFocus(bool accept);

  // Whether Paint covers every pixel of the areas it is given with opaque colour (a view that
  // fills its ground first): then what lies under the canvas is not painted before it, as a
  // repaint of an area of a see-through canvas must (off by default).
  bool Opaque() const;
  void setOpaque(bool opaque);

  virtual void Paint(Graphics& g, const QRegion& areas);
  virtual bool MouseDown(int x, int y);
  virtual void MouseDrag(int x, int y);
  virtual void MouseUp(int x, int y);
  virtual void MouseEnter();
  virtual void MouseExit();
  virtual void MouseMove(int x, int y);
  virtual bool MouseWheel(int x, int y, int deltaX, int deltaY);
  virtual bool KeyDown(const QString& key);
  virtual void KeyUp(const QString& key);
  virtual void Resized();
  virtual void GotFocus();
  virtual void LostFocus();
  virtual void DoubleClick(int x, int y);

  // Whether the press being handled asks for a contextual menu (right button,
  // or Ctrl with the left).
  bool IsContextualClick() const;
  // The modifier keys held at the event being handled (mouse, wheel or key).
  Qt::KeyboardModifiers Modifiers() const { return mModifiers; }

 private:
  class Widget;
  friend class Widget;
  Qt::MouseButton mButton = Qt::NoButton;
  Qt::KeyboardModifiers mModifiers;
  bool mTracking = false;
};

}  // namespace fw
