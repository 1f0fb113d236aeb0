#pragma once

#include <cstdint>
#include <random>

namespace fw {

// The framework's random-number generator object. Every instance draws from
// one process-wide engine seeded once from std::random_device: generators
// made one per call and "seeded" from the clock would otherwise hand out the
// same numbers within a tick. Seed() is accepted for callers that set one and
// does not reseed the shared engine. GUI thread only (the engine has no lock;
// all program code runs there).
class Random {
 public:
  Random() = default;

  // A whole number from a to b inclusive (either order).
  int64_t InRange(int64_t a, int64_t b);
  // A number in [0, 1).
  double Number();

  void setSeed(int64_t seed) { mSeed = seed; }
  int64_t Seed() const { return mSeed; }

  // The shared engine (for code that needs a standard distribution).
  static std::mt19937_64& engine();

 private:
  int64_t mSeed = 0;
};

}  // namespace fw
