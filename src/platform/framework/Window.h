#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace fw {

class DragItem;
class DropTarget;
struct DropAcceptance;
struct FileType;

// Base of every frm… window: a top-level QWidget and the framework's window
// events. Every event runs through fw::invoke.
//
// Life cycle: a window is made by its class's single-instance accessor, which
// calls Open() right after construction (Event_Open). Close() (or the user's
// close box) raises Event_Close, hides the window, tells the accessor to
// forget the instance (setOnClosed) and deletes the object on the next turn
// of the event loop; the accessor then makes a new window on next use.
//
//   class frmX : public fw::Window {
//    public:
//     static frmX& instance();   // creates and opens on first use
//   };
//
// GUI thread only.
class Window : public QObject {
 public:
  Window();
  ~Window() override;

  QWidget* widget() const { return mWidget.get(); }

  // Raises Event_Open once.
  void Open();
  void Show();
  void Hide();
  void Close();
  bool IsClosed() const { return mClosed; }
  bool Visible() const;

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void setLeft(int x);
  void setTop(int y);
  void setWidth(int w);
  void setHeight(int h);
  void setBounds(int x, int y, int w, int h);
  QString Title() const;
  void setTitle(const QString& title);
  double ScaleFactor() const;

  // Repaints now / schedules a repaint.
  void Refresh();
  void Invalidate();

  // Called once when the window closes (the accessors forget their instance).
  void setOnClosed(std::function<void()> onClosed) { mOnClosed = std::move(onClosed); }

  virtual void Event_Open() {}
  virtual void Event_Close() {}
  virtual void Event_Activate() {}
  virtual void Event_Deactivate() {}
  virtual void Event_Resized() {}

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
  std::unique_ptr<QWidget> mWidget;
  std::function<void()> mOnClosed;
  bool mOpened = false;
  bool mClosed = false;
  DropAcceptance& dropAcceptance();
  DropTarget* mDropTarget = nullptr;
};

}  // namespace fw
