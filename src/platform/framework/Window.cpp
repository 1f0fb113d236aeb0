#include "platform/framework/Window.h"

#include <cmath>

#include "platform/framework/BusyCommand.h"
#include "platform/framework/Control.h"
#include "platform/framework/DesktopHabits.h"
#include "platform/framework/DragItem.h"
#include "platform/framework/EventLoopGone.h"
#include "platform/framework/FileType.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Keys.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/ModalReturn.h"
#include "platform/framework/ProgramPlacement.h"
#include "platform/framework/Thread.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace fw {

namespace {
std::function<void(Window&)> gModalResponder;

// The windows whose modal loops run, the innermost last.
std::vector<QPointer<Window>>& modalWindows() {
  static auto* windows = new std::vector<QPointer<Window>>;
  return *windows;
}

// The widget the keys of the top-level widget `window` go to, for the key filters and
// the menus' refresh: the application's focus widget when it lies in `window`; while no
// widget has the focus (a dialog over it has just closed and the window is not active
// again yet, ModalReturn), the window's own focus child; else nullptr.
QWidget* keyboardWidget(const QWidget* window) {
  if (window == nullptr) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && focus->window() == window) return focus;
  return focus == nullptr ? window->focusWidget() : nullptr;
}

// The sheets shown with ShowWithin and where the keyboard was as each opened.
// (Never destroyed: nothing is given back once the program's end has begun.)
std::map<const Window*, ModalReturn>& sheetReturns() {
  static auto* returns = new std::map<const Window*, ModalReturn>;
  return *returns;
}

// A sheet closed or hidden: the keyboard goes back (ModalReturn).
void giveBackAfterSheet(const Window* sheet) { sheetReturns().erase(sheet); }

// A window hidden and shown again before Qt has seen the focus leave it: hiding it
// made no widget the active window, while Qt's own record of the focus window still
// names it, and the focus that the window system gives it again then changes
// nothing there, so it never became active (inactive colours, no focused control,
// no Event_Activate). The widgets are told it is active again; when the focus does
// not come back, Qt's loss of the focus makes it inactive as for any window.
void takeBackActiveState(QWidget* w) {
  if (QGuiApplication::focusWindow() == nullptr ||
      QGuiApplication::focusWindow() != w->windowHandle() || QApplication::activeWindow() == w)
    return;
  QT_WARNING_PUSH
  QT_WARNING_DISABLE_DEPRECATED
  QApplication::setActiveWindow(w);
  QT_WARNING_POP
}
}  // namespace

// The top-level widget: forwards Qt's window events to the owner.
class Window::Widget : public QWidget {
 public:
  explicit Widget(Window* owner) : mOwner(owner) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close box: close the framework's way (the owner hides and deletes).
    event->ignore();
    mOwner->Close();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && mOwner->mOpened && !mOwner->mClosed) {
      if (isActiveWindow()) {
        fw::invoke([this] { mOwner->Event_Activate(); });
      } else {
        fw::invoke([this] { mOwner->Event_Deactivate(); });
      }
    }
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (mOwner->mOpened && !mOwner->mClosed) {
      fw::invoke([this] { mOwner->Event_Resizing(); });
    }
    mOwner->layoutContent();
    if (mOwner->mOpened && !mOwner->mClosed) {
      fw::invoke([this] { mOwner->Event_Resized(); });
    }
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (mOwner->mModalLoop) mOwner->mModalLoop->quit();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Keys that no control took come here (Qt passes them up): menu shortcuts
    // first, then the window's KeyDown.
    bool handled = false;
    fw::invoke([&] {
      handled = mOwner->DispatchShortcut(event->key(), event->modifiers(), event->nativeScanCode());
      if (handled) return;
      const QString key = keyText(event);
      if (key.isEmpty()) return;
      handled = mOwner->Event_KeyDown(key);
      // A key of the digit row that the window did not take as typed is
      // offered once more as the US layout types it: the "1" key plays its
      // loop on a French keyboard too, where it types "&" (Keys.h).
      const QString us =
          usDigitRowText(event->nativeScanCode(), event->modifiers().testFlag(Qt::ShiftModifier));
      if (!handled && !us.isEmpty() && us != key) handled = mOwner->Event_KeyDown(us);
    });
    event->setAccepted(handled);
  }

 public:
  Window* owner() const { return mOwner; }

 private:
  Window* mOwner;
};

