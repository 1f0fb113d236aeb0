// Cantavo 2: the program.
#include "app/general.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Invoke.h"
#include "platform/shownReport.h"
#include "platform/system/SystemLog.h"
#include "shell/App.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>

namespace {

// SIGTERM and SIGINT end the program the normal way (requestShutdown). The
// handler only writes to a socket; the event loop reads it, so nothing but an async-signal-safe
// write runs in the signal context.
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
    requestShutdown();
  });
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

void logToStandardError(const QString& message) {
  std::fprintf(stderr, "cantavo: %s\n", message.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Cantavo 2"));
  // The installed desktop entry (resources/desktop) and the icon it names.
  QGuiApplication::setDesktopFileName(QStringLiteral("cantavo"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictures/icon_128x128@2x.png")));
  // The welcome window closes before the main window exists; the main
  // window's close handler quits instead.
  QApplication::setQuitOnLastWindowClosed(false);
  installSignalHandlers(&qapp);
  // For the end-to-end tests of the built program: its log lines on standard
  // error instead of the system log.
  if (qEnvironmentVariable("CANTAVO_LOG") == QLatin1String("stderr")) {
    sys::SystemLog::setSink(&logToStandardError);
  }
  platform::reportShownWindow([](const QWindow* window) {
    const frmNewMain* main = frmNewMain::existing();
    return main && window == main->widget()->windowHandle();
  });

  std::unique_ptr<App> application = startProgram();
  return QApplication::exec();
}
