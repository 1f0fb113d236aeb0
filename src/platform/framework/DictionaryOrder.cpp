// The order of the dictionary's entries: a playlist's stems moved into a new order
// (StemMove), every entry removed, and the dead entries squeezed out.
#include "platform/framework/Dictionary.h"

#include <algorithm>
#include <cstring>

#include "platform/framework/DictionaryParts.h"
#include "platform/framework/Memory.h"

namespace fw {

using namespace dictionary_parts;

bool Dictionary::moveStems(const QStringView* stems, int count) {
  StemMove move;
  findStems(move, stems, count);
  return moveFoundStems(move);
}

void Dictionary::findStems(StemMove& move, const QStringView* stems, int count) const {
  if (move.mStamp != mStamp || move.mMoves.size() != mGroups.size()) {
    move.mStamp = mStamp;
    move.mMoving.clear();
    move.mMoves.assign(mGroups.size(), 0);
  }
  if (move.mMoving.empty()) {
    move.mMoving.reserve(static_cast<size_t>(std::max(count, 0)));
  }
  std::vector<char>& moves = move.mMoves;
  uint32_t groups[kStemBatch];
  for (int s = 0; s < count; s += kStemBatch) {
    const int n = std::min(kStemBatch, count - s);
    groupsOf(stems + s, n, groups, false);
    for (int k = 0; k < n; ++k) {
      const uint32_t g = groups[k];
      if (g == kNone || moves[g] || memberOf(mGroups[g], kNoSuffix) == kNone) {
        continue;
      }
      moves[g] = 1;
      move.mMoving.push_back(g);
    }
  }
}

bool Dictionary::prepareStemMove(StemMove& move, size_t bytes) const {
  const size_t size = mEntries.size();
  const size_t members = mMembers.size();
  if (move.mFresh.capacity() < size || move.mTo.capacity() < size ||
      move.mMembers.capacity() < members) {
    // The entries and members in their new order become the dictionary's: with room to
    // grow, as the arrays they replace had.
    move.mFresh = {};
    move.mFresh.reserve(detail::withRoomToGrow(size, sizeof(Entry)));
    move.mTo = {};
    move.mTo.reserve(size);
    move.mMembers = {};
    move.mMembers.reserve(detail::withRoomToGrow(members, sizeof(uint32_t)));
    move.mMapped = 0;
  }
  // The three arrays one after the other: the entries in their new order, each entry's
  // new place, and the members pointed at them.
  const std::array<std::pair<const char*, size_t>, 3> arrays = {{
      {reinterpret_cast<const char*>(move.mFresh.data()), move.mFresh.capacity() * sizeof(Entry)},
      {reinterpret_cast<const char*>(move.mTo.data()), move.mTo.capacity() * sizeof(uint32_t)},
      {reinterpret_cast<const char*>(move.mMembers.data()),
       move.mMembers.capacity() * sizeof(uint32_t)},
  }};
  size_t all = 0;
  for (const auto& [at, length] : arrays) {
    all += length;
  }
  const size_t to = std::min(all, move.mMapped + bytes);
  size_t start = 0;
  for (const auto& [at, length] : arrays) {
    const size_t from = std::max(start, move.mMapped);
    const size_t end = std::min(start + length, to);
    if (end > from) {
      MapPagesNow(at + (from - start), at + (end - start));
    }
    start += length;
  }
  move.mMapped = std::max(move.mMapped, to);
  return move.mMapped == all;
}

bool Dictionary::placeFoundStems(StemMove& move, size_t entries) const {
  if (move.mStamp != mStamp || move.mMoves.size() != mGroups.size()) {
    return false;
  }
  const std::vector<uint32_t>& moving = move.mMoving;
  const std::vector<char>& moves = move.mMoves;
  Entries& fresh = move.mFresh;
  if (!move.mPlacing) {
    move.mPlacing = true;
    compact();
    const size_t size = mEntries.size();
    fresh.clear();
    fresh.reserve(detail::withRoomToGrow(size, sizeof(Entry)));  // the dictionary's next
    // Each entry's new place is written as it goes: nothing to clear first.
    move.mTo.clear();
    move.mTo.resize(size);
    move.mPointed = 0;
    move.mPlain.clear();
    move.mPlain.reserve(mPlainKeys.size());
    move.mMore.clear();
    move.mFrom = 0;
    move.mNext = 0;
    move.mMoved = false;
    // Entries of suffixes from 64 on, by group, for the groups that move.
    for (const auto& [key, entry] : mMore) {
      const uint32_t g = static_cast<uint32_t>(key >> 32);
      if (moves[g]) {
        move.mMore[g].push_back(entry);
      }
    }
  }
  // One pass, in slices: every entry goes to its new place, where it will be noted once
  // the move is made. A stem that moves takes the place of the first stem that moves, and
  // so on in order; the rest of the stems that move are stepped over where they stood.
  const size_t size = mEntries.size();
  constexpr size_t kMoveAhead = 16;
  uint32_t* const newPlace = move.mTo.data();
  std::vector<uint32_t>& plain = move.mPlain;
  std::vector<uint32_t> block;
  size_t from = move.mFrom;
  size_t next = move.mNext;
  bool moved = move.mMoved;
  const size_t until = fresh.size() + entries;
  const auto put = [&](const Entry& e) {
    const auto to = static_cast<uint32_t>(fresh.size());
    if ((e.suffix & kSuffixBits) == kNoSuffix) {
      plain.push_back(to);
    }
    fresh.push_back(e);
    return to;
  };
  while (from < size && fresh.size() < until) {
    const Entry& e = mEntries[from];
    if (!moves[e.group]) {
      const uint32_t to = put(e);
      moved = moved || to != from;
      newPlace[from] = to;
      ++from;
      continue;
    }
    if ((e.suffix & kSuffixBits) != kNoSuffix) {
      ++from;  // it goes with its stem's key
      continue;
    }
    // The keys that follow a stem's own are mostly its own: stepped over together.
    const uint32_t was = e.group;
    do {
      ++from;
    } while (from < size && mEntries[from].group == was &&
             (mEntries[from].suffix & kSuffixBits) != kNoSuffix);
    // The stems placed next lie anywhere: their groups, members and entries are fetched a
    // few stems ahead, each step once the one before it has arrived.
    if (next + kMoveAhead * 2 < moving.size()) {
      __builtin_prefetch(&mGroups[moving[next + kMoveAhead * 2]]);
    }
    if (next + kMoveAhead < moving.size()) {
      __builtin_prefetch(mMembers.data() + mGroups[moving[next + kMoveAhead]].members);
    }
    if (next + kMoveAhead / 2 < moving.size()) {
      const Group& soon = mGroups[moving[next + kMoveAhead / 2]];
      const Entry* const at = mEntries.data() + mMembers[soon.members];
      const uint32_t bytes = bitsIn(soon.mask) * static_cast<uint32_t>(sizeof(Entry));
      for (uint32_t line = 0; line < bytes + 63; line += 64) {
        __builtin_prefetch(reinterpret_cast<const char*>(at) + line);
      }
    }
    const uint32_t g = moving[next++];
    const Group& group = mGroups[g];
    const uint32_t* const members = mMembers.data() + group.members;
    const uint32_t keys = bitsIn(group.mask);
    // A stem whose keys lie together in the order of their suffixes (its own first, as
    // its suffix is the lowest) moves as one run.
    bool together = group.more == 0 && keys > 0;
    for (uint32_t i = 1; together && i < keys; ++i) {
      together = members[i] == members[0] + i;
    }
    if (together) {
      const uint32_t first = members[0];
      const auto to = static_cast<uint32_t>(fresh.size());
      plain.push_back(to);
      fresh.insert(fresh.end(), mEntries.begin() + first, mEntries.begin() + first + keys);
      moved = moved || to != first;
      for (uint32_t i = 0; i < keys; ++i) {
        newPlace[first + i] = to + i;
      }
      continue;
    }
    block.assign(members, members + keys);
    if (group.more != 0) {
      const std::vector<uint32_t>& rest = move.mMore[g];
      block.insert(block.end(), rest.begin(), rest.end());
    }
    // In the order they had.
    std::sort(block.begin(), block.end());
    for (const uint32_t b : block) {
      const uint32_t to = put(mEntries[b]);
      moved = moved || to != b;
      newPlace[b] = to;
    }
  }
  move.mFrom = from;
  move.mNext = next;
  move.mMoved = moved;
  if (from < size || !moved) {
    return from >= size;
  }
  // Then, in slices too, every key's place pointed at where its entry goes, in members of
  // the move's own: the dictionary's stay as they are until the move.
  const size_t budget = fresh.size() >= until ? 0 : until - fresh.size();
  std::vector<uint32_t, detail::LargePageAllocator<uint32_t>>& members = move.mMembers;
  if (move.mPointed == 0) {
    members.clear();
    members.reserve(detail::withRoomToGrow(mMembers.size(), sizeof(uint32_t)));
    members.resize(mMembers.size());
  }
  size_t pointed = 0;
  size_t g = move.mPointed;
  for (; g < mGroups.size() && pointed < budget; ++g) {
    const Group& group = mGroups[g];
    if (group.size == kNone) {
      continue;
    }
    const uint32_t keys = bitsIn(group.mask);
    const uint32_t* const was = mMembers.data() + group.members;
    uint32_t* const now = members.data() + group.members;
    for (uint32_t i = 0; i < keys; ++i) {
      now[i] = newPlace[was[i]];
    }
    pointed += keys + 1;
  }
  move.mPointed = g;
  return g >= mGroups.size();
}

bool Dictionary::moveFoundStems(StemMove& move) {
  if (move.mStamp != mStamp || move.mMoves.size() != mGroups.size() || move.mMoving.empty() ||
      (move.mPlacing && move.mTo.size() != mEntries.size())) {
    move = StemMove();
    return false;
  }
  while (!placeFoundStems(move, SIZE_MAX / 2)) {
  }
  if (!move.mMoved) {
    move = StemMove();
    return false;
  }
  // The keys' places were pointed at the new layout aside: it is taken whole.
  const uint32_t* const newPlace = move.mTo.data();
  for (auto& [key, entry] : mMore) {
    entry = newPlace[entry];
  }
  mMembers.swap(move.mMembers);
  mPlainKeys.swap(move.mPlain);
  mEntries.swap(move.mFresh);
  move = StemMove();
  this->changed();
  return true;
}

void Dictionary::RemoveAll() {
  changed();
  mEntries.clear();
  mPlainKeys.clear();
  mValues.clear();
  mGroups.clear();
  mFreeGroups.clear();
  mMembers.clear();
  mMore.clear();
  mGroupSlots.clear();
  mSuffixes.clear();
  mSuffixSlots.clear();
  mBlocks.clear();
  mLastGroup = kNone;
  groupsChanged();
  mLive = 0;
  mDead = 0;
  mTexts = 0;
  mDeadTexts = 0;
  mDeadValues = 0;
  mUnmarked.clear();
  mUnmarkedRuns.clear();
  mDeadMembers = 0;
}

void Dictionary::markRemoved() const {
  for (const uint32_t entry : mUnmarked) {
    markDead(entry);
  }
  mUnmarked.clear();
  for (const MemberRun& run : mUnmarkedRuns) {
    for (uint32_t i = 0; i < run.count; ++i) {
      markDead(mMembers[run.at + i]);
    }
  }
  mUnmarkedRuns.clear();
}

// Squeezes out dead entries, pointing their groups at the new positions.
//
// The live entries move down over the dead ones a stretch at a time, and each run of dead
// entries is noted with how many lie up to its end. Every reference to an entry (a group's
// members, the entries of suffixes from 64 on, the keys without a full stop) then moves
// down by the dead entries before it, found once for a group's members (a stem's entries
// lie together), in one pass over the groups in their own order. Pointed at entry by entry
// through its group, the groups were read in the entries' order, scattered after a
// reorder: a search typed after a Delete of one track of 200,000 waited a third of a
// second for it.
void Dictionary::compact() const {
  if (mDead == 0) {
    return;
  }
  markRemoved();
  struct Gap {
    uint32_t start;  // the run of dead entries [start, end)
    uint32_t end;
    uint32_t dead;  // dead entries before `end`
  };
  std::vector<Gap> gaps;
  Entry* const data = mEntries.data();
  const size_t n = mEntries.size();
  size_t to = 0;
  size_t from = 0;
  uint32_t dead = 0;
  while (from < n) {
    size_t live = from;
    while (live < n && data[live].group != kNone) {
      ++live;
    }
    if (to != from && live > from) {
      // Only what was read already is written over: to <= from.
      std::memmove(static_cast<void*>(data + to), static_cast<const void*>(data + from),
                   (live - from) * sizeof(Entry));
    }
    to += live - from;
    from = live;
    while (from < n && data[from].group == kNone) {
      ++from;
      ++dead;
    }
    if (from > live) {
      gaps.push_back(
          {static_cast<uint32_t>(live), static_cast<uint32_t>(from), static_cast<uint32_t>(dead)});
    }
  }
  // The gap at or before old position `at` (-1: none), from `hint` on where it is near.
  const auto gapBefore = [&gaps](uint32_t at, ptrdiff_t hint) {
    const auto size = static_cast<ptrdiff_t>(gaps.size());
    if (hint >= 0 && hint < size && gaps[static_cast<size_t>(hint)].start <= at &&
        (hint + 1 == size || gaps[static_cast<size_t>(hint) + 1].start > at)) {
      return hint;
    }
    if (hint + 1 < size && gaps[static_cast<size_t>(hint) + 1].start <= at &&
        (hint + 2 >= size || gaps[static_cast<size_t>(hint) + 2].start > at)) {
      return hint + 1;
    }
    const auto after = std::upper_bound(gaps.begin(), gaps.end(), at,
                                        [](uint32_t v, const Gap& g) { return v < g.start; });
    return static_cast<ptrdiff_t>(after - gaps.begin()) - 1;
  };
  const auto shiftOf = [&gaps](ptrdiff_t gap) {
    return gap < 0 ? uint32_t{0} : gaps[static_cast<size_t>(gap)].dead;
  };
  // The keys without a full stop, in order: those dead go, the others move down.
  size_t plain = 0;
  ptrdiff_t gap = -1;
  for (const uint32_t at : mPlainKeys) {
    gap = gapBefore(at, gap);
    if (gap >= 0 && at < gaps[static_cast<size_t>(gap)].end) {
      continue;  // removed
    }
    mPlainKeys[plain++] = at - shiftOf(gap);  // never ahead of the old list: only fewer go in
  }
  mPlainKeys.resize(plain);
  // Every live group's members, a group at a time.
  gap = -1;
  for (const Group& g : mGroups) {
    if (g.size == kNone) {
      continue;
    }
    uint32_t* m = mMembers.data() + g.members;
    for (const uint32_t* end = m + bitsIn(g.mask); m < end; ++m) {
      gap = gapBefore(*m, gap);
      *m -= shiftOf(gap);
    }
  }
  for (auto& [key, entry] : mMore) {
    entry -= shiftOf(gapBefore(entry, -1));
  }
  mEntries.resize(to);
  mDead = 0;
}

void Dictionary::squeeze(bool all) {
  const bool blocks = mDeadTexts > 65536 && mDeadTexts * 2 > mTexts;
  const bool values = all && mDeadValues > 1024 && mDeadValues * 2 > mValues.size();
  const bool members = all && mDeadMembers > 4096 && mDeadMembers * 2 > mMembers.size();
  if (!blocks && !values && !members) {
    return;
  }
  if (all) {
    compact();
  }
  // Only what is mostly dead is rewritten: the made values alone (a few thousand, a paste's
  // that its Delete let go of) once rewrote every text and member of a long playlist too,
  // two seconds at 200,000 tracks in the middle of a cut.
  // Everything is copied first and only then put in place, so that running out of
  // memory on the way leaves the dictionary as it was.
  Blocks fresh;
  size_t texts = 0;
  std::vector<uint32_t> stems(blocks ? mGroups.size() : 0);
  std::vector<uint32_t> memberStarts;
  std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> freshMembers;
  if (members) {
    memberStarts.resize(mGroups.size());
    freshMembers.reserve(detail::withRoomToGrow(
        mMembers.size() - std::min(mDeadMembers, mMembers.size()), sizeof(uint32_t)));
  }
  if (blocks || members) {
    for (size_t i = 0; i < mGroups.size(); ++i) {
      const Group& g = mGroups[i];
      if (g.size == kNone) {
        continue;
      }
      const QStringView stem = stemOf(g);
      if (blocks && !stem.isEmpty()) {
        const size_t bytes = static_cast<size_t>(stem.size()) * sizeof(char16_t);
        std::memcpy(fresh.room(bytes, alignof(char16_t), &stems[i]), stem.utf16(), bytes);
        ++texts;
      }
      if (members) {
        memberStarts[i] = static_cast<uint32_t>(freshMembers.size());
        freshMembers.insert(freshMembers.end(), mMembers.begin() + g.members,
                            mMembers.begin() + g.members + bitsIn(g.mask));
      }
    }
  }
  std::vector<uint32_t> ats(blocks || values ? mEntries.size() : 0);
  std::deque<QVariant> freshValues;
  if (blocks || values) {
    // A text that entries share (a field's value repeated from track to track) stays
    // shared: each suffix remembers the last text it copied.
    std::vector<std::pair<uint32_t, uint32_t>> copied(mSuffixes.size() + 1, {kNone, kNone});
    for (size_t i = 0; i < mEntries.size(); ++i) {
      const Entry& e = mEntries[i];
      if (e.group == kNone) {
        continue;
      }
      if (e.suffix & kMade) {
        if (values) {
          freshValues.push_back(mValues[e.at]);
          ats[i] = static_cast<uint32_t>(freshValues.size() - 1);
        } else {
          ats[i] = e.at;
        }
      } else if (!blocks || e.at == kEmptyText) {
        ats[i] = e.at;
      } else {
        std::pair<uint32_t, uint32_t>& last = copied[e.suffix & kSuffixBits];
        if (last.first != e.at) {
          const size_t bytes = textBytes(textAt(e.at));
          std::memcpy(fresh.room(bytes, 1, &last.second), bytesAt(e.at), bytes);
          last.first = e.at;
        }
        ats[i] = last.second;
        ++texts;
      }
      if (blocks && !(e.suffix & kMade) && e.at == kEmptyText) {
        ++texts;
      }
    }
  }
  for (size_t i = 0; i < mGroups.size() && (blocks || members); ++i) {
    Group& g = mGroups[i];
    if (g.size == kNone) {
      continue;
    }
    if (blocks) {
      g.stem = stems[i];
    }
    if (members) {
      g.members = memberStarts[i];
      g.capacity = bitsIn(g.mask);
    }
  }
  if (blocks || values) {
    for (size_t i = 0; i < mEntries.size(); ++i) {
      if (mEntries[i].group != kNone) {
        mEntries[i].at = ats[i];
      }
    }
  }
  if (blocks) {
    mBlocks = std::move(fresh);
    mTexts = texts;
    mDeadTexts = 0;
  }
  if (values) {
    mValues.swap(freshValues);
    mDeadValues = 0;
  }
  if (members) {
    mMembers.swap(freshMembers);
    mDeadMembers = 0;
  }
}

}  // namespace fw
