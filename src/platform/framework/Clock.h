#pragma once

#include <cstdint>

namespace fw {

// The framework's clocks, both monotonic and counted from process start.
// Ticks are sixtieths of a second. Any thread.
int64_t Ticks();
double Microseconds();

}  // namespace fw
