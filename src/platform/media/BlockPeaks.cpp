/*
 * Finds the lowest and highest value of each block of kPeakBlock samples while a decode writes
 * them. add and addFrames walk a run's values block by block: the call that reaches a block's
 * first value overwrites its entry and later ones merge into it, so each run must add its values
 * in ascending order. A run skips the block its part begins inside, which is why rejoin has to
 * follow once both sides are written, and take comes last. The vector's storage goes round from
 * keepPeakRoom to the next builder's constructor.
 */
#include "platform/media/BlockPeaks.h"

#include "platform/framework/Memory.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <utility>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace media {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The peaks of a whole block.
BlockPeak wholeBlock(const float* v) {
#if defined(__SSE__)
  // minps(a, b) is a < b ? a : b lane by lane: a NaN value leaves the running value as it
  // was, as a scan value by value does.
  __m128 lo0 = _mm_set1_ps(kInf);
  __m128 lo1 = lo0;
  __m128 hi0 = _mm_set1_ps(-kInf);
  __m128 hi1 = hi0;
  // Eight values a round in two independent pairs of registers; kPeakBlock is a multiple of eight,
  // so nothing is left over.
  for (int64_t i = 0; i < kPeakBlock; i += 8) {
    const __m128 a = _mm_loadu_ps(v + i);
    const __m128 b = _mm_loadu_ps(v + i + 4);
    lo0 = _mm_min_ps(a, lo0);
    lo1 = _mm_min_ps(b, lo1);
    hi0 = _mm_max_ps(a, hi0);
    hi1 = _mm_max_ps(b, hi1);
  }
  alignas(16) float lo[4];
  alignas(16) float hi[4];
  _mm_store_ps(lo, _mm_min_ps(lo0, lo1));
  _mm_store_ps(hi, _mm_max_ps(hi0, hi1));
  return {std::min({lo[0], lo[1], lo[2], lo[3]}), std::max({hi[0], hi[1], hi[2], hi[3]})};
#else
  BlockPeak peak{kInf, -kInf};
  for (int64_t i = 0; i < kPeakBlock; ++i) mergePeaks(peak, {v[i], v[i]});
  return peak;
#endif
}

}  // namespace

BlockPeak peaksOf(const float* values, int64_t count) {
  // The wide path reads exactly kPeakBlock values, so a shorter stretch must not take it.
  if (count == kPeakBlock) return wholeBlock(values);
  BlockPeak peak{kInf, -kInf};
  for (int64_t i = 0; i < count; ++i) mergePeaks(peak, {values[i], values[i]});
  return peak;
}

namespace {

// keepPeakRoom's: the largest room given.
void dropRoom(std::vector<BlockPeak>& room) { std::vector<BlockPeak>().swap(room); }
// Capacity rather than size, since the allocation is what a later builder can reuse.
size_t roomSize(const std::vector<BlockPeak>& room) { return room.capacity(); }
fw::KeptUntilIdle<std::vector<BlockPeak>>& keptRoom() {
  static auto& kept = fw::KeptUntilIdle<std::vector<BlockPeak>>::make(&dropRoom, 1, &roomSize);
  return kept;
}

}  // namespace

void keepPeakRoom(std::vector<BlockPeak>&& blocks) {
  if (blocks.capacity() > 0) keptRoom().keep(std::move(blocks));
}

BlockPeakBuilder::BlockPeakBuilder(int64_t values)
    : mblocks(keptRoom().take().value_or(std::vector<BlockPeak>())) {
  const auto blocks = static_cast<size_t>(std::max<int64_t>(values, 0) / kPeakBlock);
  if (mblocks.capacity() < blocks) mblocks = {};
  mblocks.clear();
  mblocks.resize(blocks);  // not written (see BlockPeak): the runs write every block
}

