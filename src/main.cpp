// Cantavo 2: the program.
#include "app/general.h"
#include "app/pictures.h"
#include "app/runningCopy.h"
#include "app/shutdown.h"
#include "library/playlistDocument.h"
#include "library/workingFolders.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Invoke.h"
#include "platform/framework/WindowActivation.h"
#include "platform/shownReport.h"
#include "platform/system/DisplayLoss.h"
#include "platform/system/SystemLog.h"
#include "shell/App.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// SIGTERM, SIGINT and SIGHUP (a closed terminal, a logout) end the program the normal
// way (requestShutdown), the playlist saved. The handler only writes to a socket; the
// event loop reads it, so nothing but an async-signal-safe write runs in the signal
// context. A SIGHUP ignored from the start (nohup) stays ignored.
int gSignalFds[2] = {-1, -1};

void onSignal(int) {
  // The start's reading of the playlists, which no event loop runs beside, ends now.
  playlistDocument::stopReads();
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
  struct sigaction hangUp = {};
  if (sigaction(SIGHUP, nullptr, &hangUp) == 0 && hangUp.sa_handler != SIG_IGN) {
    sigaction(SIGHUP, &action, nullptr);
  }
}

// Runs `then` once, on the event loop's turn after the main window has first
// been exposed (and so painted): for what the window need not wait for.
class AfterMainWindowShown : public QObject {
 public:
  AfterMainWindowShown(std::function<void()> then, QObject* parent)
      : QObject(parent), mThen(std::move(then)) {
    QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mDone) {
      const auto* window = qobject_cast<QWindow*>(watched);
      const frmNewMain* main = frmNewMain::existing();
      if (window && window->isExposed() && main && window == main->widget()->windowHandle()) {
        mDone = true;
        QTimer::singleShot(0, this, [this] {
          QCoreApplication::instance()->removeEventFilter(this);
          mThen();
          deleteLater();
        });
      }
    }
    return false;
  }

 private:
  std::function<void()> mThen;
  bool mDone = false;
};

void logToStandardError(const QString& message) {
  std::fprintf(stderr, "cantavo: %s\n", message.toUtf8().constData());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Cantavo 2"));
  // The installed desktop entry (resources/desktop) and the icon it names.
  // The windows' own icon comes once the main window shows: decoding the
  // picture and handing it to the window system would hold up the first paint.
  QGuiApplication::setDesktopFileName(QStringLiteral("cantavo"));
  new AfterMainWindowShown(
      [] {
        if (const pictures::PicturePtr icon = pictures::icon_128x128x2()) {
          QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon->image())));
        }
        // The working folders a killed run left go on a thread of their own: a large one
        // takes seconds, and the program takes input and a quit meanwhile.
        workingFolders::startRemovingLeftOver();
      },
      &qapp);
  // The welcome window closes before the main window exists; the main
  // window's close handler quits instead.
  QApplication::setQuitOnLastWindowClosed(false);
  installSignalHandlers(&qapp);
  // A display that goes away ends the program as SIGTERM does, the playlist saved.
  sys::onDisplayLost([] { shutDownNow(); });
  // For the end-to-end tests of the built program: its log lines on standard
  // error instead of the system log.
  if (qEnvironmentVariable("CANTAVO_LOG") == QLatin1String("stderr")) {
    sys::SystemLog::setSink(&logToStandardError);
  }
  // One running copy per data folder: a second start brings the first to the
  // front and ends here, before anything of the data folder is read. The main window
  // comes forward once its opener has shown it: until then it is still opening (its
  // open handler may be waiting on a start-up message, its panes not yet laid out), and
  // what the program waits on comes forward instead.
  if (const std::optional<int> status = runningCopy::claimDataFolder([] {
        frmNewMain* main = frmNewMain::existing();
        if (main != nullptr && main->Visible()) {
          fw::BringToFront(*main);
        } else {
          fw::BringModalToFront();
        }
      })) {
    return *status;
  }
  // The working folders a command of the last run made and could not remove (it was
  // killed) are taken from the record now, before any command can make one; they go
  // once the main window shows.
  workingFolders::takeLeftOver();
  platform::reportShownWindow([](const QWindow* window) {
    const frmNewMain* main = frmNewMain::existing();
    return main && window == main->widget()->windowHandle();
  });

  std::unique_ptr<App> application = startProgram();
  const int status = QApplication::exec();
  // A removal still under way stops after the item in hand; the rest goes at a later start.
  workingFolders::stopRemovingLeftOver();
  return status;
}