// The content area: the window's own mouse events, over its background.
class Window::Content : public QWidget {
 public:
  Content(Window* owner, QWidget* parent) : QWidget(parent), mOwner(owner) {
    setMouseTracking(true);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) {
      event->ignore();
      return;
    }
    const QPoint p = event->position().toPoint();
    fw::invoke([&] { mTracking = mOwner->Event_MouseDown(p.x(), p.y()); });
    event->setAccepted(mTracking);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    const QPoint p = event->position().toPoint();
    if (mTracking && (event->buttons() & Qt::LeftButton)) {
      fw::invoke([&] { mOwner->Event_MouseDrag(p.x(), p.y()); });
    } else if (!(event->buttons() & Qt::LeftButton)) {
      fw::invoke([&] { mOwner->Event_MouseMove(p.x(), p.y()); });
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!mTracking || event->button() != Qt::LeftButton) return;
    mTracking = false;
    const QPoint p = event->position().toPoint();
    fw::invoke([&] { mOwner->Event_MouseUp(p.x(), p.y()); });
  }
  void enterEvent(QEnterEvent*) override {
    fw::invoke([&] { mOwner->Event_MouseEnter(); });
  }

 private:
  Window* mOwner;
  bool mTracking = false;
};

// Takes the keys of its window before anything in it does (an application
// filter runs before the focused widget's own handling and before the default
// and cancel buttons' filters, which were installed earlier).
//
// It also takes the keys meant for the window that the window system sends
// elsewhere: a window that has just been mapped gets the keyboard focus only
// once the program has asked for it (or the window manager has given it),
// and the keys pressed in between go to the window that had the focus, which
// the window's modality blocks, so Qt drops them. On X, such a key (sent to
// another window of this program after the window is mapped and before it
// first has the focus) is taken from the event stream: the window is given the
// focus and the key is sent to it again, so it arrives after the focus change,
// in the order it was pressed. Once the window has had the focus, keys go where
// the window system sends them: a message box over it takes its own.
class Window::KeyTaker : public QObject, public QAbstractNativeEventFilter {
 public:
  explicit KeyTaker(Window* owner) : mOwner(owner) {
    qApp->installEventFilter(this);
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
      mConnection = x11->connection();
      mMapped = mOwner->widget()->isVisible();
      qApp->installNativeEventFilter(this);
    }
  }
  ~KeyTaker() override {
    qApp->removeEventFilter(this);
    if (mConnection) qApp->removeNativeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
      return false;
    }
    const auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target->window() != mOwner->widget() || mOwner->IsClosed()) {
      return false;
    }
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    QString key = keyText(keyEvent);
    if (key.isEmpty()) {
      // Ctrl combinations are commands and modifiers alone no keys: they go their way.
      // Any other key without a character (F1, Insert, …) is the window's to judge.
      if (keyEvent->modifiers().testFlag(Qt::ControlModifier) || isModifierKey(keyEvent->key())) {
        return false;
      }
      key = QString(QChar(KeyCode::NoCharacter));
    }
    if (type == QEvent::ShortcutOverride) {
      keyEvent->accept();  // a key press for the window, not a shortcut
    } else if (type == QEvent::KeyPress) {
      fw::invoke([&] { mOwner->Event_KeyDown(key); });
    }
    return true;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const uint8_t kind = event->response_type & 0x7F;
    const xcb_window_t own = static_cast<xcb_window_t>(mOwner->widget()->internalWinId());
    if (own == XCB_NONE) return false;
    if (kind == XCB_MAP_NOTIFY) {
      if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == own) {
        mMapped = true;
        mHadFocus = false;
      }
      return false;
    }
    if (kind == XCB_UNMAP_NOTIFY) {
      if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == own) mMapped = false;
      return false;
    }
    if (kind == XCB_FOCUS_IN) {
      const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      // The pointer's window gets a focus event of its own: that is not the focus.
      if (focus->event == own && focus->detail != XCB_NOTIFY_DETAIL_POINTER) mHadFocus = true;
      return false;
    }
    if (kind != XCB_KEY_PRESS && kind != XCB_KEY_RELEASE) return false;
    const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (!mMapped || mHadFocus || key->event == own || mOwner->IsClosed()) return false;
    xcb_set_input_focus(mConnection, XCB_INPUT_FOCUS_PARENT, own, key->time);
    xcb_key_press_event_t again = *key;
    again.response_type = kind;
    again.event = own;
    again.child = XCB_NONE;
    again.event_x = 0;
    again.event_y = 0;
    again.same_screen = 1;
    // An empty event mask sends it to the window's creator: this program.
    xcb_send_event(mConnection, 0, own, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&again));
    xcb_flush(mConnection);
    return true;
  }

 private:
  Window* mOwner;
  xcb_connection_t* mConnection = nullptr;  // on X only
  bool mMapped = false;                     // the window is on the screen
  bool mHadFocus = false;                   // … and has had the focus since it was mapped
};

