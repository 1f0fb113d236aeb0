#include "platform/framework/BusyCommand.h"

#include "platform/framework/Control.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>
#include <vector>

namespace fw {

struct BusyCommand::Hooks {
  std::function<void()> stop;
  std::function<void()> wait;
  bool stopAsked = false;
  Input input = Input::Refused;
};

namespace {

// Never destroyed: the gate reads it for events sent while the program's statics go (an
// exit() from inside the event loop, the display lost).
std::vector<std::shared_ptr<BusyCommand::Hooks>>& openCommands() {
  static auto* open = new std::vector<std::shared_ptr<BusyCommand::Hooks>>();
  return *open;
}

// The windows on the screen as the first command opened: they take no input.
std::vector<QPointer<QWidget>>& heldWindows() {
  static std::vector<QPointer<QWidget>> held;
  return held;
}

QPointer<Window> gQuitWindow;
// While stopAllAndWait runs the wait hooks: when their time is up, and whether the hook
// in hand gave up waiting.
QDeadlineTimer gWaitDeadline(QDeadlineTimer::Forever);
bool gWaitCutShort = false;
QString gQuitItem;
std::function<void()> gQuit;
std::function<void(const QString&)> gRefusedLog;

// Input a wait held, in the order it came, for the window it was given to, with what it
// pointed at as it was given.
struct HeldEvent {
  QPointer<QWindow> window;
  std::unique_ptr<QEvent> event;
  // Mouse: the widget under the pointer (the window's own where none), the point in it, and
  // in a list what the point named there.
  QPointer<QWidget> under;
  QPoint inUnder;
  bool inList = false;
  ListBox::Pointed pointed;
  // A press: set once it has been dropped. A key: the press that gave the focus it goes to
  // (nullptr: none).
  std::shared_ptr<bool> clickDropped;
  // A key: the widget it goes to; null with `focusKnown` false: the focus as it stands.
  QPointer<QWidget> focus;
  bool focusKnown = false;
};
std::deque<HeldEvent>& heldInput() {
  static std::deque<HeldEvent> held;
  return held;
}
// The held event being given now (it passes the gate), and whether they are being given.
const QEvent* gReplayed = nullptr;
bool gReplaying = false;
// The depth of waits (fw::waitDepth) the first of the open commands began at: held input
// is given at that depth, never inside a wait further in.
int gHeldAtDepth = 0;
bool gGateOn = false;
std::function<void(const QString&)> gHeldLog;
// A quit was asked while commands are open: input given to the held windows until they
// have all ended is dropped.
bool gQuitAsked = false;

// Where the keys held so far go, as the held clicks moved the focus: as it stands as each
// key is given (no click held since the held input began, or since a key that may move the
// focus), to a widget a held click focused, or not known (after a key that may move it).
enum class HeldFocus { AsGiven, Clicked, Unknown };
HeldFocus gHeldFocus = HeldFocus::AsGiven;
QPointer<QWidget> gClickedFocus;
std::shared_ptr<bool> gClickedBy;

// While held input is given: a press or double click was dropped, and so are the moves and
// the release of that click; and where the last press given went, for its release.
bool gDroppingClick = false;
QPoint gLastPressAt;

// Whether a command that refuses or holds input is open (one behind a live window is not).
bool gating() {
  const auto& open = openCommands();
  return std::any_of(open.begin(), open.end(),
                     [](const auto& hooks) { return hooks->input != BusyCommand::Input::Live; });
}

// Whether input given now to the held windows is held: while the open commands all hold
// input, and after them while held input is still to be given.
bool holdsInput() {
  if (!gating()) return !heldInput().empty();
  const auto& open = openCommands();
  return std::none_of(open.begin(), open.end(), [](const auto& hooks) {
    return hooks->input == BusyCommand::Input::Refused;
  });
}

// The held window whose window-system window is `window`, or nullptr.
QWidget* heldWidgetOf(const QWindow* window) {
  for (const QPointer<QWidget>& w : heldWindows()) {
    if (w && w->windowHandle() == window) return w;
  }
  return nullptr;
}

bool held(const QWidget* top) {
  const auto& windows = heldWindows();
  return std::any_of(windows.begin(), windows.end(),
                     [top](const QPointer<QWidget>& w) { return w == top; });
}

bool isInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

void logRefused(const QString& what) {
  if (gRefusedLog) {
    const auto log = gRefusedLog;
    invoke([&] { log(what); });
  }
}

void logHeld(const QString& what) {
  if (gHeldLog) {
    const auto log = gHeldLog;
    invoke([&] { log(what); });
  }
}

// What a held event is, for the log.
QString heldName(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key = static_cast<const QKeyEvent*>(event);
      return (event->type() == QEvent::KeyPress ? QStringLiteral("key ")
                                                : QStringLiteral("key release ")) +
             QKeySequence(key->keyCombination()).toString();
    }
    case QEvent::MouseButtonPress:
      return QStringLiteral("mouse press");
    case QEvent::MouseButtonRelease:
      return QStringLiteral("mouse release");
    case QEvent::MouseButtonDblClick:
      return QStringLiteral("double click");
    case QEvent::Wheel:
      return QStringLiteral("wheel");
    default:
      return QStringLiteral("drag");
  }
}

