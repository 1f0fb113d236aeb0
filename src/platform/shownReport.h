#pragma once

// Start-up benchmark only (bench/startup.cpp), shared by the program and the
// bare Qt program it is measured against, so that both report alike: with
// CANTAVO_BENCH_SHOWN_FD naming a descriptor, "shown <monotonic ns> <width>
// <height>" is written to it once the chosen window has first been exposed
// and painted. Without the variable nothing is installed.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <unistd.h>
#include <cstdio>
#include <ctime>
#include <functional>

namespace platform {

class ShownReporter : public QObject {
 public:
  ShownReporter(int fd, std::function<bool(const QWindow*)> isTarget, QObject* parent)
      : QObject(parent), mFd(fd), mIsTarget(std::move(isTarget)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && !mSeen) {
      auto* window = qobject_cast<QWindow*>(watched);
      if (window && window->isExposed() && mIsTarget(window)) {
        mSeen = true;
        // Queued, so that it runs once the expose event has painted the window.
        QTimer::singleShot(0, this, [this, window] { report(window); });
      }
    }
    return false;
  }

 private:
  void report(const QWindow* window) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[96];
    const int n = std::snprintf(line, sizeof line, "shown %lld %d %d\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                                window->width(), window->height());
    [[maybe_unused]] const ssize_t written = ::write(mFd, line, static_cast<size_t>(n));
    QCoreApplication::instance()->removeEventFilter(this);
  }

  int mFd;
  std::function<bool(const QWindow*)> mIsTarget;
  bool mSeen = false;
};

inline void reportShownWindow(std::function<bool(const QWindow*)> isTarget) {
  if (const int fd = qEnvironmentVariableIntValue("CANTAVO_BENCH_SHOWN_FD"); fd > 2) {
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new ShownReporter(fd, std::move(isTarget), app));
  }
}

}  // namespace platform
