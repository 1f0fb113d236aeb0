#include "app/shutdown.h"

#include "app/mainWindowView.h"
#include "platform/framework/Application.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Window.h"

#include <QThread>
#include <QTimer>

namespace {

bool gShutdownRequested = false;

void shutDown(int attempt) {
  fw::invoke([attempt] {
    // A modal dialog would hold up the close (and a close inside its loop
    // would run in the middle of whatever asked): dismiss it, then come back
    // from the main loop.
    // Until the start has handed over to the main event loop (level 1), the
    // close waits: a box of the start-up may be up, or the main window still
    // opening. A start that never gets there must not keep the program alive:
    // after some seconds the close goes ahead.
    // The program's own modal windows (Preferences, Update Check) are closed as their close
    // boxes would close them, once no box is up over them.
    const bool starting = QThread::currentThread()->loopLevel() != 1;
    // A command working with the event loop inside it (a paste's copies, an import) is
    // asked to stop where that is safe, and the close waits until it has ended, however
    // long: closed inside it, the window would go from under it. Its questions are
    // dismissed first.
    if (fw::BusyCommand::active() && !fw::DialogGateway::dialogOpen()) {
      fw::BusyCommand::stopAll();
      QTimer::singleShot(10, [attempt] { shutDown(attempt); });
      return;
    }
    if ((fw::DialogGateway::dialogOpen() || fw::Window::modalWindowOpen() || starting) &&
        attempt < 500) {
      if (fw::DialogGateway::dialogOpen()) {
        fw::DialogGateway::dismissOpenDialogs();
      } else {
        fw::Window::dismissModalWindow();
      }
      QTimer::singleShot(10, [attempt] { shutDown(attempt + 1); });
      return;
    }
    if (mainWindowView::installed()) {
      mainWindowView::current().closeWindow();  // saves and quits
    } else if (fw::Application* application = fw::Application::registered()) {
      application->Quit();
    }
  });
}

}  // namespace

void requestShutdown() {
  gShutdownRequested = true;
  shutDown(0);
}

bool shutdownRequested() { return gShutdownRequested; }

void shutDownNow() {
  gShutdownRequested = true;
  // No event loop runs again: a command under way is stopped, and its threads waited
  // for, before the close saves.
  fw::BusyCommand::stopAllAndWait();
  if (mainWindowView::installed()) mainWindowView::current().closeWindow();
}