// Drops the input still held, saying why.
void dropHeld(const QString& why) {
  auto& held = heldInput();
  if (held.empty()) return;
  logHeld(QStringLiteral("Held input dropped, %1 events: %2").arg(held.size()).arg(why));
  held.clear();
  gDroppingClick = false;
}

// The quit handler, from the event loop once the refused event has been dropped; a
// second quit asked before it has run is the same quit.
bool gQuitPending = false;
void quitLater() {
  BusyCommand::quitAsked();
  if (!gQuit || gQuitPending) return;
  gQuitPending = true;
  QTimer::singleShot(0, qApp, [] {
    gQuitPending = false;
    if (gQuit) {
      const auto quit = gQuit;
      invoke(quit);
    }
  });
}

bool isQuitChord(int key, Qt::KeyboardModifiers modifiers, quint32 nativeKey) {
  if (!gQuitWindow || gQuitWindow->MenuBar() == nullptr) return false;
  const MenuItem* item = gQuitWindow->MenuBar()->ItemForShortcut(key, modifiers, nativeKey);
  return item != nullptr && item->Name().compare(gQuitItem, Qt::CaseInsensitive) == 0;
}

bool isQuitKey(const QKeyEvent* key) {
  return isQuitChord(key->key(), key->modifiers(), key->nativeScanCode());
}

// The quit asked for by its key, whatever window of the program had the focus.
void quitByKey(const QString& chord) {
  logRefused(QStringLiteral("key ") + chord);
  quitLater();
}

