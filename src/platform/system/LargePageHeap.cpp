#include "platform/system/LargePageHeap.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define CANTAVO_GLIBC_HEAP 1
#endif

namespace sys {

void growHeapInLargePages(std::size_t bytes) {
#ifdef CANTAVO_GLIBC_HEAP
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  constexpr std::size_t kStep = std::size_t{64} << 10;  // below glibc's mapping threshold
  // Every growth of the heap is by `bytes` at least; its free top is given
  // back only once twice that lies free.
  ::mallopt(M_TOP_PAD, static_cast<int>(bytes));
  ::mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * bytes));
  // Small blocks until the heap has grown once; freed, they are its free top.
  std::vector<void*> held;
  held.reserve(bytes / kStep + 1);
  char* const before = static_cast<char*>(::sbrk(0));
  for (std::size_t taken = 0; ::sbrk(0) == before && taken < bytes; taken += kStep) {
    held.push_back(std::malloc(kStep));
  }
  char* const after = static_cast<char*>(::sbrk(0));
  for (void* p : held) {
    std::free(p);
  }
  const std::uintptr_t from =
      (reinterpret_cast<std::uintptr_t>(before) + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(kLargePage - 1);
  if (after > before && to > from) {
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
  }
#else
  (void)bytes;
#endif
}

}  // namespace sys
