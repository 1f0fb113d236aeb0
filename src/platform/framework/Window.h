#pragma once

#include "platform/framework/MouseCursor.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QEventLoop;
class QWidget;

namespace fw {

class DragItem;
class DropTarget;
struct DropAcceptance;
struct FileType;
class Control;
class MenuBar;
class MenuItem;

// Base of every frm… window: a top-level QWidget and the framework's window
// events. Every event runs through fw::invoke.
//
// Life cycle: a window is made by its class's single-instance accessor
// (fw::SingleWindow, SingleWindow.h), which calls Open() right after
// construction: the controls' Event_Open (children first), then
// AddMenuHandlers, then Event_Open. Close() (or the user's close box) raises
// Event_Close, hides the window, tells the accessor (setOnClosed) and deletes
// the object on the next turn of the event loop.
//
// Modal windows: ShowModal (application-modal) and ShowModalWithin (a sheet:
// modal to its parent) return once the window has closed or hidden; the event
// loop, timers and the cooperative threads run meanwhile. Called on a
// cooperative thread, the modal loop runs on the GUI stack while that thread
// waits (fw::Thread::RunOnMainStack). ShowWithin shows a sheet and returns.
//
// Menus: a window given a menu bar (setMenuBar) shows it above its content,
// raises Event_EnableMenuItems (after the automatic enabling) before a menu
// opens and before a shortcut acts, and runs a chosen item through the
// item's Action, a focused text entry (which does Undo, Cut, Copy, Paste and
// Clear of the Edit menu to its own text), the focused control's handlers,
// then the window's handlers (AddMenuHandler), each by item name with letter
// case ignored. While the
// bar's Enabled flag is false no item can be chosen, shortcuts included.
//
// GUI thread only.
class Window : public QObject {
 public:
  // The frame kinds of the framework's windows.
  enum class Frame { Document, MovableModal, Modal, Sheet, Floating, PlainBox };

  Window();
  ~Window() override;

  // The top-level widget, and the one the controls lie on (below the menu bar).
  QWidget* widget() const { return mWidget.get(); }
  QWidget* contentWidget() const { return mContent; }

  // Raises the controls' Event_Open, AddMenuHandlers and Event_Open, once.
  void Open();
  void Show();
  void Hide();
  // A Close asked for while Event_CancelClose runs (a second quit during the close's save)
  // does nothing, the close in hand decides; once the event loop is gone (which the close in
  // hand never comes back from) it closes.
  void Close();
  bool IsClosed() const { return mClosed; }
  bool Visible() const;
  // Modal to the application; returns when the window has closed or hidden.
  void ShowModal();
  // A sheet over `parent`: modal to it; returns when the sheet has closed or hidden.
  void ShowModalWithin(Window& parent);
  // A sheet over `parent`, modal to it; returns at once.
  void ShowWithin(Window& parent);

  // Tests answer modal windows here: with a responder installed, ShowModal and
  // ShowModalWithin show the window, call it, and return without a modal loop.
  static void setModalResponder(std::function<void(Window&)> responder);
  // Whether a window's modal loop (ShowModal, ShowModalWithin) is running.
  static bool modalWindowOpen();
  // Closes the innermost window in a modal loop, as its close box would; one that refuses
  // to close is hidden, which ends its loop too. Its loop unwinds once the caller returns
  // to the event loop.
  static void dismissModalWindow();

  // Content-area geometry (the menu bar excluded).
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void setLeft(int x);
  void setTop(int y);
  void setWidth(int w);
  void setHeight(int h);
  void setBounds(int x, int y, int w, int h);
  // Moves the window so that its centre lies on `owner`'s content centre,
  // truncated toward zero (also left of or above the main display).
  void centreOver(const Window& owner);
  int MinWidth() const { return mMinWidth; }
  int MinHeight() const { return mMinHeight; }
  void setMinWidth(int w);
  void setMinHeight(int h);
  // The colour the content area shows where no control draws; until set, the
  // desktop's window colour.
  void setBackColor(const QColor& colour);
  // The largest size the user may give the window.
  void setMaxSize(int w, int h);
  bool Resizeable() const { return mResizeable; }
  void setResizeable(bool resizeable);
  // Whether the window fills its screen in full-screen mode.
  bool FullScreen() const;
  Frame frame() const { return mFrame; }
  void setFrame(Frame frame);
  QString Title() const;
  void setTitle(const QString& title);
  double ScaleFactor() const;
  fw::MouseCursor MouseCursor() const { return mCursor; }
  void setMouseCursor(fw::MouseCursor cursor);
  // Lets the window manager move the window with the pointer, as a drag of its
  // title bar does (called from a MouseDown of a strip that moves the window).
  // False when the system cannot (no window manager that takes the request):
  // the caller may then move the window itself.
  bool StartSystemMove();

  // Repaints now / schedules a repaint.
  void Refresh();
  void Invalidate();

