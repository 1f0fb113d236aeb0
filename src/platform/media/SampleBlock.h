#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Interleaved 32-bit float stereo samples of a whole decoded file.
//
// The block grows with realloc: for blocks of this size glibc maps them with mmap and
// grows them with mremap, so growing never copies and never holds two blocks at once.
// That keeps the peak memory of a load close to the decoded size. Pages reserved but
// not yet written are not resident, so a generous first reservation costs nothing.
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
  // Gives back reserved room beyond the written frames.
  void shrinkToFit();

  const float* data() const { return mdata; }
  int64_t frames() const { return mframes; }
  size_t sizeBytes() const { return static_cast<size_t>(mframes) * kChannels * sizeof(float); }

 private:
  void adviseHugePages();

  float* mdata = nullptr;
  int64_t mframes = 0;
  int64_t mcapacityFrames = 0;
};

}  // namespace media
