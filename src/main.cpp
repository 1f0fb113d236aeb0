// Cantavo 2: the program.
#include "app/App.h"
#include "app/Startup.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Invoke.h"
#include "platform/shownReport.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// SIGTERM and SIGINT close the main window the normal way (its close handler
// saves and quits). The handler only writes to a socket; the event loop reads
// it, so nothing but an async-signal-safe write runs in the signal context.
int gSignalFds[2] = {-1, -1};

void onSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalFds[0], &byte, 1);
}

void installSignalHandlers(QObject* parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalFds) != 0) {
    return;
  }
  auto* notifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t n = ::read(gSignalFds[1], &byte, 1);
    fw::invoke([] {
      if (frmNewMain* main = frmNewMain::existing()) {
        main->Close();
      } else {
        app().Quit();
      }
    });
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Cantavo 2"));
  // The welcome window closes before the main window exists; the main
  // window's close handler quits instead.
  QApplication::setQuitOnLastWindowClosed(false);
  installSignalHandlers(&qapp);
  platform::reportShownWindow([](const QWindow* window) {
    const frmNewMain* main = frmNewMain::existing();
    return main && window == main->widget()->windowHandle();
  });

  std::unique_ptr<App> application = startProgram();
  return QApplication::exec();
}