void Window::setTakesAllKeys(bool takes) {
  if (takes && !mKeyTaker) {
    mKeyTaker = std::make_unique<KeyTaker>(this);
  } else if (!takes) {
    mKeyTaker.reset();
  }
}

namespace {

// A key pressed with a command modifier (Ctrl, Alt or the Meta key) is the
// menus' first: when it is a shortcut of the bar of the window it is pressed
// in, the command runs and no control sees the key; else the focused control
// gets it as usual. Plain keys and Shift keys go to the control first (they
// type), and reach the menus only when no control takes them.
class CommandKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    // Qt offers the press to every widget up the chain: only the first counts.
    auto* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr || target != keyboardWidget(target->window())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // F10 opens the first menu of the window's bar, as in Linux programs.
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier) {
      Window* window = Window::forWidget(target);
      if (window == nullptr || window->MenuBar() == nullptr) return false;
      bool opened = false;
      fw::invoke([&] {
        window->RefreshMenus();
        opened = openFirstMenu(*window->MenuBar());
      });
      return opened;
    }
    constexpr Qt::KeyboardModifiers kCommand =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (!(key->modifiers() & kCommand)) return false;
    Window* window = Window::forWidget(target);
    // The window's own widget dispatches in its keyPressEvent.
    if (window == nullptr || target == window->widget()) return false;
    bool handled = false;
    fw::invoke([&] {
      handled = window->DispatchShortcut(key->key(), key->modifiers(), key->nativeScanCode());
    });
    return handled;
  }
};

void installCommandKeyFilter() {
  static QPointer<CommandKeyFilter> filter;
  if (filter || QCoreApplication::instance() == nullptr) return;
  filter = new CommandKeyFilter(QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filter);
}

}  // namespace

Window* Window::forWidget(const QWidget* widget) {
  if (widget == nullptr) return nullptr;
  auto* top = dynamic_cast<Widget*>(widget->window());
  return top != nullptr ? top->owner() : nullptr;
}

Window::Window() : mWidget(std::make_unique<Widget>(this)) {
  installCommandKeyFilter();
  installProgramPlacement();
  mWidget->setAttribute(Qt::WA_DeleteOnClose, false);
  mContent = new Content(this, mWidget.get());
  mContent->setGeometry(0, 0, mWidget->width(), mWidget->height());
}

Window::~Window() {
  giveBackAfterSheet(this);
  // The bar outlives the window (one bar per process): take it back.
  if (mMenuBar && mMenuBar->qtMenuBar() && mMenuBar->qtMenuBar()->parentWidget() == mWidget.get()) {
    mMenuBar->qtMenuBar()->hide();
    mMenuBar->qtMenuBar()->setParent(nullptr);
    mMenuBar->setWindow(nullptr);
  }
  if (mModalLoop) mModalLoop->quit();
  // Sheets shown within this window belong to their own windows, not to Qt's
  // parent: hand them back before this widget deletes its children. (Widget has no
  // meta-object of its own, so Qt's findChildren<Widget*> would take every child
  // widget, the content area too, and leave it undeleted: look at each child's type.)
  const QObjectList children = mWidget->children();
  for (QObject* child : children) {
    if (auto* sheet = dynamic_cast<Widget*>(child)) {
      sheet->hide();
      sheet->setParent(nullptr);
    }
  }
}

