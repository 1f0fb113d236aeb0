#include "platform/framework/WaitUntil.h"

#include "platform/framework/EventLoopGone.h"
#include "platform/framework/Thread.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace fw {

namespace {
// How often a waiting fw::Thread looks again.
constexpr int kThreadPollMs = 5;
// How often the GUI stack looks again once the event loop is gone.
constexpr auto kNoLoopPoll = std::chrono::milliseconds(2);
int gDepth = 0;
}  // namespace

int waitDepth() { return gDepth; }

bool waitUntil(const std::function<bool()>& done, QDeadlineTimer deadline,
               QEventLoop::ProcessEventsFlags flags) {
  if (Thread* thread = Thread::Current()) {
    while (!done()) {
      if (deadline.hasExpired()) return false;
      const qint64 left = deadline.remainingTime();
      thread->Sleep(left < 0 ? kThreadPollMs
                             : static_cast<int>(std::min<qint64>(kThreadPollMs, left)));
    }
    return true;
  }
  if (eventLoopGone()) {
    while (!done()) {
      if (deadline.hasExpired()) return false;
      std::this_thread::sleep_for(kNoLoopPoll);
    }
    return true;
  }
  // A timer at the deadline wakes the loop below when nothing else arrives.
  // Timers may fire a little early, so it is armed again for what is left.
  struct Depth {
    Depth() { ++gDepth; }
    ~Depth() { --gDepth; }
  } depth;
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    if (!deadline.isForever() && !wake.isActive()) {
      wake.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 1, INT32_MAX)));
    }
    QCoreApplication::processEvents(flags | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace fw
