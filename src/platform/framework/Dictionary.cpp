// A dictionary's life: made, copied, moved. Its parts stand in files of their own:
// DictionaryMemory.cpp (blocks, kept arrays, faulting in ahead), DictionaryTable.cpp (the
// hash tables of stems, suffixes and members), DictionaryFields.cpp (the fields' values,
// stored and read, one by one and in batches) and DictionaryOrder.cpp (the order of the
// entries: a playlist's moves and the compaction).
#include "platform/framework/Dictionary.h"

#include <atomic>

#include "platform/framework/DictionaryParts.h"

namespace fw {

using namespace dictionary_parts;

uint64_t Dictionary::nextStamp() {
  static std::atomic<uint64_t> stamps{0};
  return ++stamps;
}

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;

Dictionary::Dictionary(const Dictionary& other) { copyFrom(other); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  changed();
  if (this != &other) {
    RemoveAll();
    copyFrom(other);
  }
  return *this;
}

Dictionary::Dictionary(Dictionary&& other) noexcept
    : mEntries(std::move(other.mEntries)),
      mPlainKeys(std::move(other.mPlainKeys)),
      mValues(std::move(other.mValues)),
      mGroups(std::move(other.mGroups)),
      mFreeGroups(std::move(other.mFreeGroups)),
      mMembers(std::move(other.mMembers)),
      mMore(std::move(other.mMore)),
      mGroupSlots(std::move(other.mGroupSlots)),
      mSuffixes(std::move(other.mSuffixes)),
      mSuffixSlots(std::move(other.mSuffixSlots)),
      mNextSuffix(std::move(other.mNextSuffix)),
      mBlocks(std::move(other.mBlocks)),
      mLive(other.mLive),
      mDead(other.mDead),
      mTexts(other.mTexts),
      mDeadTexts(other.mDeadTexts),
      mDeadValues(other.mDeadValues),
      mUnmarked(std::move(other.mUnmarked)),
      mUnmarkedRuns(std::move(other.mUnmarkedRuns)),
      mDeadMembers(other.mDeadMembers) {
  groupsChanged();
  other.RemoveAll();
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  changed();
  if (this != &other) {
    mEntries = std::move(other.mEntries);
    mPlainKeys = std::move(other.mPlainKeys);
    mValues = std::move(other.mValues);
    mGroups = std::move(other.mGroups);
    mFreeGroups = std::move(other.mFreeGroups);
    mMembers = std::move(other.mMembers);
    mMore = std::move(other.mMore);
    mGroupSlots = std::move(other.mGroupSlots);
    mSuffixes = std::move(other.mSuffixes);
    mSuffixSlots = std::move(other.mSuffixSlots);
    mNextSuffix = std::move(other.mNextSuffix);
    mLastSuffix = kNone;
    mBlocks = std::move(other.mBlocks);
    mLastGroup = kNone;
    mLive = other.mLive;
    mDead = other.mDead;
    mTexts = other.mTexts;
    mDeadTexts = other.mDeadTexts;
    mDeadValues = other.mDeadValues;
    mUnmarked = std::move(other.mUnmarked);
    mUnmarkedRuns = std::move(other.mUnmarkedRuns);
    mDeadMembers = other.mDeadMembers;
    groupsChanged();
    other.RemoveAll();
  }
  return *this;
}

// A copy of the parts as they are (dead entries squeezed out first): no key is
// looked up or stored again.
void Dictionary::copyFrom(const Dictionary& other) {
  other.compact();
  mEntries = other.mEntries;
  mPlainKeys = other.mPlainKeys;
  mValues = other.mValues;
  mGroups = other.mGroups;
  mFreeGroups = other.mFreeGroups;
  mMembers = other.mMembers;
  mMore = other.mMore;
  mGroupSlots = other.mGroupSlots;
  mSuffixes = other.mSuffixes;
  mSuffixSlots = other.mSuffixSlots;
  mNextSuffix = other.mNextSuffix;
  for (const Block& b : other.mBlocks.list) {
    uint32_t at = 0;
    // Each block copied into one of the same size, so that every position holds.
    mBlocks.list.reserve(other.mBlocks.list.size());
    char* const p = detail::newBlock(std::max<size_t>(b.size, 1));  // as Blocks::clear frees it
    std::memcpy(p, b.data, b.used);
    mBlocks.list.push_back(Block{static_cast<char*>(p), b.size, b.used});
    (void)at;
  }
  mLastGroup = kNone;
  groupsChanged();
  mLive = other.mLive;
  mDead = 0;
  mTexts = other.mTexts;
  mDeadTexts = other.mDeadTexts;
  mDeadValues = other.mDeadValues;
  mDeadMembers = other.mDeadMembers;
}

}  // namespace fw
