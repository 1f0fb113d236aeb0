#include "platform/media/SampleBlock.h"

#include <algorithm>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>
#include <limits>
#include <utility>

namespace media {

namespace {
// Far beyond any track (about 13 hours at 192 kHz); stops size arithmetic from overflowing.
constexpr int64_t kMaxFrames = int64_t{1} << 33;
}  // namespace

// Filling a block of a hundred megabytes page by page costs tens of thousands of page
// faults; huge pages, where the system offers them on request, cut that to a few hundred.
void SampleBlock::adviseHugePages() {
#ifdef MADV_HUGEPAGE
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = (reinterpret_cast<uintptr_t>(mdata) + page - 1) & ~(page - 1);
  const auto end = reinterpret_cast<uintptr_t>(mdata + mcapacityFrames * kChannels) & ~(page - 1);
  if (end > begin + (uintptr_t{2} << 20)) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
#endif
}

SampleBlock::~SampleBlock() { std::free(mdata); }

SampleBlock::SampleBlock(SampleBlock&& other) noexcept
    : mdata(std::exchange(other.mdata, nullptr)),
      mframes(std::exchange(other.mframes, 0)),
      mcapacityFrames(std::exchange(other.mcapacityFrames, 0)) {}

SampleBlock& SampleBlock::operator=(SampleBlock&& other) noexcept {
  if (this != &other) {
    std::free(mdata);
    mdata = std::exchange(other.mdata, nullptr);
    mframes = std::exchange(other.mframes, 0);
    mcapacityFrames = std::exchange(other.mcapacityFrames, 0);
  }
  return *this;
}

bool SampleBlock::reserveFrames(int64_t frames) {
  if (frames <= mcapacityFrames) {
    return true;
  }
  if (frames > kMaxFrames) {
    return false;
  }
  void* grown = std::realloc(mdata, static_cast<size_t>(frames) * kChannels * sizeof(float));
  if (!grown) {
    return false;
  }
  mdata = static_cast<float*>(grown);
  mcapacityFrames = frames;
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
  if (mcapacityFrames == mframes) {
    return;
  }
  if (mframes == 0) {
    std::free(mdata);
    mdata = nullptr;
    mcapacityFrames = 0;
    return;
  }
  void* shrunk = std::realloc(mdata, static_cast<size_t>(mframes) * kChannels * sizeof(float));
  if (shrunk) {
    mdata = static_cast<float*>(shrunk);
    mcapacityFrames = mframes;
  }
}

}  // namespace media
