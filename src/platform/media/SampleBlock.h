#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Interleaved 32-bit float stereo samples of a whole decoded file.
//
// The block is a mapping of its own, grown and shrunk with mremap, so growing never
// copies and never holds two blocks at once. That keeps the peak memory of a load close
// to the decoded size. Pages reserved but not yet written are not resident, so a generous
// first reservation costs nothing. The mapping of the block freed last is kept, its pages
// marked free for the system to take back, and the next block starts in it: a track loaded
// after another is written into pages the process already has.
class SampleBlock {
 public:
  static constexpr int kChannels = 2;

  SampleBlock() = default;
  ~SampleBlock();
  SampleBlock(const SampleBlock&) = delete;
  SampleBlock& operator=(const SampleBlock&) = delete;
  SampleBlock(SampleBlock&& other) noexcept;
  SampleBlock& operator=(SampleBlock&& other) noexcept;

  // Makes room for at least `frames` frames in total. False when memory runs out
  // (the block keeps what it had).
  bool reserveFrames(int64_t frames);
  // Appends `frames` frames of room and returns a pointer to it (nullptr when memory
  // runs out). The caller fills every sample of it.
  float* appendFrames(int64_t frames);
  // Forgets the last `frames` frames (room handed out by appendFrames but not filled).
  void dropLastFrames(int64_t frames);
  // Gives back the pages of the reserved room beyond the written frames (the room stays).
  void shrinkToFit();

  // Unmaps the mapping kept from the block freed last (see above): when no block is
  // expected soon, so that its pages leave the process at once. fw::ReleaseFreeMemory
  // does it too, so the mapping goes once the program is idle (fw::KeptUntilIdle).
  static void releaseSpare();
  // The bytes of the mapping kept (0 for none), for tests.
  static size_t spareBytesKept();

  const float* data() const { return mdata; }
  int64_t frames() const { return mframes; }
  size_t sizeBytes() const { return static_cast<size_t>(mframes) * kChannels * sizeof(float); }

 private:
  void adviseHugePages();
  // Maps, or remaps, the block to `bytes` (whole pages). False when memory runs out.
  bool resize(size_t bytes);

  float* mdata = nullptr;
  size_t mbytes = 0;  // mapped
  int64_t mframes = 0;
  int64_t mcapacityFrames = 0;
};

}  // namespace media
