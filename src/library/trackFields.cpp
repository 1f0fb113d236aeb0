#include "library/trackFields.h"

#include <cstring>

namespace trackFields {

namespace {
// Every position of the saved element is taken by exactly one field.
constexpr bool writtenOnce() {
  for (int p = 0; p < kCount; ++p) {
    int n = 0;
    for (const Field& f : kFields) {
      n += f.written == p ? 1 : 0;
    }
    if (n != 1) {
      return false;
    }
  }
  return true;
}
static_assert(writtenOnce(), "trackFields::kFields: each written position once");
}  // namespace

int indexOf(const char* attribute) {
  for (int i = 0; i < kCount; ++i) {
    if (std::strcmp(kFields[i].attribute, attribute) == 0) {
      return i;
    }
  }
  return -1;
}

}  // namespace trackFields
