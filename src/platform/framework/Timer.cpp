/*
 * Wraps a QTimer whose timeout calls Fire, which applies the run mode and then invokes Action.
 */
#include "platform/framework/Timer.h"

#include "platform/framework/Invoke.h"

namespace fw {

Timer::Timer() {
  mTimer.setInterval(mPeriod);
  QObject::connect(&mTimer, &QTimer::timeout, [this] { Fire(); });
}

Timer::~Timer() { mTimer.stop(); }

void Timer::setPeriod(int milliseconds) {
  mPeriod = qMax(0, milliseconds);
  mTimer.setInterval(mPeriod);
}

void Timer::setRunMode(RunModes mode) {
  if (mode == mMode) {
    return;
  }
  mMode = mode;
  if (mode == RunModes::Off) {
    mTimer.stop();
    return;
  }
  mTimer.setSingleShot(mode == RunModes::Single);
  mTimer.start(mPeriod);
}

void Timer::Reset() {
  if (mMode != RunModes::Off) {
    mTimer.start(mPeriod);
  }
}

void Timer::Fire() {
  // Off before the action runs, so an action that sets Single again starts a new count instead of
  // meeting the unchanged-mode return in setRunMode.
  if (mMode == RunModes::Single) {
    mMode = RunModes::Off;
    mTimer.stop();
  }
  // Copy first: the action may replace itself or delete the timer's owner.
  const auto action = Action;
  fw::invoke(action);
}

}  // namespace fw
