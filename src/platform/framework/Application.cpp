/*
 * Keeps the pointer to the registered application object and turns Qt's notifications into its
 * virtual events. Register stores the pointer and creates the Bridge, which remembers the last
 * active and dark states so that repeated notifications raise nothing. The Application owns the
 * Bridge, so the connections and the event filter end with it.
 */
#include "platform/framework/Application.h"

#include "platform/framework/Invoke.h"
#include "platform/framework/ProgramPlacement.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/SystemColors.h"
#include "platform/system/DarkAppearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>

namespace fw {

namespace {
Application* gRegistered = nullptr;
}

// Turns Qt's activation and appearance notifications into the framework's
// events. Raises Event_AppearanceChanged only when the dark state flips, since
// Qt sends several palette and theme events for one switch.
class Application::Bridge : public QObject {
 public:
  explicit Bridge(Application* owner) : mOwner(owner) {
    mWasDark = sys::DarkAppearance::isDark();
    // The starting state is passed on without raising an event; handlers hear only of later
    // changes.
    fw::followAppearance(mWasDark);
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      QObject::connect(gui, &QGuiApplication::applicationStateChanged, this,
                       [this](Qt::ApplicationState state) {
                         // Only the step out of the active state counts: going from active to
                         // inactive to hidden raises Event_Deactivate once, and a change before
                         // the first activation raises none.
                         if (state != Qt::ApplicationActive && mWasActive) {
                           mWasActive = false;
                           fw::invoke([this] { mOwner->Event_Deactivate(); });
                         } else if (state == Qt::ApplicationActive) {
                           mWasActive = true;
                         }
                       });
      gui->installEventFilter(this);
    }
    QObject::connect(&sys::DarkAppearance::watcher(), &sys::DarkAppearance::changed, this,
                     [this] { appearanceMaybeChanged(); });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A filter on the application object sees the events of other objects too, so the receiver is
    // checked as well as the type.
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ThemeChange ||
         event->type() == QEvent::ApplicationPaletteChange)) {
      appearanceMaybeChanged();
    }
    return false;
  }

 private:
  void appearanceMaybeChanged() {
    const bool dark = sys::DarkAppearance::isDark();
    if (dark == mWasDark) {
      return;
    }
    // Stored before the handler runs, so a notification that arrives during it is compared with
    // the new state.
    mWasDark = dark;
    fw::followAppearance(dark);
    fw::invoke([this] { mOwner->Event_AppearanceChanged(); });
  }

  // Not owned; it owns this Bridge and so outlives it.
  Application* mOwner;
  bool mWasDark = false;
  bool mWasActive = false;
};

Application::Application() = default;

Application::~Application() {
  // If another object has registered since, its registration stays.
  if (gRegistered == this) {
    gRegistered = nullptr;
  }
}

bool Application::Event_UnhandledException(RuntimeException*) { return false; }

void Application::Register() {
  gRegistered = this;
  // Message boxes and file dialogs are placed by Qt: they too ask for no user position.
  installProgramPlacement();
  // Without a Qt application no Bridge is made, and a later call can still add it; a repeated call
  // keeps the existing one.
  if (QCoreApplication::instance() != nullptr && !mBridge) {
    mBridge = std::make_unique<Bridge>(this);
  }
}

bool Application::RunOpen() {
  return fw::invoke([this] { Event_Open(); });
}

FolderItem Application::ExecutableFile() const {
  return FolderItem(QCoreApplication::applicationFilePath());
}

void Application::Quit() {
  if (QCoreApplication::instance() != nullptr) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
  }
}

Application* Application::registered() { return gRegistered; }

}  // namespace fw