void BlockPeakBuilder::add(const float* samples, int64_t first, int64_t from, int64_t to) {
  const auto blocks = static_cast<int64_t>(mblocks.size());
  // From the first block that begins in the run's part.
  int64_t at = std::max(from, (first + kPeakBlock - 1) / kPeakBlock * kPeakBlock);
  while (at < to) {
    const int64_t block = at / kPeakBlock;
    // Values after the last whole block have no entry: room for 200 values is 3 blocks, so value
    // 192 ends the walk.
    if (block >= blocks) return;
    const int64_t end = std::min(to, (block + 1) * kPeakBlock);
    const BlockPeak peak = peaksOf(samples + at, end - at);
    // Entries start out unset, so merging into one before its first value is stored would mix in
    // garbage.
    if (at == block * kPeakBlock) {
      mblocks[static_cast<size_t>(block)] = peak;  // its first values
    } else {
      mergePeaks(mblocks[static_cast<size_t>(block)], peak);
    }
    at = end;
  }
}

namespace {

// The peaks of frames [from, to) of two channels.
BlockPeak framePeaks(const float* left, const float* right, int64_t from, int64_t to) {
  BlockPeak peak{kInf, -kInf};
#if defined(__SSE__)
  if (to - from >= 4) {
    __m128 lo = _mm_set1_ps(kInf);
    __m128 hi = _mm_set1_ps(-kInf);
    for (; from + 4 <= to; from += 4) {
      const __m128 l = _mm_loadu_ps(left + from);
      const __m128 r = _mm_loadu_ps(right + from);
      // The new values come first in each min and max, so a NaN in either channel keeps the
      // running value.
      lo = _mm_min_ps(r, _mm_min_ps(l, lo));
      hi = _mm_max_ps(r, _mm_max_ps(l, hi));
    }
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, lo);
    _mm_store_ps(highs, hi);
    for (int i = 0; i < 4; ++i) mergePeaks(peak, {lows[i], highs[i]});
  }
#endif
  for (; from < to; ++from) {
    mergePeaks(peak, {left[from], left[from]});
    mergePeaks(peak, {right[from], right[from]});
  }
  return peak;
}

}  // namespace

void BlockPeakBuilder::addFrames(const float* left, const float* right, int64_t first, int64_t from,
                                 int64_t frames) {
  const auto blocks = static_cast<int64_t>(mblocks.size());
  const int64_t to = from + 2 * frames;
  // Rounds `first` up to a block start: a part beginning at 100 starts with the block at 128.
  int64_t at = std::max(from, (first + kPeakBlock - 1) / kPeakBlock * kPeakBlock);
  while (at < to) {
    const int64_t block = at / kPeakBlock;
    if (block >= blocks) return;
    const int64_t end = std::min(to, (block + 1) * kPeakBlock);
    // Both differences are even, as `from` and kPeakBlock are: with `from` 100, values 128 to 192
    // are frames 14 to 46.
    const BlockPeak peak = framePeaks(left, right, (at - from) / 2, (end - from) / 2);
    if (at == block * kPeakBlock) {
      mblocks[static_cast<size_t>(block)] = peak;  // its first values
    } else {
      mergePeaks(mblocks[static_cast<size_t>(block)], peak);
    }
    at = end;
  }
}

void BlockPeakBuilder::rejoin(const float* samples, int64_t join) {
  const int64_t block = join / kPeakBlock;
  // A join on a block's edge splits nothing, and one in the unfinished tail has no entry.
  if (join % kPeakBlock == 0 || block >= static_cast<int64_t>(mblocks.size())) return;
  mblocks[static_cast<size_t>(block)] = peaksOf(samples + block * kPeakBlock, kPeakBlock);
}

std::vector<BlockPeak> BlockPeakBuilder::take(int64_t values) {
  // The clamp keeps the resize from growing the vector, which would add unset blocks.
  const int64_t count =
      std::clamp<int64_t>(values / kPeakBlock, 0, static_cast<int64_t>(mblocks.size()));
  mblocks.resize(static_cast<size_t>(count));
  return std::exchange(mblocks, {});
}

}  // namespace media
