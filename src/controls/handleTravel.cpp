/*
 * Converts between values, percentages and handle positions in double precision, ending in trunc
 * unless a guard returns 0 first.
 */
#include "controls/handleTravel.h"

#include <cmath>
#include <limits>

namespace handleTravel {

Integer trunc(double x) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(x)) {
    return 0;
  }
  // 2^63 is the first double beyond the range; anything at or past it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (x >= kLimit) {
    return std::numeric_limits<Integer>::max();
  }
  if (x <= -kLimit) {
    return std::numeric_limits<Integer>::min();
  }
  return static_cast<Integer>(x);
}

Integer percentOfRange(Integer part, Integer whole) {
  if (whole == 0) {
    return 0;
  }
  return trunc(static_cast<double>(part) / static_cast<double>(whole) * 100.0);
}

Integer percentOfTravel(Integer pos, Integer travel) {
  if (travel <= 0) {
    return 0;
  }
  return trunc(static_cast<double>(pos) / static_cast<double>(travel) * 100.0);
}

Integer positionFromPercent(Integer travel, Integer pct) {
  return trunc(static_cast<double>(travel) / 100.0 * static_cast<double>(pct) + 1.0);
}

Integer valueFromPercent(Integer range, Integer pct, Integer min) {
  // Adding min before truncating matters below zero: range 10, pct 25, min -5 gives -2.5 and so
  // -2, not 2 - 5 = -3.
  return trunc(static_cast<double>(range) / 100.0 * static_cast<double>(pct) +
               static_cast<double>(min));
}

}  // namespace handleTravel
