/*
 * Serves random numbers from one function-local engine, created on first use and seeded with eight
 * random_device values.
 */
#include "platform/framework/Random.h"

#include <algorithm>

namespace fw {

std::mt19937_64& Random::engine() {
  static std::mt19937_64 engine = [] {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(),
                      device(), device(), device(), device()};
    return std::mt19937_64(seq);
  }();
  return engine;
}

int64_t Random::InRange(int64_t a, int64_t b) {
  // The distribution requires its lower bound first, hence the sorting.
  std::uniform_int_distribution<int64_t> dist(std::min(a, b), std::max(a, b));
  return dist(engine());
}

}  // namespace fw
