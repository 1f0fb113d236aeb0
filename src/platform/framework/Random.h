#pragma once

#include <cstdint>
#include <random>

namespace fw {

// The framework's random-number generator object. Every instance draws from
// one process-wide engine seeded once from std::random_device: generators
// made one per call and "seeded" from the clock would otherwise hand out the
// same numbers within a tick. A seed set is accepted for callers that set one
// and does not reseed the shared engine. GUI thread only (the engine has no lock;
// all program code runs there).
class Random {
 public:
  Random() = default;

  // A whole number from a to b inclusive (either order).
  int64_t InRange(int64_t a, int64_t b);
  // Accepted and ignored: the shared engine is never reseeded.
  void setSeed(int64_t) {}

  // The shared engine (for code that needs a standard distribution).
  static std::mt19937_64& engine();
};

}  // namespace fw
