#pragma once

#include <cstddef>

namespace sys {

// From here on the heap's small blocks lie in large pages: the heap grows at
// once by `bytes`, that stretch is advised to take large pages, and the heap
// is no longer cut back at every free. Where touching a new page is dear (a
// virtual machine), a start that fills megabytes of small blocks then takes a
// fault per 2 MiB instead of one per 4 KiB. Advice only: without large pages,
// under a sanitizer's allocator or outside glibc nothing changes. Call once,
// early, on the GUI thread.
void growHeapInLargePages(std::size_t bytes);

}  // namespace sys