  // The window's menu bar (not owned), or nullptr.
  fw::MenuBar* MenuBar() const { return mMenuBar; }
  void setMenuBar(fw::MenuBar* bar);
  // The bar tells its window that it goes.
  void menuBarDestroyed();
  void AddMenuHandler(const QString& itemName, std::function<bool()> handler);
  // The menu refresh: automatic enabling (the Edit menu's Undo, Cut, Copy,
  // Paste and Delete only while a focused text entry, a focused control's
  // handler or the window's serves them), then Event_EnableMenuItems and the
  // focused controls' EnableMenuItems.
  void RefreshMenus();
  // Runs a chosen item (Action, focused controls, window); true when handled.
  // Does nothing unless the item can be chosen.
  bool RunMenuItem(MenuItem& item);
  // A key press (Qt key, modifiers, X key code or 0) as a shortcut of the
  // bar, matched as Keys.h says: refresh, then run; true when handled.
  // Keys pressed with Ctrl, Alt or Meta come here before the focused control
  // sees them; other keys only when no control took them.
  bool DispatchShortcut(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeKey = 0);
  // The framework window whose top-level widget holds `widget`, or nullptr.
  static Window* forWidget(const QWidget* widget);

  // Held by a handler that waits with the event loop running (a request with
  // yield on): the user may close the window meanwhile, and the window is then
  // deleted only after the last guard has gone, so the handler can still ask
  // IsClosed() and return through its own members. Guards nest.
  class KeepWhileBusy {
   public:
    explicit KeepWhileBusy(Window& window);
    ~KeepWhileBusy();
    KeepWhileBusy(const KeepWhileBusy&) = delete;
    KeepWhileBusy& operator=(const KeepWhileBusy&) = delete;

   private:
    Window& mWindow;
  };

  // Called once when the window closes (the accessors forget their instance).
  void setOnClosed(std::function<void()> onClosed) { mOnClosed = std::move(onClosed); }

  // The controls placed on the window directly, in creation order.
  const std::vector<Control*>& Controls() const { return mControls; }
  void addControl(Control* c) { mControls.push_back(c); }
  void removeControl(Control* c);

  virtual void Event_Open() {}
  // Asked before every close (the close box's and Close()'s): true keeps the
  // window open and raises no Event_Close.
  virtual bool Event_CancelClose() { return false; }
  virtual void Event_Close() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  virtual void Event_Resizing() {}
  virtual void Event_Resized() {}
  virtual void Event_AddMenuHandlers() {}
  // The mouse over the window's own background (where no control takes it),
  // in content coordinates. MouseDown returns true to receive MouseDrag and
  // MouseUp for the press.
  virtual bool Event_MouseDown(int /*x*/, int /*y*/) { return false; }
  virtual void Event_MouseDrag(int /*x*/, int /*y*/) {}
  virtual void Event_MouseUp(int /*x*/, int /*y*/) {}
  virtual void Event_MouseEnter() {}
  virtual void Event_MouseMove(int /*x*/, int /*y*/) {}
  virtual void Event_EnableMenuItems() {}
  // A key no control took, as fw::keyText gives it; true = handled.
  virtual bool Event_KeyDown(const QString& key);
  // What holds the keyboard focus inside this window: a text entry (line or
  // text field, spin box), a button, another control, or nothing.
  enum class FocusHolder { None, TextEntry, Button, Other };
  FocusHolder focusHolder() const;
  // While set, every key press meant for this window goes to Event_KeyDown and
  // to nothing else, whatever holds the focus: no button takes Space or
  // Return, no default or cancel button is pressed, Tab and the arrows move no
  // focus and no menu shortcut acts. Keys without a text (a modifier alone,
  // Ctrl combinations) go their usual way. For a window that captures a key.
  void setTakesAllKeys(bool takes);
  bool TakesAllKeys() const { return mKeyTaker != nullptr; }

  // Drops: the window takes dragged files of the registered types (the
  // type "special/any" takes every file), raw data of the named types and,
  // when asked, text; a drop of them raises Event_DropObject with the items in
  // the drag's order (DragItem.h).
  void AcceptFileDrop(std::shared_ptr<FileType> type);
  void AcceptRawDataDrop(const QString& type);
  void AcceptTextDrop();
  virtual void Event_DropObject(DragItem& /*item*/, int /*action*/) {}

 private:
  class Widget;
  friend class Widget;
  class Content;
  friend class Content;
  class KeyTaker;
  std::unique_ptr<KeyTaker> mKeyTaker;
  void runModal();
  void placeWithin(Window& parent);
  void layoutContent();
  int menuBarHeight() const;
  std::unique_ptr<QWidget> mWidget;
  QWidget* mContent = nullptr;
  fw::MenuBar* mMenuBar = nullptr;
  std::vector<Control*> mControls;
  std::map<QString, std::function<bool()>> mMenuHandlers;
  std::function<void()> mOnClosed;
  QEventLoop* mModalLoop = nullptr;
  Frame mFrame = Frame::Document;
  fw::MouseCursor mCursor = fw::MouseCursor::Standard;
  int mMinWidth = 0;
  int mMinHeight = 0;
  bool mResizeable = true;
  bool mOpened = false;
  bool mClosed = false;
  bool mClosing = false;     // Event_CancelClose runs
  bool mCloseAgain = false;  // a close asked meanwhile
  DropAcceptance& dropAcceptance();
  DropTarget* mDropTarget = nullptr;
  bool mDeleteAfterModal = false;
  int mBusy = 0;
  bool mDeleteWhenIdle = false;
};

}  // namespace fw
