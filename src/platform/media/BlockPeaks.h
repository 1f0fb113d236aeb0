#pragma once

#include <cstdint>
#include <vector>

namespace media {

// The smallest and largest value of a stretch of samples, NaNs passed over: +inf and -inf
// for a stretch without a number.
struct BlockPeak {
  // Left unset: a builder's megabytes of blocks are each written once, by the decode, and
  // zeroing them first would write them twice.
  BlockPeak() noexcept {}  // not "= default", which would have them zeroed
  constexpr BlockPeak(float lowest, float highest) noexcept : low(lowest), high(highest) {}
  float low;
  float high;
};

// Keeps the room of `blocks`, done with, for the next BlockPeakBuilder: a load after another
// then writes its peaks into pages the process has, instead of faulting megabytes in afresh.
// The room goes with the memory the program gives back once idle (fw::KeptUntilIdle).
void keepPeakRoom(std::vector<BlockPeak>&& blocks);

// The stretch of samples (values, in order, the channels interleaved) whose peaks the
// waveform pictures are drawn from.
inline constexpr int64_t kPeakBlock = 64;

// The peaks of `count` values from `values`.
BlockPeak peaksOf(const float* values, int64_t count);

// Merges `more`, the peaks of the values after those of `peak`, into it.
inline void mergePeaks(BlockPeak& peak, BlockPeak more) {
  peak.low = more.low < peak.low ? more.low : peak.low;
  peak.high = more.high > peak.high ? more.high : peak.high;
}

// The peaks of every whole block of kPeakBlock values of a stretch of samples, filled as
// decoded samples are written: each run of a decode adds the blocks that begin in its
// part, and the blocks across the runs' joins are made again once all are written.
class BlockPeakBuilder {
 public:
  // Room for the blocks of `values` values: in the room keepPeakRoom was last given, when
  // it is large enough.
  explicit BlockPeakBuilder(int64_t values);
  // Adds the values [from, to) of `samples`, the whole stretch, written by a run whose part
  // begins at value `first`: blocks that begin before it are left to Rejoin. Runs add
  // disjoint parts side by side.
  void add(const float* samples, int64_t first, int64_t from, int64_t to);
  // The same for `frames` frames of two channels still apart, `left` and `right`, that are
  // written from value `from` on (even): the peaks come out as add's would of the frames
  // written, without reading them back.
  void addFrames(const float* left, const float* right, int64_t first, int64_t from,
                 int64_t frames);
  // Makes the block that holds value `join` again from `samples` (when a join falls inside
  // it), and keeps only the whole blocks of `values` values. After all runs are done.
  void rejoin(const float* samples, int64_t join);
  // The blocks of the first `values` values, every one of them made; the builder is left
  // empty.
  std::vector<BlockPeak> take(int64_t values);

 private:
  std::vector<BlockPeak> mblocks;
};

}  // namespace media