// A window blocked by a modal one (the main window under a command's sheet) gets
// neither its keys nor its close box from Qt, which drops them before any filter
// sees them; and a window shown since the command began (its sheet, a question it
// asks) takes its keys, so the quit key pressed there reaches no shortcut. On X the
// gate also reads the event stream while a command works: the quit key pressed in
// any window of the program, and the quit window's close box, are taken there and
// call the quit, whichever window has the focus. Once a command has been open it goes on
// reading it for the quit key sent to a window that has gone meanwhile.
class QuitWatch : public QAbstractNativeEventFilter {
 public:
  // The watch for this program's X connection; nullptr off X.
  static QuitWatch* forX() {
    auto* x11 =
        qApp != nullptr ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
    static QuitWatch* watch = new QuitWatch(x11->connection());  // lives as long as the program
    return watch;
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_KEY_PRESS:
        return keyPress(*reinterpret_cast<const xcb_key_press_event_t*>(event));
      case XCB_CLIENT_MESSAGE:
        return clientMessage(*reinterpret_cast<const xcb_client_message_event_t*>(event));
      default:
        return false;
    }
  }

 private:
  explicit QuitWatch(xcb_connection_t* connection) : mConnection(connection) {
    mProtocols = atom("WM_PROTOCOLS");
    mDeleteWindow = atom("WM_DELETE_WINDOW");
  }

  xcb_atom_t atom(const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        mConnection,
        xcb_intern_atom(mConnection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  }

  static bool ours(xcb_window_t window) {
    return window != XCB_NONE && QWidget::find(static_cast<WId>(window)) != nullptr;
  }

  // Qt's key for the key's plain symbol on the first of the keyboard's layouts that gives
  // it a Latin one (the letters and digits that shortcuts name, as Qt matches shortcuts
  // on a Cyrillic or Greek layout); 0 for a key of no such symbol.
  int keyOf(xcb_keycode_t code) {
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        mConnection, xcb_get_keyboard_mapping(mConnection, code, 1), nullptr);
    if (reply == nullptr) return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
    const int count = xcb_get_keyboard_mapping_keysyms_length(reply);
    int key = 0;
    // Two symbols a layout (plain, shifted), the layouts in order.
    for (int i = 0; i < count && key == 0; i += 2) {
      const xcb_keysym_t symbol = symbols[i];
      // Latin-1 symbols are their characters; Qt names a letter's key by its capital.
      if (symbol >= 0x20 && symbol <= 0x7E) {
        key = QChar(static_cast<char16_t>(symbol)).toUpper().unicode();
      }
    }
    std::free(reply);
    return key;
  }

  bool keyPress(const xcb_key_press_event_t& key) {
    constexpr uint16_t kCommandModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    if ((key.state & kCommandModifiers) == 0) return false;
    if (gating() && !ours(key.event)) return false;
    // With no command open the quit key is the program's too, in whatever window: one read
    // only after the window it was pressed in has gone (a command's sheet, or a question,
    // closed before the program read its keys again: the last moments of an export, a
    // Delete after its question) would be lost with that window, and one pressed in a
    // window that a question blocks would be dropped by Qt.
    Qt::KeyboardModifiers modifiers;
    if (key.state & XCB_MOD_MASK_SHIFT) modifiers |= Qt::ShiftModifier;
    if (key.state & XCB_MOD_MASK_CONTROL) modifiers |= Qt::ControlModifier;
    if (key.state & XCB_MOD_MASK_1) modifiers |= Qt::AltModifier;
    if (key.state & XCB_MOD_MASK_4) modifiers |= Qt::MetaModifier;
    const int qtKey = keyOf(key.detail);
    if (qtKey == 0 || !isQuitChord(qtKey, modifiers, key.detail)) return false;
    if (!gating()) {
      invoke([] { quitLater(); });
      return true;
    }
    invoke([&] { quitByKey(QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey))).toString()); });
    return true;
  }

  bool clientMessage(const xcb_client_message_event_t& message) {
    if (message.type != mProtocols || message.format != 32 ||
        message.data.data32[0] != mDeleteWindow || !gQuitWindow) {
      return false;
    }
    const QWidget* quitWindow = gQuitWindow->widget();
    if (quitWindow == nullptr ||
        message.window != static_cast<xcb_window_t>(quitWindow->internalWinId())) {
      return false;
    }
    if (!gating()) {
      // No command: the window's own close, unless a modal window (a question, a dialog)
      // blocks it, which has Qt drop its close box, or a command behind the live window
      // waits further down the stack, which the window must outlive. The quit then
      // dismisses that window as its Cancel would, or stops that command, and closes.
      const QWidget* modal = QApplication::activeModalWidget();
      if (!BusyCommand::active() && (modal == nullptr || modal->window() == quitWindow)) {
        return false;
      }
      invoke([] { quitLater(); });
      return true;
    }
    invoke([] {
      logRefused(QStringLiteral("close"));
      quitLater();
    });
    return true;
  }

  xcb_connection_t* mConnection;
  xcb_atom_t mProtocols = XCB_ATOM_NONE;
  xcb_atom_t mDeleteWindow = XCB_ATOM_NONE;
};

