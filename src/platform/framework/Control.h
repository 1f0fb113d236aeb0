#pragma once

#include "platform/framework/MouseCursor.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace fw {

class Window;
class MenuItem;

// Where a control stays when its host resizes: a locked edge keeps its
// distance to the host's same edge. Left and Top are locked by default;
// Left with Right stretches the width, Right alone moves the control.
struct Anchors {
  bool left = true;
  bool top = true;
  bool right = false;
  bool bottom = false;
};
// The bounds of a control anchored by `locks` after its host went from
// `oldSize` to `newSize`.
QRect anchoredBounds(const QRect& bounds, const Anchors& locks, QSize oldSize, QSize newSize);

// Base of every control on a window or inside a container control: wraps one
// child QWidget. The control object is owned by its host (usually as a member
// of the window or container class) and deletes its widget when it goes; the
// widget is parented to the host's widget, so Qt tears it down with the window.
//
// The framework raises Event_Open for every control when its window opens
// (or when its container is opened), the children of a control before the
// control itself, every control before its window; a control made later is
// opened by its host with Open(). Each event runs through fw::invoke.
//
// Contextual menus: a right click (or Ctrl-click) asks ConstructContextualMenu
// to fill `base`; when it returns true with items, the menu pops up at the
// pointer and the chosen item goes to its own Action, else to
// ContextualMenuAction.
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
  Control* Parent() const { return mParent; }
  // The controls made with this control as their host, in creation order.
  const std::vector<Control*>& Children() const { return mChildren; }
  // The control whose widget is `w` or holds it, or nullptr.
  static Control* fromWidget(const QWidget* w);

  // Left and Top are window coordinates (the content area's), also for a
  // control that lies on a panel's page, in a canvas or in any other control;
  // only the members of a container control measure from the container.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  // A point of the control (local coordinates) on the screen: what a popup
  // placed at the control needs. Unlike Window::Left/Top plus Left/Top, it
  // counts the window's frame and menu bar.
  QPoint ToScreen(int x, int y) const;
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

  // Anchors (see fw::Anchors), applied whenever the host resizes.
  bool LockLeft() const { return mAnchors.left; }
  bool LockTop() const { return mAnchors.top; }
  void setLockLeft(bool v) { mAnchors.left = v; }
  void setLockTop(bool v) { mAnchors.top = v; }
  void setLockRight(bool v) { mAnchors.right = v; }
  void setLockBottom(bool v) { mAnchors.bottom = v; }
  const Anchors& anchors() const { return mAnchors; }

  // Keyboard order among the controls of one host (lower first), applied when
  // the window opens, a host's children taking the host's place in its
  // siblings' order; TabStop false leaves the control out of the Tab order
  // (a click still focuses it when it takes the focus).
  int TabIndex() const { return mTabIndex; }
  void setTabIndex(int index) { mTabIndex = index; }
  bool TabStop() const { return mTabStop; }
  void setTabStop(bool stop);
  // The tooltip shown while the pointer rests on the control.
  QString HelpTag() const;
  void setHelpTag(const QString& text);
  // Whether the control shows the focus ring while it has the keyboard focus.
  bool UseFocusRing() const { return mUseFocusRing; }
  void setUseFocusRing(bool use);
  // The pointer's shape over the control.
  fw::MouseCursor MouseCursor() const { return mCursor; }
  void setMouseCursor(fw::MouseCursor cursor);
  // The member's index in a control array (fw::ControlArray), else -1.
  int Index() const { return mIndex; }
  void setIndex(int index) { mIndex = index; }

  // Whether mouse events pass through the control to what lies beneath.
  void setMouseTransparent(bool transparent);

  void SetFocus();
  // The control has the keyboard focus (its window is the active one).
  bool HasFocus() const;
  // The control is its window's focus control, active window or not.
  bool IsWindowFocus() const;
  // Repaints now / schedules a repaint.
  void Refresh();
  void Invalidate();

  // Raises Event_Open once: the children first.
  void Open();
  bool IsOpen() const { return mOpened; }
  virtual void Event_Open() {}

  // Menu handlers by item name (letter case ignored): the framework runs the
  // one of a chosen item when this control or one inside it has the focus.
  // A handler returns true when it handled the command.
  void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
  bool HandleMenuItem(const QString& itemName);
  bool HasMenuHandler(const QString& itemName) const;
  // Raised before a menu of the bar opens or a shortcut acts, while this
  // control (or one inside it) has the focus.
  virtual void EnableMenuItems() {}

  virtual bool ConstructContextualMenu(MenuItem& base, int x, int y);
  virtual bool ContextualMenuAction(MenuItem& hitItem);
  // Pops up the contextual menu for a point of the control (what a right click
  // does); true when one showed.
  bool ShowContextualMenu(int x, int y);

 protected:
  // Takes `widget` (made by the subclass) and places it on the host.
  Control(fw::Window& host, QWidget* widget);
  Control(Control& host, QWidget* widget);

  // Whether this control's members measure Left and Top from it (a container
  // control) rather than from the window.
  virtual bool MeasuresMembers() const { return false; }
  // Run before the window coordinates of this host's members are read or set:
  // a host whose widget Qt places by itself (a panel's page) keeps its members
  // where they are in the window.
  virtual void KeepMembersPlaced() {}
  // Where this control's widget lies within its host control's widget.
  QPoint OffsetInHost() const;

 private:
  class Hooks;
  void attach(QWidget* hostWidget);
  // Where the host's widget lies in the coordinates Left and Top measure from.
  QPoint HostOrigin() const;
  QPointer<QWidget> mWidget;
  fw::Window* mWindow = nullptr;
  Control* mParent = nullptr;
  std::vector<Control*> mChildren;
  std::unique_ptr<Hooks> mHooks;
  std::map<QString, std::function<bool()>> mMenuHandlers;
  Anchors mAnchors;
  fw::MouseCursor mCursor = fw::MouseCursor::Standard;
  int mTabIndex = 0;
  int mIndex = -1;
  bool mTabStop = true;
  bool mUseFocusRing = true;
  bool mVisible = true;
  bool mOpened = false;
};

// Places `controls` (one host's children) again for the host's new size.
void applyAnchors(const std::vector<Control*>& controls, QSize oldSize, QSize newSize);
// Applies the Tab order of `controls` (one host's children) and of everything inside
// them: by TabIndex among the children of one host, and a control's children right
// after the control, in their own TabIndex order.
void applyTabOrder(const std::vector<Control*>& controls);

// A control array: members of one class under one name, addressed by index,
// each knowing its index (Control::Index), sharing their handlers.
template <typename T>
class ControlArray {
 public:
  T& operator()(int index) { return *mMembers.at(static_cast<size_t>(index)); }
  const T& operator()(int index) const { return *mMembers.at(static_cast<size_t>(index)); }
  int Count() const { return static_cast<int>(mMembers.size()); }
  template <typename... Args>
  T& Append(Args&&... args) {
    mMembers.push_back(std::make_unique<T>(std::forward<Args>(args)...));
    mMembers.back()->setIndex(Count() - 1);
    return *mMembers.back();
  }

 private:
  std::vector<std::unique_ptr<T>> mMembers;
};

}  // namespace fw
