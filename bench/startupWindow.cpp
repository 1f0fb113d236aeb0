// The reference of the start-up benchmark (bench/startup.cpp): a bare Qt
// program that shows one window of the given size, nothing else. It reports
// the moment its window is first exposed and painted exactly as the program
// does under CANTAVO_BENCH_SHOWN_FD: "shown <monotonic ns> <width> <height>".
// Built against Qt Widgets alone. Usage: startup_window WIDTH HEIGHT
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace {

class ShownReporter : public QObject {
 public:
  ShownReporter(int fd, const QWidget* widget, QObject* parent) : QObject(parent), mFd(fd), mWidget(widget) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mSeen) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window && window == mWidget->windowHandle() && window->isExposed()) {
        mSeen = true;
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
  const QWidget* mWidget;
  bool mSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int width = argc > 2 ? std::atoi(argv[1]) : 1100;
  const int height = argc > 2 ? std::atoi(argv[2]) : 700;
  QWidget window;
  window.setWindowTitle(QStringLiteral("Start-up reference"));
  window.resize(width, height);
  if (const int fd = qEnvironmentVariableIntValue("CANTAVO_BENCH_SHOWN_FD"); fd > 2) {
    app.installEventFilter(new ShownReporter(fd, &window, &app));
  }
  window.show();
  return QApplication::exec();
}
