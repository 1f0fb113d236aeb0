#pragma once

#include <QPointer>
#include <QWidget>

namespace fw {

class Window;

// Base of every control on a window or inside a container control: wraps one
// child QWidget. The control object is owned by its host (usually as a member
// of the window or container class) and deletes its widget when it goes; the
// widget is parented to the host's widget, so Qt tears it down with the window.
//
// Note for subclasses: the member function Window() hides the type name inside
// control classes; write fw::Window there.
// GUI thread only.
class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  QWidget* widget() const { return mWidget; }
  // The window or container control that holds this control, and the window
  // at the top (the same for a control placed on a window directly).
  fw::Window* Window() const { return mWindow; }
  fw::Window* TrueWindow() const { return mWindow; }
  Control* Parent() const { return mParent; }

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void setLeft(int x);
  void setTop(int y);
  void setWidth(int w);
  void setHeight(int h);
  void setBounds(int x, int y, int w, int h);
  bool Enabled() const;
  void setEnabled(bool enabled);
  bool Visible() const;
  void setVisible(bool visible);
  // The backing scale factor of the screen the control is on.
  double ScaleFactor() const;

  void SetFocus();
  bool HasFocus() const;
  // Repaints now / schedules a repaint.
  void Refresh();
  void Invalidate();

 protected:
  // Takes `widget` (made by the subclass) and places it on the host.
  Control(fw::Window& host, QWidget* widget);
  Control(Control& host, QWidget* widget);

 private:
  QPointer<QWidget> mWidget;
  fw::Window* mWindow = nullptr;
  Control* mParent = nullptr;
  bool mVisible = true;
};

}  // namespace fw
