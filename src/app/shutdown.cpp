#include "app/shutdown.h"

#include "app/mainWindowView.h"
#include "platform/framework/Application.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/Window.h"

#include "platform/system/SystemLog.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

bool gShutdownRequested = false;
// A close is under way (shutDown's turns, the main window's close and its save): a quit
// asked meanwhile is the same quit.
bool gClosing = false;
// How long a close waits for the commands under way to stop once asked; then it goes
// ahead without them.
int gCommandWaitMs = kCommandWaitMs;
std::function<void()> gEndWithCommandsOpen;
// Since the close first found a command under way.
QElapsedTimer gWaitingForCommands;

// A command asked to stop has not stopped in time (stuck on a disk or a server that does
// not answer): the main window closes as it would (the playlist saved as it stands at this
// turn of the event loop, which is where every command lets the window have its turns),
// and the process ends at once, without going back into the command, whose work may never
// return. Its working files are left to what its records say at the next start.
void endWithCommandsOpen() {
  sys::SystemLog::write(QStringLiteral("A command did not stop within %1 ms of the quit: the "
                                       "program saves and ends without it")
                            .arg(gCommandWaitMs));
  if (mainWindowView::installed()) {
    mainWindowView::current().closeWindow();
    // The user chose to keep the window (its playlist could not be saved): it stays open,
    // and a later quit waits for the command afresh.
    if (mainWindowView::installed()) {
      gWaitingForCommands.invalidate();
      gClosing = false;
      gShutdownRequested = false;
      return;
    }
  }
  if (gEndWithCommandsOpen) {
    gClosing = false;
    gEndWithCommandsOpen();
    return;
  }
  std::fflush(nullptr);
  ::_exit(0);
}

void shutDown(int attempt) {
  fw::invoke([attempt] {
    // A command working with the event loop inside it (a paste's copies, an import) is
    // asked to stop where that is safe, and the close waits until it has ended: closed
    // inside it, the window would go from under it. Its questions are dismissed
    // meanwhile. A command that has not stopped a few seconds after it was asked never
    // will: the close goes ahead without it (endWithCommandsOpen).
    if (fw::BusyCommand::active()) {
      if (!gWaitingForCommands.isValid()) gWaitingForCommands.start();
      if (gWaitingForCommands.elapsed() >= gCommandWaitMs) {
        endWithCommandsOpen();
        return;
      }
      if (fw::DialogGateway::dialogOpen()) {
        fw::DialogGateway::dismissOpenDialogs();
      } else {
        fw::BusyCommand::stopAll();
      }
      QTimer::singleShot(10, [attempt] { shutDown(attempt); });
      return;
    }
    gWaitingForCommands.invalidate();  // a later quit that meets a command waits afresh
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
      // The window kept (its playlist not saved): the program goes on, and a later quit
      // starts afresh.
      if (mainWindowView::installed()) gShutdownRequested = false;
    } else if (fw::Application* application = fw::Application::registered()) {
      application->Quit();
    }
    gClosing = false;
  });
}

}  // namespace

void requestShutdown() {
  gShutdownRequested = true;
  // Keys and clicks a short wait holds and has not given yet are not carried out during the
  // quit.
  fw::BusyCommand::quitAsked();
  if (gClosing) {
    return;  // the close under way is this quit's
  }
  gClosing = true;
  shutDown(0);
}

bool shutdownRequested() { return gShutdownRequested; }

void setEndWithCommandsOpenForTests(int waitMs, std::function<void()> end) {
  gCommandWaitMs = waitMs;
  gEndWithCommandsOpen = std::move(end);
  gWaitingForCommands.invalidate();
  gClosing = false;
}

void shutDownNow() {
  gShutdownRequested = true;
  fw::BusyCommand::quitAsked();
  // No event loop runs again: a command under way is stopped, and its threads waited
  // for, before the close saves; as long as a quit waits for them, no longer. A command
  // not ended by then is left: the close saves the playlist as it stands (the command
  // changes it only in its turns, and this is one), and the process ends at once rather
  // than unwind into the command, whose thread may never return.
  const bool ended = fw::BusyCommand::stopAllAndWait(gCommandWaitMs);
  if (!ended) {
    sys::SystemLog::write(QStringLiteral("A command did not stop within %1 ms of the display's "
                                         "loss: the program saves and ends without it")
                              .arg(gCommandWaitMs));
  }
  if (mainWindowView::installed()) mainWindowView::current().closeWindow();
  if (ended) return;
  if (gEndWithCommandsOpen) {
    gEndWithCommandsOpen();
    return;
  }
  std::fflush(nullptr);
  ::_exit(0);
}