// Whether `event` is input a wait holds: a key (not the quit's), a button or a wheel, or a
// move with a button down; painting, exposure and all that is no input are not.
bool holdable(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      return !isQuitKey(static_cast<const QKeyEvent*>(event));  // the quit is never held
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
      return true;
    case QEvent::MouseMove:
      return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
      return false;
  }
}

// Whether a press on `w` gives it the focus, as Qt decides it (its focus proxy too).
bool takesClickFocus(const QWidget* w) {
  if (!w->isEnabled() || (w->focusPolicy() & Qt::ClickFocus) != Qt::ClickFocus) return false;
  const QWidget* proxy = w;
  while (proxy->focusProxy() != nullptr) proxy = proxy->focusProxy();
  return (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
}

// Whether a key may move the focus, or open what takes it: after it the keys' focus is what
// it makes it.
bool mayMoveFocus(const QKeyEvent* key) {
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return true;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

// Names what a held event points at as it is given: the widget under a mouse event and, in
// a list, its row or heading; the focus a key goes to, as the held clicks before it moved it.
void nameTarget(QWidget* top, const QEvent* event, HeldEvent* held) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    switch (gHeldFocus) {
      case HeldFocus::AsGiven:
        held->focus = top->focusWidget() != nullptr ? top->focusWidget() : top;
        held->focusKnown = true;
        break;
      case HeldFocus::Clicked:
        held->focus = gClickedFocus;
        held->focusKnown = true;
        held->clickDropped = gClickedBy;
        break;
      case HeldFocus::Unknown:
        break;
    }
    if (event->type() == QEvent::KeyPress && mayMoveFocus(static_cast<const QKeyEvent*>(event))) {
      gHeldFocus = HeldFocus::Unknown;
    }
    return;
  }
  const QPoint at = static_cast<const QSinglePointEvent*>(event)->position().toPoint();
  QWidget* under = top->childAt(at);
  if (under == nullptr) under = top;
  held->under = under;
  held->inUnder = under->mapFrom(top, at);
  if (auto* list = dynamic_cast<ListBox*>(Control::fromWidget(under));
      list != nullptr && list->widget() != nullptr) {
    held->inList = true;
    held->pointed = list->PointedAt(list->widget()->mapFrom(top, at));
  }
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
    held->clickDropped = std::make_shared<bool>(false);
    // The focus moves as Qt moves it for a press: to the first widget up from the one under
    // the pointer that takes the focus by a click.
    for (QWidget* w = under; w != nullptr; w = w->parentWidget()) {
      if (takesClickFocus(w)) {
        gHeldFocus = HeldFocus::Clicked;
        gClickedFocus = w;
        gClickedBy = held->clickDropped;
        break;
      }
      if (w->isWindow()) break;
    }
  }
}

// Input given to a held window's window-system window while input is held: kept for
// later (true).
bool holdForLater(QWindow* window, QEvent* event) {
  if (!holdable(event) || event == gReplayed || !holdsInput()) return false;
  QWidget* top = heldWidgetOf(window);
  if (top == nullptr) return false;
  event->accept();
  if (gQuitAsked) {
    logHeld(QStringLiteral("Held input dropped: %1 (the quit was asked)").arg(heldName(event)));
    return true;
  }
  // A new run of held input: the keys go where the focus is until a held click moves it.
  if (heldInput().empty()) {
    gHeldFocus = HeldFocus::AsGiven;
    gClickedFocus = nullptr;
    gClickedBy.reset();
  }
  HeldEvent held;
  held.window = window;
  nameTarget(top, event, &held);
  held.event.reset(event->clone());
  heldInput().push_back(std::move(held));
  return true;
}

