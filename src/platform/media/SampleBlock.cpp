#include "platform/media/SampleBlock.h"

#include "platform/framework/Memory.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace media {

namespace {
// Far beyond any track (about 13 hours at 192 kHz); stops size arithmetic from overflowing.
constexpr int64_t kMaxFrames = int64_t{1} << 33;
constexpr size_t kFrameBytes = SampleBlock::kChannels * sizeof(float);

size_t pageSize() {
  static const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t mappedBytes(int64_t frames) {
  const size_t page = pageSize();
  return (static_cast<size_t>(frames) * kFrameBytes + page - 1) / page * page;
}

// The mapping of the block freed last, kept for the next block until the program is idle:
// loading one track after another then writes into pages the system has already given the
// process, instead of having each page of a hundred megabytes faulted in and cleared again.
// Its pages are marked free, so the system takes them back whenever it needs memory.
struct Mapping {
  void* data;
  size_t bytes;
};
void unmap(Mapping& m) { munmap(m.data, m.bytes); }
fw::KeptUntilIdle<Mapping>& spare() {
  static auto& kept = fw::KeptUntilIdle<Mapping>::make(&unmap, 1);
  return kept;
}

void giveBack(void* data, size_t bytes) {
  if (!data) {
    return;
  }
  madvise(data, bytes, MADV_FREE);
  spare().keep({data, bytes});
}

}  // namespace

void SampleBlock::releaseSpare() { spare().releaseKept(); }

size_t SampleBlock::spareBytesKept() {
  size_t bytes = 0;
  spare().forEach([&](const Mapping& m) { bytes += m.bytes; });
  return bytes;
}

// Filling a block of a hundred megabytes page by page costs tens of thousands of page
// faults; huge pages, where the system offers them on request, cut that to a few hundred.
void SampleBlock::adviseHugePages() {
#ifdef MADV_HUGEPAGE
  if (mbytes > (size_t{2} << 20)) {
    madvise(mdata, mbytes, MADV_HUGEPAGE);
  }
#endif
}

SampleBlock::~SampleBlock() { giveBack(mdata, mbytes); }

SampleBlock::SampleBlock(SampleBlock&& other) noexcept
    : mdata(std::exchange(other.mdata, nullptr)),
      mbytes(std::exchange(other.mbytes, 0)),
      mframes(std::exchange(other.mframes, 0)),
      mcapacityFrames(std::exchange(other.mcapacityFrames, 0)) {}

SampleBlock& SampleBlock::operator=(SampleBlock&& other) noexcept {
  if (this != &other) {
    giveBack(mdata, mbytes);
    mdata = std::exchange(other.mdata, nullptr);
    mbytes = std::exchange(other.mbytes, 0);
    mframes = std::exchange(other.mframes, 0);
    mcapacityFrames = std::exchange(other.mcapacityFrames, 0);
  }
  return *this;
}

bool SampleBlock::resize(size_t bytes) {
  void* data = MAP_FAILED;
  if (mdata) {
    data = mremap(mdata, mbytes, bytes, MREMAP_MAYMOVE);
  } else if (const auto taken = spare().take()) {
    const auto [kept, keptBytes] = *taken;
    if (keptBytes >= bytes) {
      // Taken as it is: a mapping moved to make room loses the pages marked free.
      bytes = keptBytes;
      data = kept;
    } else {
      data = mremap(kept, keptBytes, bytes, MREMAP_MAYMOVE);
      if (data == MAP_FAILED) {
        munmap(kept, keptBytes);
      }
    }
  }
  if (data == MAP_FAILED && !mdata) {
    data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (data == MAP_FAILED) {
    return false;
  }
  mdata = static_cast<float*>(data);
  mbytes = bytes;
  return true;
}

bool SampleBlock::reserveFrames(int64_t frames) {
  if (frames <= mcapacityFrames) {
    return true;
  }
  if (frames > kMaxFrames) {
    return false;
  }
  if (!resize(mappedBytes(frames))) {
    return false;
  }
  mcapacityFrames = static_cast<int64_t>(mbytes / kFrameBytes);
  adviseHugePages();
  return true;
}

float* SampleBlock::appendFrames(int64_t frames) {
  if (frames < 0) {
    return nullptr;
  }
  const int64_t needed = mframes + frames;
  if (needed > mcapacityFrames) {
    // Grow by half again: few remaps, and little unused room at the end.
    const int64_t wanted = std::max(needed, mcapacityFrames + mcapacityFrames / 2 + 65536);
    if (!reserveFrames(std::min(wanted, kMaxFrames)) || needed > mcapacityFrames) {
      return nullptr;
    }
  }
  float* at = mdata + mframes * kChannels;
  mframes = needed;
  return at;
}

void SampleBlock::dropLastFrames(int64_t frames) {
  mframes -= std::clamp<int64_t>(frames, 0, mframes);
}

void SampleBlock::shrinkToFit() {
  if (mframes == 0) {
    giveBack(mdata, mbytes);
    mdata = nullptr;
    mbytes = 0;
    mcapacityFrames = 0;
    return;
  }
  // The room stays mapped (for the next block, see giveBack); its pages go.
  const size_t bytes = mappedBytes(mframes);
  if (bytes < mbytes) {
    madvise(reinterpret_cast<char*>(mdata) + bytes, mbytes - bytes, MADV_DONTNEED);
  }
}

}  // namespace media
