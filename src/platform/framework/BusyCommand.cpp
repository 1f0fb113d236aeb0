#include "platform/framework/BusyCommand.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace fw {

struct BusyCommand::Hooks {
  std::function<void()> stop;
  std::function<void()> wait;
  bool stopAsked = false;
};

namespace {

std::vector<std::shared_ptr<BusyCommand::Hooks>>& openCommands() {
  static std::vector<std::shared_ptr<BusyCommand::Hooks>> open;
  return open;
}

// The windows on the screen as the first command opened: they take no input.
std::vector<QPointer<QWidget>>& heldWindows() {
  static std::vector<QPointer<QWidget>> held;
  return held;
}

QPointer<Window> gQuitWindow;
QString gQuitItem;
std::function<void()> gQuit;
std::function<void(const QString&)> gRefusedLog;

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

// The quit handler, from the event loop once the refused event has been dropped.
void quitLater() {
  if (!gQuit) return;
  QTimer::singleShot(0, qApp, [] {
    if (gQuit) {
      const auto quit = gQuit;
      invoke(quit);
    }
  });
}

bool isQuitKey(const QKeyEvent* key) {
  if (!gQuitWindow || gQuitWindow->MenuBar() == nullptr) return false;
  const MenuItem* item =
      gQuitWindow->MenuBar()->ItemForShortcut(key->key(), key->modifiers(), key->nativeScanCode());
  return item != nullptr && item->Name().compare(gQuitItem, Qt::CaseInsensitive) == 0;
}

class InputGate : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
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
    if (!held(top)) return false;
    switch (type) {
      case QEvent::KeyPress: {
        // Accepted, so that Qt offers it to no widget further up the chain.
        auto* key = static_cast<QKeyEvent*>(event);
        key->accept();
        const bool modifierAlone = key->key() == Qt::Key_Control || key->key() == Qt::Key_Shift ||
                                   key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
        if (!key->isAutoRepeat() && !modifierAlone) {
          logRefused(QStringLiteral("key ") + QKeySequence(key->keyCombination()).toString());
          if (isQuitKey(key)) quitLater();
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

InputGate& gate() {
  static InputGate* filter = new InputGate();  // lives as long as the program
  return *filter;
}

}  // namespace

BusyCommand::BusyCommand() : mHooks(std::make_shared<Hooks>()) {
  auto& open = openCommands();
  if (open.empty()) {
    auto& windows = heldWindows();
    windows.clear();
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->isVisible()) windows.emplace_back(w);
    }
    // Installed last, the gate sees each event before the program's other filters.
    if (qApp != nullptr) qApp->installEventFilter(&gate());
    MenuBar::setCommandsHeld(true);
  }
  open.push_back(mHooks);
}

BusyCommand::~BusyCommand() {
  auto& open = openCommands();
  open.erase(std::remove(open.begin(), open.end(), mHooks), open.end());
  if (open.empty()) {
    if (qApp != nullptr) qApp->removeEventFilter(&gate());
    heldWindows().clear();
    MenuBar::setCommandsHeld(false);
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

void BusyCommand::stopAllAndWait() {
  stopAll();
  const auto open = openCommands();
  for (const auto& hooks : open) {
    if (hooks->wait) std::exchange(hooks->wait, {})();
  }
}

void BusyCommand::setQuit(Window* window, const QString& quitItem, std::function<void()> quit) {
  gQuitWindow = window;
  gQuitItem = quitItem;
  gQuit = window != nullptr ? std::move(quit) : std::function<void()>();
}

void BusyCommand::setRefusedLog(std::function<void(const QString&)> log) {
  gRefusedLog = std::move(log);
}

}  // namespace fw