void Window::setModalResponder(std::function<void(Window&)> responder) {
  gModalResponder = std::move(responder);
}
void Window::Open() {
  if (mOpened) {
    return;
  }
  mOpened = true;
  const std::vector<Control*> controls = mControls;
  for (Control* c : controls) {
    c->Open();
  }
  applyTabOrder(mControls);
  fw::invoke([this] { Event_AddMenuHandlers(); });
  fw::invoke([this] { Event_Open(); });
}

void Window::Show() {
  if (mClosed || eventLoopGone()) {
    return;
  }
  // A window placed by code keeps its whole frame on the screen; one that no
  // code placed is left to the window manager. Either fits the screen's work area,
  // down to its minimum size.
  if (!mWidget->isVisible()) {
    if (mWidget->testAttribute(Qt::WA_Moved)) {
      keepFrameOnScreen(mWidget.get());
    } else {
      fitSizeToScreen(mWidget.get());
    }
  }
  mWidget->show();
  takeBackActiveState(mWidget.get());
  mWidget->raise();
  mWidget->activateWindow();
}

void Window::Hide() {
  mWidget->hide();
  giveBackAfterSheet(this);
}

void Window::Close() {
  // Once the event loop is gone the close in hand never resumes: this one does its work.
  if (mClosed) {
    return;
  }
  if (mClosing && !eventLoopGone()) {
    // Asked again while Event_CancelClose runs (by its own code, or by a second close or
    // quit from a question it asks): never a close inside the close. Once the handler has
    // returned, a close it cancelled is asked again, the handler run afresh.
    mCloseAgain = true;
    return;
  }
  bool cancel = false;
  mClosing = true;
  mCloseAgain = false;
  fw::invoke([&] { cancel = Event_CancelClose(); });
  mClosing = false;
  if (cancel) {
    if (std::exchange(mCloseAgain, false)) Close();
    return;
  }
  mClosed = true;
  fw::invoke([this] { Event_Close(); });
  mWidget->hide();
  giveBackAfterSheet(this);
  if (mOnClosed) {
    auto onClosed = std::move(mOnClosed);
    onClosed();
  }
  if (mModalLoop) {
    // The caller of ShowModal may still read the window when it returns: it
    // goes once the caller's code has run.
    mModalLoop->quit();
    mDeleteAfterModal = true;
    return;
  }
  if (mBusy > 0) {
    mDeleteWhenIdle = true;
    return;
  }
  deleteLater();
}

Window::KeepWhileBusy::KeepWhileBusy(Window& window) : mWindow(window) { ++mWindow.mBusy; }

Window::KeepWhileBusy::~KeepWhileBusy() {
  if (--mWindow.mBusy == 0 && mWindow.mDeleteWhenIdle) {
    mWindow.mDeleteWhenIdle = false;
    mWindow.deleteLater();
  }
}

bool Window::Visible() const { return mWidget->isVisible(); }

void Window::runModal() {
  if (mClosed) return;
  if (eventLoopGone()) return;  // never shown: as if closed by its close box at once
  if (gModalResponder) {
    Show();
    gModalResponder(*this);
    return;
  }
  const ModalReturn giveBack;
  QPointer<Window> self(this);
  Thread::RunOnMainStack([self] {
    if (!self || self->mClosed) return;
    QEventLoop loop;
    self->mModalLoop = &loop;
    self->Show();
    if (self->mWidget->isVisible()) {
      modalWindows().push_back(self);
      loop.exec(QEventLoop::DialogExec);
      std::erase_if(modalWindows(), [&](const QPointer<Window>& w) { return !w || w == self; });
    }
    if (self) {
      self->mModalLoop = nullptr;
      if (self->mDeleteAfterModal) self->deleteLater();
    }
  });
}

bool Window::modalWindowOpen() {
  return std::any_of(modalWindows().begin(), modalWindows().end(),
                     [](const QPointer<Window>& w) { return w && w->mModalLoop; });
}

void Window::dismissModalWindow() {
  for (auto it = modalWindows().rbegin(); it != modalWindows().rend(); ++it) {
    const QPointer<Window> window = *it;
    if (!window || !window->mModalLoop) continue;
    window->Close();
    if (window && window->mModalLoop && window->mWidget->isVisible()) window->Hide();
    return;
  }
}

