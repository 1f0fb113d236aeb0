#include "platform/framework/Memory.h"

#include <malloc.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CANTAVO_SANITIZED_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CANTAVO_SANITIZED_HEAP 1
#endif

namespace fw {

// A sanitizer's allocator keeps a heap of its own: there is nothing to trim, and the C
// library's heap, never set up by an allocation, would be set up by the first trim, twice
// when two threads trim at once.
void ReleaseFreeMemory() {
#ifndef CANTAVO_SANITIZED_HEAP
  malloc_trim(0);
#endif
}

}  // namespace fw