// The held event as it is to be given now, to what it pointed at where that is now; nullptr
// when it is to be dropped, with `why` said.
std::unique_ptr<QEvent> resolveHeld(HeldEvent& held, QString* why) {
  QEvent* event = held.event.get();
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    if (held.clickDropped && *held.clickDropped) {
      *why = QStringLiteral("the click that gave it its control was dropped");
      return nullptr;
    }
    if (held.focusKnown) {
      QWidget* focus = held.focus;
      if (focus == nullptr || !focus->isVisible() || !focus->isEnabled()) {
        *why = QStringLiteral("the control it was given to is gone");
        return nullptr;
      }
      if (!focus->isWindow() && focus->window()->focusWidget() != focus) {
        focus->setFocus(Qt::OtherFocusReason);
      }
    }
    return std::move(held.event);
  }
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  const auto* single = static_cast<const QSinglePointEvent*>(event);
  const bool endsClick = type == QEvent::MouseButtonRelease && single->buttons() == Qt::NoButton;
  const auto dropped = [&](const QString& reason) -> std::unique_ptr<QEvent> {
    *why = reason;
    if (press) {
      gDroppingClick = true;
      if (held.clickDropped) *held.clickDropped = true;
    }
    if (endsClick) gDroppingClick = false;
    return nullptr;
  };
  if (!press && gDroppingClick) return dropped(QStringLiteral("its click was dropped"));
  if (press) gDroppingClick = false;
  QWidget* under = held.under;
  QWidget* top = under != nullptr ? under->window() : nullptr;
  QPoint at;
  bool found = under != nullptr && under->isVisible();
  if (found && held.inList) {
    auto* list = dynamic_cast<ListBox*>(Control::fromWidget(under));
    QPoint inList;
    found = list != nullptr && list->WhereNow(held.pointed, &inList);
    if (found) at = list->widget()->mapTo(top, inList);
  } else if (found) {
    at = under->mapTo(top, held.inUnder);
  }
  if (found) {
    // Nothing else stands there now (a window moved over it, a control shown in its place).
    QWidget* now = top->childAt(at);
    if (now == nullptr) now = top;
    const Control* was = Control::fromWidget(under);
    found = now == under || (was != nullptr && Control::fromWidget(now) == was);
  }
  if (!found) {
    // The release of a click given goes where its press went.
    if (type != QEvent::MouseButtonRelease || top == nullptr) {
      return dropped(QStringLiteral("what it pointed at is gone"));
    }
    at = gLastPressAt;
  }
  if (press) gLastPressAt = at;
  if (endsClick) gDroppingClick = false;
  const QPointF local(at);
  const QPointF global(top->mapToGlobal(at));
  if (type == QEvent::Wheel) {
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    auto given =
        std::make_unique<QWheelEvent>(local, global, wheel->pixelDelta(), wheel->angleDelta(),
                                      wheel->buttons(), wheel->modifiers(), wheel->phase(),
                                      wheel->inverted(), wheel->source(), wheel->pointingDevice());
    given->setTimestamp(wheel->timestamp());
    return given;
  }
  const auto* mouse = static_cast<const QMouseEvent*>(event);
  auto given =
      std::make_unique<QMouseEvent>(type, local, local, global, mouse->button(), mouse->buttons(),
                                    mouse->modifiers(), mouse->pointingDevice());
  given->setTimestamp(mouse->timestamp());
  return given;
}