void Window::ShowModal() {
  // It takes only what the user gives once it shows.
  BusyCommand::modalOpens();
  mWidget->setWindowModality(Qt::ApplicationModal);
  runModal();
}

void Window::placeWithin(Window& parent) {
  if (mWidget->parentWidget() != parent.widget()) {
    const Qt::WindowFlags flags = mWidget->windowFlags() | Qt::Dialog;
    mWidget->setParent(parent.widget(), flags);
  }
  mWidget->setWindowModality(Qt::WindowModal);
  // Centred over the parent (window managers that place windows themselves may move it).
  const QRect p = parent.widget()->geometry();
  mWidget->setGeometry(QRect(QPoint(p.x() + (p.width() - mWidget->width()) / 2,
                                    p.y() + std::max(0, (p.height() - mWidget->height()) / 3)),
                             mWidget->size()));
}

void Window::ShowWithin(Window& parent) {
  placeWithin(parent);
  if (!mClosed) sheetReturns().try_emplace(this);
  Show();
}

void Window::ShowModalWithin(Window& parent) {
  placeWithin(parent);
  runModal();
}

int Window::menuBarHeight() const {
  if (!mMenuBar || !mMenuBar->qtMenuBar() || mMenuBar->qtMenuBar()->parentWidget() != mWidget.get())
    return 0;
  return mMenuBar->qtMenuBar()->sizeHint().height();
}

void Window::layoutContent() {
  const int top = menuBarHeight();
  if (top > 0) mMenuBar->qtMenuBar()->setGeometry(0, 0, mWidget->width(), top);
  const QSize old = mContent->size();
  mContent->setGeometry(0, top, mWidget->width(), std::max(0, mWidget->height() - top));
  // Controls are placed for the window's size before it opens; from then on
  // their anchors keep them in place.
  if (mOpened) applyAnchors(mControls, old, mContent->size());
}

int Window::Left() const { return mWidget->geometry().x(); }
int Window::Top() const { return mWidget->geometry().y(); }
int Window::Width() const { return mWidget->width(); }
int Window::Height() const { return mWidget->height() - menuBarHeight(); }
// Positions are the content's (the frame lies around it), as Left and Top read them.
void Window::setLeft(int x) { mWidget->setGeometry(QRect(QPoint(x, Top()), mWidget->size())); }
void Window::setTop(int y) { mWidget->setGeometry(QRect(QPoint(Left(), y), mWidget->size())); }
void Window::setWidth(int w) { setBounds(Left(), Top(), w, Height()); }
void Window::setHeight(int h) { setBounds(Left(), Top(), Width(), h); }
void Window::centreOver(const Window& owner) {
  setLeft(static_cast<int>(std::trunc(owner.Left() + owner.Width() / 2.0 - Width() / 2.0)));
  // The owner's content lies below its menu bar.
  const int contentTop = owner.Top() + owner.menuBarHeight();
  setTop(static_cast<int>(std::trunc(contentTop + owner.Height() / 2.0 - Height() / 2.0)));
}

void Window::setBounds(int x, int y, int w, int h) {
  const int total = h + menuBarHeight();
  if (!mResizeable) mWidget->setFixedSize(w, total);
  // A size alone asks for no position: the window manager places a window that
  // no code has placed.
  if (x == Left() && y == Top()) {
    mWidget->resize(w, total);
  } else {
    mWidget->setGeometry(x, y, w, total);
  }
  layoutContent();
}

void Window::setMinWidth(int w) {
  mMinWidth = w;
  mWidget->setMinimumSize(mMinWidth, mMinHeight + menuBarHeight());
}
void Window::setMinHeight(int h) {
  mMinHeight = h;
  mWidget->setMinimumSize(mMinWidth, mMinHeight + menuBarHeight());
}

void Window::setResizeable(bool resizeable) {
  mResizeable = resizeable;
  if (resizeable) {
    mWidget->setMinimumSize(mMinWidth, mMinHeight + menuBarHeight());
    mWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    mWidget->setFixedSize(mWidget->size());
  }
}

