#pragma once

#include <QTimer>

#include <functional>

namespace fw {

// The framework's timer: Action runs (through fw::invoke) after Period
// milliseconds; RunMode Single runs it once and turns the timer Off before
// Action runs, Multiple repeats until switched Off.
//
// Timing rules: switching the mode on starts a fresh count; changing Period
// of a running timer restarts its count (QTimer::setInterval does); Reset
// restarts the count without changing the mode.
// Tests call Fire() to run the action as the clock would, without waiting.
// GUI thread only.
class Timer {
 public:
  enum class RunModes { Off = 0, Single = 1, Multiple = 2 };

  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  int Period() const { return mPeriod; }
  void setPeriod(int milliseconds);
  RunModes RunMode() const { return mMode; }
  void setRunMode(RunModes mode);
  void Reset();
  bool IsRunning() const { return mTimer.isActive(); }

  // What runs when the period ends.
  std::function<void()> Action;

  // Runs the timer's end of period now (mode rules included).
  void Fire();

 private:
  QTimer mTimer;
  int mPeriod = 1000;
  RunModes mMode = RunModes::Off;
};

}  // namespace fw