class InputGate : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched->isWindowType()) return holdForLater(static_cast<QWindow*>(watched), event);
    // Given held input, and input after it, passes once no command is open.
    if (!gating()) return false;
    const QEvent::Type type = event->type();
    const bool pressedMove =
        type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    const bool closeBox = type == QEvent::Close && event->spontaneous();
    if (!isInput(type) && !pressedMove && !closeBox) return false;
    const QWidget* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr && type == QEvent::Shortcut) {
      // A shortcut of an action or a QShortcut: the window of the widget it belongs to
      // (a question's or a dialog's take theirs); one of no widget is refused.
      QObject* owner = watched->parent();
      while (owner != nullptr && !owner->isWidgetType()) owner = owner->parent();
      widget = static_cast<QWidget*>(owner);
      if (widget == nullptr) return true;
    }
    if (widget == nullptr) return false;
    const QWidget* top = widget->window();
    if (!held(top)) {
      // A window shown since the command began takes its keys, but the quit key is the
      // program's wherever it is pressed.
      if (type != QEvent::KeyPress) return false;
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->isAutoRepeat() || !isQuitKey(key)) return false;
      key->accept();
      quitByKey(QKeySequence(key->keyCombination()).toString());
      return true;
    }
    switch (type) {
      case QEvent::KeyPress: {
        // Accepted, so that Qt offers it to no widget further up the chain.
        auto* key = static_cast<QKeyEvent*>(event);
        key->accept();
        const bool modifierAlone = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                   key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
        if (!key->isAutoRepeat() && !modifierAlone) {
          if (isQuitKey(key)) {
            quitByKey(QKeySequence(key->keyCombination()).toString());
          } else {
            logRefused(QStringLiteral("key ") + QKeySequence(key->keyCombination()).toString());
          }
        }
        break;
      }
      case QEvent::ShortcutOverride:
        event->accept();  // a key for the gate, not for a shortcut
        break;
      case QEvent::MouseButtonPress:
        event->accept();
        logRefused(QStringLiteral("mouse press"));
        break;
      case QEvent::Drop:
        logRefused(QStringLiteral("drop"));
        event->ignore();
        break;
      case QEvent::DragEnter:
      case QEvent::DragMove:
        event->ignore();
        break;
      case QEvent::Close:
        event->ignore();
        logRefused(QStringLiteral("close"));
        if (gQuitWindow && top == gQuitWindow->widget()) quitLater();
        break;
      default:
        break;
    }
    return true;
  }
};

// The watch stays from the first command, or the quit's setting, on: a quit key pressed
// during a command, or in a question, and read after it has ended is still the program's
// quit (QuitWatch::keyPress).
void watchForQuit() {
  static bool watching = false;
  if (QuitWatch* watch = QuitWatch::forX(); watch != nullptr && !watching) {
    qApp->installNativeEventFilter(watch);
    watching = true;
  }
}

InputGate& gate() {
  static InputGate* filter = new InputGate();  // lives as long as the program
  return *filter;
}

void setGate(bool on) {
  if (on == gGateOn || qApp == nullptr) return;
  gGateOn = on;
  // Installed last, the gate sees each event before the program's other filters.
  if (on) {
    qApp->installEventFilter(&gate());
  } else {
    qApp->removeEventFilter(&gate());
  }
}

// Gives the held input to its windows, in order, until none is left or a command opens
// (one that a given event began: what is still held waits for its end). The gate comes
// off once nothing is held and no command is open.
void giveHeldInput() {
  if (gReplaying) return;  // the events' own turn, further up the stack, goes on
  if (waitDepth() > gHeldAtDepth) {
    // A wait the caller of the one that held them runs on its way out (an unload's): the
    // input comes once it has returned, as its caller's next events would.
    QTimer::singleShot(10, qApp, [] { giveHeldInput(); });
    return;
  }
  gReplaying = true;
  auto& held = heldInput();
  while (!held.empty() && !gating()) {
    HeldEvent next = std::move(held.front());
    held.pop_front();
    if (!next.window) continue;
    QString why;
    const std::unique_ptr<QEvent> given = resolveHeld(next, &why);
    if (!given) {
      logHeld(QStringLiteral("Held input dropped: %1 (%2)").arg(heldName(next.event.get()), why));
      continue;
    }
    gReplayed = given.get();
    QCoreApplication::sendEvent(next.window, given.get());
    gReplayed = nullptr;
  }
  gReplaying = false;
  if (held.empty() && !gating()) {
    setGate(false);
    heldWindows().clear();
  }
}

}  // namespace

