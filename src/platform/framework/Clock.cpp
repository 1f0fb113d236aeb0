/*
 * Measures time from a steady start point set during static initialisation, untouched by
 * wall-clock changes.
 */
#include "platform/framework/Clock.h"

#include <chrono>

namespace fw {

namespace {
const auto gStart = std::chrono::steady_clock::now();
}

double Microseconds() {
  const auto elapsed = std::chrono::steady_clock::now() - gStart;
  return std::chrono::duration<double, std::micro>(elapsed).count();
}

// Part ticks are cut off: 40,000 microseconds are 2.4 ticks, giving 2.
int64_t Ticks() { return static_cast<int64_t>(Microseconds() / (1e6 / 60.0)); }

}  // namespace fw
