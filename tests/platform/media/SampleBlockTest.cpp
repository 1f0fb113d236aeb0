#include "platform/media/SampleBlock.h"

#include "platform/framework/Memory.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Fills `frames` new frames of `block` with `value`; false when the block gave no room.
bool append(media::SampleBlock& block, int64_t frames, float value) {
  float* at = block.appendFrames(frames);
  if (!at) return false;
  std::fill(at, at + frames * media::SampleBlock::kChannels, value);
  return true;
}

bool holds(const media::SampleBlock& block, int64_t from, int64_t to, float value) {
  return std::all_of(block.data() + from * media::SampleBlock::kChannels,
                     block.data() + to * media::SampleBlock::kChannels,
                     [value](float v) { return v == value; });
}

}  // namespace

// A block begins in the mapping of the block freed before it, whatever their sizes: it
// grows past it, shrinks within it, moves and is freed again, and keeps what it holds.
TEST(SampleBlockTest, ANewBlockTakesOverTheMappingOfTheLastFreed) {
  for (const int64_t first : {int64_t{1} << 20, int64_t{1000}}) {
    {
      media::SampleBlock freed;
      ASSERT_TRUE(append(freed, first, 1.0f));
    }
    media::SampleBlock block;
    ASSERT_TRUE(block.reserveFrames(first / 2));
    ASSERT_TRUE(append(block, first / 2, 2.0f));
    ASSERT_TRUE(append(block, 3 * first, 3.0f));  // beyond the old mapping
    EXPECT_TRUE(holds(block, 0, first / 2, 2.0f));
    EXPECT_TRUE(holds(block, first / 2, first / 2 + 3 * first, 3.0f));
    block.dropLastFrames(first);
    block.shrinkToFit();
    EXPECT_EQ(block.frames(), first / 2 + 2 * first);
    EXPECT_TRUE(holds(block, first / 2, block.frames(), 3.0f));
    media::SampleBlock moved = std::move(block);
    EXPECT_EQ(block.frames(), 0);
    EXPECT_TRUE(holds(moved, 0, first / 2, 2.0f));
  }
  media::SampleBlock empty;
  ASSERT_TRUE(append(empty, 10, 4.0f));
  empty.dropLastFrames(10);
  empty.shrinkToFit();
  EXPECT_EQ(empty.data(), nullptr);
  media::SampleBlock::releaseSpare();
  media::SampleBlock::releaseSpare();
  media::SampleBlock fresh;
  ASSERT_TRUE(append(fresh, 100, 5.0f));
  EXPECT_TRUE(holds(fresh, 0, 100, 5.0f));
}

// The mapping kept for the next block stays until the program gives its free memory back
// (once idle), not longer.
TEST(SampleBlockTest, TheKeptMappingGoesWithTheFreeMemory) {
  {
    media::SampleBlock freed;
    ASSERT_TRUE(append(freed, 1 << 16, 1.0f));
  }
  EXPECT_GT(media::SampleBlock::spareBytesKept(), 0u);
  fw::ReleaseFreeMemory();
  EXPECT_EQ(media::SampleBlock::spareBytesKept(), 0u);
}