BusyCommand::BusyCommand(Input input) : mHooks(std::make_shared<Hooks>()) {
  mHooks->input = input;
  if (input != Input::Live && !gating()) {
    // The windows that held input is still to reach stay held.
    auto& windows = heldWindows();
    if (heldInput().empty()) windows.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible() && !held(w)) windows.emplace_back(w);
    }
    // A new run of held input is given at the depth its first wait began at.
    if (heldInput().empty()) gHeldAtDepth = waitDepth();
    setGate(true);
    watchForQuit();
    MenuBar::setCommandsHeld(true);
  }
  openCommands().push_back(mHooks);
}

BusyCommand::~BusyCommand() {
  auto& open = openCommands();
  open.erase(std::remove(open.begin(), open.end(), mHooks), open.end());
  if (mHooks->input != Input::Live && !gating()) {
    MenuBar::setCommandsHeld(false);
    gQuitAsked = false;
    if (heldInput().empty()) {
      setGate(false);
      heldWindows().clear();
    } else if (qApp != nullptr) {
      // After the call that waited has returned, as its caller's next events would come.
      QTimer::singleShot(0, qApp, [] { giveHeldInput(); });
    }
  }
}

void BusyCommand::setStop(std::function<void()> stop, std::function<void()> wait) {
  mHooks->stop = std::move(stop);
  mHooks->wait = std::move(wait);
  // A quit asked before the command could be stopped stops it now.
  if (mHooks->stopAsked && mHooks->stop) {
    std::exchange(mHooks->stop, {})();
  }
}

bool BusyCommand::active() { return !openCommands().empty(); }

void BusyCommand::stopAll() {
  const auto open = openCommands();  // a stop may end its command
  for (const auto& hooks : open) {
    hooks->stopAsked = true;
    if (hooks->stop) std::exchange(hooks->stop, {})();
  }
}

bool BusyCommand::stopAllAndWait(int withinMs) {
  stopAll();
  const QDeadlineTimer deadline =
      withinMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(withinMs);
  const QDeadlineTimer outer = std::exchange(gWaitDeadline, deadline);
  bool ended = true;
  const auto open = openCommands();
  for (const auto& hooks : open) {
    if (!hooks->wait) continue;
    if (deadline.hasExpired()) {
      ended = false;  // left: its work goes on, or stays for the next start
      continue;
    }
    gWaitCutShort = false;
    std::exchange(hooks->wait, {})();
    ended = ended && !gWaitCutShort;
  }
  gWaitDeadline = outer;
  return ended;
}

bool BusyCommand::waitFor(const std::function<bool()>& done) {
  while (!done()) {
    if (gWaitDeadline.hasExpired()) {
      gWaitCutShort = true;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void BusyCommand::setQuit(Window* window, const QString& quitItem, std::function<void()> quit) {
  gQuitWindow = window;
  gQuitItem = quitItem;
  gQuit = window != nullptr ? std::move(quit) : std::function<void()>();
  if (window != nullptr) watchForQuit();
}

void BusyCommand::setRefusedLog(std::function<void(const QString&)> log) {
  gRefusedLog = std::move(log);
}

int BusyCommand::heldInputCount() { return static_cast<int>(heldInput().size()); }

void BusyCommand::setHeldLog(std::function<void(const QString&)> log) { gHeldLog = std::move(log); }

void BusyCommand::modalOpens() { dropHeld(QStringLiteral("a question opened")); }

void BusyCommand::quitAsked() {
  dropHeld(QStringLiteral("the quit was asked"));
  if (!openCommands().empty()) gQuitAsked = true;
}

}  // namespace fw
