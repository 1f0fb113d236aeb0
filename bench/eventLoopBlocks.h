#pragma once
// The event loop's longest block, as the in-process benchmarks and probes of the main
// window's commands measure it.

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>

namespace bench {

inline double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop until done() holds, at most `seconds`; the longest gap between two
// ticks of a 1 ms timer meanwhile (seconds), which is the longest block.
inline double longestBlockUntil(const std::function<bool()>& done, double seconds) {
  QTimer tick;
  tick.setInterval(1);
  double last = steadySeconds();
  double longest = 0;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const double t = steadySeconds();
    longest = std::max(longest, t - last);
    last = t;
  });
  tick.start();
  const double until = steadySeconds() + seconds;
  while (!done() && steadySeconds() < until) {
    QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  return std::max(longest, steadySeconds() - last);
}

}  // namespace bench
