// Cantavo 2: the program.
#include "app/App.h"
#include "app/Startup.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Invoke.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <ctime>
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

// Start-up benchmark only (bench/startup.cpp): with CANTAVO_BENCH_SHOWN_FD
// set, the program writes "shown <monotonic ns> <width> <height>" to that
// descriptor once the main window has first been exposed and painted.
class ShownReporter : public QObject {
 public:
  ShownReporter(int fd, QObject* parent) : QObject(parent), mFd(fd) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mSeen) {
      frmNewMain* main = frmNewMain::existing();
      auto* window = qobject_cast<QWindow*>(watched);
      if (main && window && window == main->widget()->windowHandle() && window->isExposed()) {
        mSeen = true;
        // Queued, so that it runs once the expose event has painted the window.
        QTimer::singleShot(0, this, [this, window] {
          timespec now = {};
          clock_gettime(CLOCK_MONOTONIC, &now);
          char line[96];
          const int n = std::snprintf(line, sizeof line, "shown %lld %d %d\n",
                                      static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                      window->width(), window->height());
          [[maybe_unused]] const ssize_t written = ::write(mFd, line, static_cast<size_t>(n));
          qApp->removeEventFilter(this);
        });
      }
    }
    return false;
  }

 private:
  int mFd;
  bool mSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Cantavo 2"));
  // The welcome window closes before the main window exists; the main
  // window's close handler quits instead.
  QApplication::setQuitOnLastWindowClosed(false);
  installSignalHandlers(&qapp);
  if (const int fd = qEnvironmentVariableIntValue("CANTAVO_BENCH_SHOWN_FD"); fd > 2) {
    qapp.installEventFilter(new ShownReporter(fd, &qapp));
  }

  std::unique_ptr<App> application = startProgram();
  return QApplication::exec();
}