void Window::setFrame(Frame frame) {
  mFrame = frame;
  Qt::WindowFlags flags;
  switch (frame) {
    case Frame::Document:
      flags = Qt::Window;
      break;
    case Frame::MovableModal:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      break;
    case Frame::Modal:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      break;
    case Frame::Sheet:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
      break;
    case Frame::Floating:
      flags = Qt::Tool;
      break;
    case Frame::PlainBox:
      flags = Qt::Dialog | Qt::FramelessWindowHint;
      break;
  }
  mWidget->setWindowFlags(flags);
}

QString Window::Title() const { return mWidget->windowTitle(); }
void Window::setTitle(const QString& title) { mWidget->setWindowTitle(title); }
double Window::ScaleFactor() const { return mWidget->devicePixelRatioF(); }

void Window::setMouseCursor(fw::MouseCursor cursor) {
  mCursor = cursor;
  if (cursor == fw::MouseCursor::Standard) {
    mWidget->unsetCursor();
  } else {
    mWidget->setCursor(qtCursor(cursor));
  }
}

bool Window::StartSystemMove() {
  QWindow* handle = mWidget->windowHandle();
  return handle != nullptr && handle->startSystemMove();
}

bool Window::FullScreen() const { return mWidget->isFullScreen(); }

void Window::setBackColor(const QColor& colour) {
  QPalette palette = mContent->palette();
  palette.setColor(QPalette::Window, colour);
  mContent->setPalette(palette);
  mContent->setAutoFillBackground(true);
}

void Window::setMaxSize(int w, int h) { mWidget->setMaximumSize(w, h + menuBarHeight()); }

void Window::Refresh() { mWidget->repaint(); }
void Window::Invalidate() { mWidget->update(); }

DropAcceptance& Window::dropAcceptance() {
  return DropTarget::ensure(mDropTarget, mWidget.get(),
                            [this](DragItem& item, int action) { Event_DropObject(item, action); });
}

void Window::AcceptFileDrop(std::shared_ptr<FileType> type) {
  dropAcceptance().fileTypes.push_back(std::move(type));
}
void Window::AcceptRawDataDrop(const QString& type) { dropAcceptance().rawTypes << type; }
void Window::AcceptTextDrop() { dropAcceptance().text = true; }
void Window::removeControl(Control* c) {
  mControls.erase(std::remove(mControls.begin(), mControls.end(), c), mControls.end());
}

bool Window::Event_KeyDown(const QString&) { return false; }

Window::FocusHolder Window::focusHolder() const {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || !mWidget || !mWidget->isAncestorOf(focus)) return FocusHolder::None;
  if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
      qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus)) {
    return FocusHolder::TextEntry;
  }
  if (qobject_cast<QAbstractButton*>(focus)) return FocusHolder::Button;
  return FocusHolder::Other;
}

// --- menus ------------------------------------------------------------------

void Window::setMenuBar(fw::MenuBar* bar) {
  const QSize content(Width(), Height());
  if (mMenuBar && mMenuBar->qtMenuBar() && mMenuBar->qtMenuBar()->parentWidget() == mWidget.get()) {
    mMenuBar->qtMenuBar()->hide();
    mMenuBar->qtMenuBar()->setParent(nullptr);
    mMenuBar->setWindow(nullptr);
  }
  mMenuBar = bar;
  if (bar) {
    bar->setWindow(this);
    bar->setEnabled(fw::MenuBar::CommandsEnabled());
    bar->qtMenuBar()->setParent(mWidget.get());
    bar->qtMenuBar()->show();
  }
  // The content keeps its size; the window grows by the bar.
  mWidget->resize(content.width(), content.height() + menuBarHeight());
  layoutContent();
}

void Window::menuBarDestroyed() {
  mMenuBar = nullptr;
  layoutContent();
}

void Window::AddMenuHandler(const QString& itemName, std::function<bool()> handler) {
  mMenuHandlers[itemName.toLower()] = std::move(handler);
}

namespace {
// The Edit menu's standard commands by item name.
constexpr const char* kEditItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"};

// The control with the keyboard focus inside `window`, or nullptr.
Control* focusedControl(const QWidget* window) {
  QWidget* f = keyboardWidget(window);
  return f != nullptr ? Control::fromWidget(f) : nullptr;
}
}  // namespace

