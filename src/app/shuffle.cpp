/*
 * Holds the one shared generator slot, empty until a caller assigns it.
 */
#include "app/shuffle.h"

namespace shuffle {

std::shared_ptr<fw::Random>& generator() {
  static std::shared_ptr<fw::Random> made;
  return made;
}

}  // namespace shuffle