void Window::RefreshMenus() {
  if (!mMenuBar) return;
  mMenuBar->ApplyAutoEnable();
  // The Edit menu's standard commands are there while something serves them: a focused
  // text entry, a handler of the focused control (or one it lies in), or the window's.
  QWidget* focus = keyboardWidget(mWidget.get());
  const bool textEntry =
      focus != nullptr &&
      (qobject_cast<QLineEdit*>(focus) || qobject_cast<QTextEdit*>(focus) ||
       qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus));
  for (const char* name : kEditItems) {
    MenuItem* item = mMenuBar->FindItem(QLatin1String(name));
    if (item == nullptr || !item->AutoEnable()) continue;
    bool served = textEntry || mMenuHandlers.count(item->Name().toLower()) > 0;
    for (Control* c = focusedControl(mWidget.get()); c != nullptr && !served; c = c->Parent()) {
      served = c->HasMenuHandler(item->Name());
    }
    item->setEnabled(served);
  }
  Event_EnableMenuItems();
  for (Control* c = focusedControl(mWidget.get()); c != nullptr; c = c->Parent()) {
    c->EnableMenuItems();
  }
}

namespace {

// The Edit menu's standard commands, by item name, as a focused text entry
// (a line or text field, a spin box's field, a list's cell editor) does them
// to its own text. True when `focus` is a text entry: the command is then its
// alone, also when there is nothing to do (Delete without a selection).
bool editFocusedText(QWidget* focus, const QString& itemName) {
  enum class Op { Undo, Cut, Copy, Paste, Clear };
  static const std::pair<const char*, Op> kOps[] = {{"EditUndo", Op::Undo},
                                                    {"EditCut", Op::Cut},
                                                    {"EditCopy", Op::Copy},
                                                    {"EditPaste", Op::Paste},
                                                    {"EditClear", Op::Clear}};
  const auto found = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& op) {
    return itemName.compare(QLatin1String(op.first), Qt::CaseInsensitive) == 0;
  });
  if (found == std::end(kOps) || focus == nullptr) return false;
  const Op op = found->second;
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(focus)) {
    focus = spin->findChild<QLineEdit*>();
  }
  if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    switch (op) {
      case Op::Undo:
        line->undo();
        break;
      case Op::Cut:
        line->cut();
        break;
      case Op::Copy:
        line->copy();
        break;
      case Op::Paste:
        line->paste();
        break;
      case Op::Clear:
        if (line->hasSelectedText() && !line->isReadOnly()) line->del();
        break;
    }
    return true;
  }
  const auto editText = [op](auto* edit) {
    switch (op) {
      case Op::Undo:
        edit->undo();
        break;
      case Op::Cut:
        edit->cut();
        break;
      case Op::Copy:
        edit->copy();
        break;
      case Op::Paste:
        edit->paste();
        break;
      case Op::Clear:
        if (!edit->isReadOnly()) {
          QTextCursor cursor = edit->textCursor();
          cursor.removeSelectedText();
          edit->setTextCursor(cursor);
        }
        break;
    }
    return true;
  };
  if (auto* text = qobject_cast<QTextEdit*>(focus)) return editText(text);
  if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) return editText(plain);
  return false;
}

}  // namespace

bool Window::RunMenuItem(MenuItem& item) {
  if (!mMenuBar || !mMenuBar->CanChoose(item)) return false;
  if (item.Action()) return true;
  // A focused text entry edits its own text before any control's handlers
  // (a list's cell editor lies inside the list, whose handlers work on rows).
  QWidget* focus = keyboardWidget(mWidget.get());
  if (focus != nullptr && editFocusedText(focus, item.Name())) {
    return true;
  }
  for (Control* c = focusedControl(mWidget.get()); c != nullptr; c = c->Parent()) {
    if (c->HandleMenuItem(item.Name())) return true;
  }
  const auto it = mMenuHandlers.find(item.Name().toLower());
  return it != mMenuHandlers.end() && it->second && it->second();
}

bool Window::DispatchShortcut(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeKey) {
  if (!mMenuBar || !mMenuBar->Enabled()) return false;
  MenuItem* item = mMenuBar->ItemForShortcut(qtKey, modifiers, nativeKey);
  if (item == nullptr) return false;
  RefreshMenus();
  return RunMenuItem(*item);
}

}  // namespace fw
