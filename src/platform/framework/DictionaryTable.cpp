// The dictionary's hash tables: stems (a key's part before its last full stop) and their
// groups, suffixes, a group's members, keys found and made; an entry removed.
#include "platform/framework/Dictionary.h"

#include <algorithm>

#include "platform/framework/DictionaryParts.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

namespace fw {

using namespace dictionary_parts;

// Eight bytes at a time with a multiply between, then a full avalanche.
uint32_t Dictionary::hashOf(QStringView key) {
  const auto* p = reinterpret_cast<const unsigned char*>(key.utf16());
  size_t n = static_cast<size_t>(key.size()) * 2;
  // The byte length goes into the starting state because the last partial word is padded with
  // zeros. Without it, a key and the same key followed by a zero character could hash alike.
  uint64_t h = seed() ^ (n * kMul);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n > 0) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
  }
  return static_cast<uint32_t>(mix(h) >> 32);
}

// ---- stems and suffixes

uint32_t Dictionary::groupOf(QStringView stem, uint32_t hash) const {
  // The table is searched by linear probing. A slot holds the full hash in its upper 32 bits and
  // the group's number plus one in its lower 32, so group 0 with hash 0 still differs from an
  // empty slot, which is 0. The walk ends at the stem or at an empty slot; makeGroup keeps half
  // the slots free, so there is one to find.
  if (mGroupSlots.empty()) {
    return kNone;
  }
  const size_t mask = mGroupSlots.size() - 1;
  const size_t size = static_cast<size_t>(stem.size());
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot s = mGroupSlots[i];
    if (s == 0) {
      return kNone;
    }
    if (static_cast<uint32_t>(s >> 32) == hash) {
      const uint32_t at = static_cast<uint32_t>(s) - 1;
      const Group& g = mGroups[at];
      if (g.size == size &&
          std::memcmp(stemOf(g).utf16(), stem.utf16(), size * sizeof(char16_t)) == 0) {
        return at;
      }
    }
  }
}

// Looks up n stems in stages, each fetching what the next will read, so that the batch's cache
// misses overlap instead of adding up. n must not exceed kStemBatch, the size of the local array.
// The first guesses affect speed alone: groupOf decides the answer. With ahead set, members,
// entries and the text after the stem are fetched too.
void Dictionary::groupsOf(const QStringView* stems, int n, uint32_t* groups, bool ahead) const {
  if (mGroupSlots.empty()) {
    std::fill_n(groups, n, kNone);
    return;
  }
  const size_t mask = mGroupSlots.size() - 1;
  uint32_t hashes[kStemBatch];
  for (int k = 0; k < n; ++k) {
    hashes[k] = hashOf(stems[k]);
    __builtin_prefetch(&mGroupSlots[hashes[k] & mask]);
  }
  // The first slot mostly holds the group.
  const auto firstGuess = [&](int k) {
    const Slot s = mGroupSlots[hashes[k] & mask];
    return s != 0 && static_cast<uint32_t>(s >> 32) == hashes[k] ? static_cast<uint32_t>(s) - 1
                                                                 : kNone;
  };
  for (int k = 0; k < n; ++k) {
    const uint32_t g = firstGuess(k);
    if (g != kNone) {
      __builtin_prefetch(&mGroups[g]);
    }
  }
  if (!ahead) {
    // The stems' texts, which the lookups compare.
    for (int k = 0; k < n; ++k) {
      const uint32_t g = firstGuess(k);
      if (g != kNone && mGroups[g].size != 0) {
        __builtin_prefetch(bytesAt(mGroups[g].stem));
      }
    }
    for (int k = 0; k < n; ++k) {
      groups[k] = groupOf(stems[k], hashes[k]);
    }
    return;
  }
  for (int k = 0; k < n; ++k) {
    const uint32_t g = firstGuess(k);
    if (g != kNone && mGroups[g].size != 0) {
      __builtin_prefetch(bytesAt(mGroups[g].stem));
      // All its members: a track's thirty span two or three cache lines.
      const uint32_t* const m = mMembers.data() + mGroups[g].members;
      const uint32_t count = bitsIn(mGroups[g].mask);
      __builtin_prefetch(m);
      if (count > 0) {
        // The line holding m is already requested, so this starts at the next one. Thirty members
        // take 120 bytes, which adds one or two lines depending on where they start.
        for (uintptr_t line = reinterpret_cast<uintptr_t>(m) / 64 + 1;
             line <= reinterpret_cast<uintptr_t>(m + count - 1) / 64; ++line) {
          __builtin_prefetch(reinterpret_cast<const void*>(line * 64));
        }
      }
    }
  }
  for (int k = 0; k < n; ++k) {
    groups[k] = groupOf(stems[k], hashes[k]);
    if (groups[k] == kNone) {
      continue;
    }
    const Group& g = mGroups[groups[k]];
    // A track's entries lie together, and its texts after its stem.
    if (g.mask != 0) {
      const uintptr_t first = reinterpret_cast<uintptr_t>(&mEntries[mMembers[g.members]]) / 64;
      // Twelve bytes an entry, one spare line for an uneven start, and at most eight lines in all.
      // Thirty members give 360 / 64 = 5, so the lines run from first to first + 6.
      const uintptr_t last = std::min<uintptr_t>(first + 7, first + bitsIn(g.mask) * 12 / 64 + 1);
      for (uintptr_t line = first; line <= last; ++line) {
        __builtin_prefetch(reinterpret_cast<const void*>(line * 64));
      }
    }
    if (g.size != 0) {
      for (int line = 1; line < 4; ++line) {
        __builtin_prefetch(bytesAt(g.stem) + line * 64);
      }
    }
  }
}

// The slot count must be a power of two, since lookups mask with the size less one. Freed groups
// keep their place in mGroups and are left out here.
void Dictionary::rehashGroups(size_t slots) {
  mGroupSlots.assign(slots, 0);
  for (size_t g = 0; g < mGroups.size(); ++g) {
    if (mGroups[g].size != kNone) {
      putSlot(mGroupSlots, mGroups[g].hash, static_cast<uint32_t>(g));
    }
  }
}

uint32_t Dictionary::storeStem(QStringView stem) {
  // An empty stem takes no room and is not counted in mTexts. dropGroup matches this by counting a
  // dead text just for a nonzero size.
  if (stem.isEmpty()) {
    return 0;
  }
  uint32_t at = 0;
  const size_t bytes = static_cast<size_t>(stem.size()) * sizeof(char16_t);
  std::memcpy(mBlocks.room(bytes, alignof(char16_t), &at), stem.utf16(), bytes);
  ++mTexts;
  return at;
}

uint32_t Dictionary::makeGroup(QStringView stem, uint32_t hash) {
  if (static_cast<size_t>(stem.size()) >= kNone) {
    throw OutOfBoundsException(QStringLiteral("Dictionary key too long"));
  }
  const size_t live = mGroups.size() - mFreeGroups.size();
  // The table grows before the new group is in mGroups, so the rehash leaves it out and putSlot
  // below enters it once. With 16 slots the eighth group still fits (8 * 2 = 16); the ninth
  // doubles the table to 32.
  if ((live + 1) * 2 > mGroupSlots.size()) {
    rehashGroups(std::max<size_t>(16, mGroupSlots.size() * 2));
  }
  // kNone stands for no group, so numbers must stop short of it. A freed number can still be
  // reused at the limit.
  if (mFreeGroups.empty() && mGroups.size() >= kNone - 1) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
  Group g;
  g.stem = storeStem(stem);
  g.size = static_cast<uint32_t>(stem.size());
  g.hash = hash;
  uint32_t at = 0;
  if (mFreeGroups.empty()) {
    at = static_cast<uint32_t>(mGroups.size());
    mGroups.push_back(g);
  } else {
    at = mFreeGroups.back();
    mFreeGroups.pop_back();
    mGroups[at] = g;
  }
  putSlot(mGroupSlots, hash, at);
  groupsChanged();
  return at;
}

// The group must still be in the table, as the search ends at its exact slot value. Its number is
// free for reuse at once, while its stem text and member room are just counted as dead.
void Dictionary::dropGroup(uint32_t group) {
  Group& g = mGroups[group];
  const size_t mask = mGroupSlots.size() - 1;
  for (size_t i = g.hash & mask;; i = (i + 1) & mask) {
    if (mGroupSlots[i] == ((static_cast<Slot>(g.hash) << 32) | (static_cast<Slot>(group) + 1))) {
      removeSlot(mGroupSlots, i);
      break;
    }
  }
  mDeadTexts += g.size > 0 ? 1 : 0;
  mDeadMembers += g.capacity;
  g = Group{};
  // No stem can have this size, so rehashGroups skips the group and a comparison by size cannot
  // match it.
  g.size = kNone;
  mFreeGroups.push_back(group);
  groupsChanged();
  if (mLastGroup == group) {
    mLastGroup = kNone;
  }
}

// Remembers which suffix came after the previous one, replacing the older guess. When keys ending
// in title and artist are read in turn, title's guess becomes artist, and suffixOf can confirm it
// with one comparison and no hash.
void Dictionary::followSuffix(uint32_t suffix) const {
  if (mLastSuffix < mNextSuffix.size()) {
    mNextSuffix[mLastSuffix] = suffix;
  }
  mLastSuffix = suffix;
}

uint32_t Dictionary::suffixOf(QStringView suffix) const {
  if (mSuffixSlots.empty()) {
    return kNone;
  }
  if (mLastSuffix < mNextSuffix.size()) {
    const uint32_t guess = mNextSuffix[mLastSuffix];
    // Number 0 holds an empty text as a placeholder. Without the kNoSuffix test, a key ending in a
    // full stop, whose suffix is empty, would match it and pass for a key with no full stop.
    if (guess != kNone && guess != kNoSuffix && mSuffixes[guess] == suffix) {
      mLastSuffix = guess;
      return guess;
    }
  }
  const uint32_t at = findSuffix(suffix);
  if (at != kNone) {
    followSuffix(at);
  }
  return at;
}

uint32_t Dictionary::findSuffix(QStringView suffix) const {
  if (mSuffixSlots.empty()) {
    return kNone;
  }
  const uint32_t hash = hashOf(suffix);
  const size_t mask = mSuffixSlots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot s = mSuffixSlots[i];
    if (s == 0) {
      return kNone;
    }
    if (static_cast<uint32_t>(s >> 32) == hash) {
      const uint32_t at = static_cast<uint32_t>(s) - 1;
      if (mSuffixes[at] == suffix) {
        return at;
      }
    }
  }
}

void Dictionary::rehashSuffixes(size_t slots) {
  mSuffixSlots.assign(slots, 0);
  // Starting at 1 keeps the placeholder out of the table, so the empty suffix after a final full
  // stop gets a number of its own.
  for (size_t i = 1; i < mSuffixes.size(); ++i) {
    putSlot(mSuffixSlots, hashOf(mSuffixes[i]), static_cast<uint32_t>(i));
  }
}

uint32_t Dictionary::makeSuffix(QStringView suffix) {
  if (mSuffixes.empty()) {
    mSuffixes.emplace_back();  // number 0: no suffix
    mNextSuffix.push_back(kNone);
  }
  // An entry keeps its suffix number in the same word as the kMade flag, so the number has to fit
  // in kSuffixBits.
  if (mSuffixes.size() >= kSuffixBits) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
  // When the table grows, the text is appended first and the rehash enters it with the others; a
  // putSlot as well would enter it twice.
  if (mSuffixes.size() * 2 > mSuffixSlots.size()) {
    mSuffixes.emplace_back(suffix.toString());
    rehashSuffixes(std::max<size_t>(16, mSuffixSlots.size() * 2));
  } else {
    mSuffixes.emplace_back(suffix.toString());
    putSlot(mSuffixSlots, hashOf(suffix), static_cast<uint32_t>(mSuffixes.size() - 1));
  }
  mNextSuffix.push_back(kNone);
  const uint32_t made = static_cast<uint32_t>(mSuffixes.size() - 1);
  followSuffix(made);
  return made;
}

// ---- a group's members

uint32_t Dictionary::memberOf(const Group& g, uint32_t suffix) const {
  // Members with suffixes below 64 lie packed in suffix order, and the mask tells which exist. The
  // position is the count of set bits below the suffix: with 1, 4 and 6 present, suffix 4 has one
  // bit below it and is the second member, while 5 gives kNone. Higher suffixes are in mMore,
  // keyed by group and suffix.
  if (suffix < 64) {
    const uint64_t bit = uint64_t{1} << suffix;
    return (g.mask & bit) ? mMembers[g.members + lowBitsBelow(g.mask, suffix)] : kNone;
  }
  if (g.more == 0) {
    return kNone;
  }
  // The group's number comes from its address, so g must refer to an element of mGroups; a copy
  // would give a wrong key.
  const auto it = mMore.find((static_cast<uint64_t>(&g - mGroups.data()) << 32) |
                             static_cast<uint64_t>(suffix));
  return it == mMore.end() ? kNone : it->second;
}

// The suffix must not be in the group yet: a second member under the same mask bit would put the
// later positions out of step.
void Dictionary::addMember(uint32_t group, uint32_t suffix, uint32_t entry) {
  Group& g = mGroups[group];
  if (suffix >= 64) {
    mMore.emplace((static_cast<uint64_t>(group) << 32) | suffix, entry);
    ++g.more;
    return;
  }
  const uint32_t count = bitsIn(g.mask);
  if (count == g.capacity) {
    if (static_cast<size_t>(g.members) + g.capacity == mMembers.size()) {
      // The last group's members: they grow where they are (a track's fields come together).
      mMembers.push_back(0);
      ++g.capacity;
    } else {
      // The members move to the end with room to spare: 8 members get 8 + 2 + 2 = 12 places. The
      // old room is counted as dead.
      const uint32_t capacity = count + count / 4 + 2;
      const size_t at = mMembers.size();
      if (at + capacity >= kNone) {
        throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
      }
      mMembers.resize(at + capacity);
      std::copy_n(mMembers.begin() + g.members, count,
                  mMembers.begin() + static_cast<qsizetype>(at));
      mDeadMembers += g.capacity;
      g.members = static_cast<uint32_t>(at);
      g.capacity = capacity;
    }
  }
  const uint32_t p = lowBitsBelow(g.mask, suffix);
  uint32_t* m = mMembers.data() + g.members;
  // Opens a gap at p, keeping the suffix order that memberOf counts on. The ranges overlap, so the
  // copy runs from the back.
  std::copy_backward(m + p, m + count, m + count + 1);
  m[p] = entry;
  g.mask |= uint64_t{1} << suffix;
}

void Dictionary::dropMember(uint32_t group, uint32_t suffix) {
  Group& g = mGroups[group];
  if (suffix >= 64) {
    mMore.erase((static_cast<uint64_t>(group) << 32) | suffix);
    --g.more;
  } else {
    const uint32_t count = bitsIn(g.mask);
    const uint32_t p = lowBitsBelow(g.mask, suffix);
    uint32_t* m = mMembers.data() + g.members;
    std::copy(m + p + 1, m + count, m + p);
    g.mask &= ~(uint64_t{1} << suffix);
  }
  // The last member takes its group along, so the group number may be free once this returns.
  if (g.mask == 0 && g.more == 0) {
    dropGroup(group);
  }
}

// ---- finding keys

Dictionary::Place Dictionary::locate(QStringView key) const {
  // Splits at the last full stop: "a.b.title" has stem "a.b" and suffix "title", and a key without
  // one is all stem. The group found last is tried before hashing, which suits runs of keys with
  // one stem. Though const, this updates mLastGroup and the suffix guesses.
  Place p;
  qsizetype dot = key.size() - 1;
  const char16_t* k = key.utf16();
  while (dot >= 0 && k[dot] != u'.') {
    --dot;
  }
  QStringView stem = key;
  if (dot >= 0) {
    stem = key.first(dot);
    p.suffix = suffixOf(key.sliced(dot + 1));
  } else {
    p.suffix = kNoSuffix;
    followSuffix(kNoSuffix);
  }
  const size_t size = static_cast<size_t>(stem.size());
  if (mLastGroup != kNone) {
    const Group& g = mGroups[mLastGroup];
    if (g.size == size &&
        std::memcmp(stemOf(g).utf16(), stem.utf16(), size * sizeof(char16_t)) == 0) {
      p.group = mLastGroup;
    }
  }
  if (p.group == kNone) {
    p.hash = hashOf(stem);
    p.hashed = true;
    p.group = groupOf(stem, p.hash);
    if (p.group == kNone) {
      return p;
    }
    mLastGroup = p.group;
  }
  if (p.suffix != kNone) {
    p.entry = memberOf(mGroups[p.group], p.suffix);
  }
  return p;
}

// Gives the same answer as locate but leaves mLastGroup and the suffix guesses untouched, at the
// cost of hashing on each call.
Dictionary::Place Dictionary::placeOf(QStringView key) const {
  Place p;
  const qsizetype dot = key.lastIndexOf(u'.');
  const QStringView stem = dot >= 0 ? key.first(dot) : key;
  p.suffix = dot >= 0 ? findSuffix(key.sliced(dot + 1)) : kNoSuffix;
  p.hash = hashOf(stem);
  p.hashed = true;
  p.group = groupOf(stem, p.hash);
  if (p.group != kNone && p.suffix != kNone) {
    p.entry = memberOf(mGroups[p.group], p.suffix);
  }
  return p;
}

// With make set, a missing suffix and group are created but no entry: p.entry stays kNone, and a
// new group has no members until newEntry adds one.
Dictionary::Place Dictionary::locate(QStringView key, bool make) {
  Place p = std::as_const(*this).locate(key);
  if (!make || p.entry != kNone) {
    return p;
  }
  qsizetype dot = key.size() - 1;
  while (dot >= 0 && key.utf16()[dot] != u'.') {
    --dot;
  }
  if (p.suffix == kNone) {
    p.suffix = makeSuffix(key.sliced(dot + 1));
  }
  if (p.group == kNone) {
    const QStringView stem = dot >= 0 ? key.first(dot) : key;
    p.group = makeGroup(stem, p.hashed ? p.hash : hashOf(stem));
    mLastGroup = p.group;
  }
  return p;
}

void Dictionary::newEntry(const Place& p, uint32_t at, bool made) {
  if (mEntries.size() >= kNone - 1) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
  const uint32_t entry = static_cast<uint32_t>(mEntries.size());
  mEntries.push_back(Entry{p.group, p.suffix | (made ? kMade : 0), at});
  try {
    if (p.suffix == kNoSuffix) {
      mPlainKeys.push_back(entry);
    }
    addMember(p.group, p.suffix, entry);
  } catch (...) {
    // The key may have a suffix, or the push into mPlainKeys may itself have thrown, so the last
    // element goes only if it is this entry.
    if (!mPlainKeys.empty() && mPlainKeys.back() == entry) {
      mPlainKeys.pop_back();
    }
    mEntries.pop_back();
    // The group may have been made just for this key. Left without members it would stay, since
    // dropMember drops a group when its last member goes.
    const Group& g = mGroups[p.group];
    if (g.mask == 0 && g.more == 0) {
      dropGroup(p.group);
    }
    throw;
  }
  ++mLive;
}

// ---- removal

void Dictionary::Remove(QStringView key) {
  changed();
  const Place p = locate(key);
  if (p.entry == kNone) {
    throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
  }
  removeEntry(p.entry);
  squeeze(true);
}

// Skips missing keys, where Remove throws, and counts a repeated key once. Each key is located
// after the previous removal because removeEntry may compact the tables.
int Dictionary::RemoveMany(const QStringView* keys, int count) {
  changed();
  int removed = 0;
  for (int k = 0; k < count; ++k) {
    const Place p = locate(keys[k]);
    if (p.entry != kNone) {
      removeEntry(p.entry);
      ++removed;
    }
  }
  squeeze(true);
  return removed;
}

void Dictionary::dropEntry(uint32_t entry) {
  markDead(entry);
  --mLive;
  ++mDead;
}

// The entry keeps its place in mEntries, and kNone as its group marks it dead. A made value is
// released at once, while a text is just counted as dead.
void Dictionary::markDead(uint32_t entry) const {
  Entry& e = mEntries[entry];
  if (e.suffix & kMade) {
    mValues[e.at] = QVariant();
    ++mDeadValues;
  } else {
    ++mDeadTexts;
  }
  e.group = kNone;
}

void Dictionary::removeEntry(uint32_t entry) {
  const Entry& e = mEntries[entry];
  // This must come before dropEntry, which overwrites the entry's group.
  dropMember(e.group, e.suffix & kSuffixBits);
  dropEntry(entry);
  // Keep memory bounded when removals dominate and nothing asks for an index.
  if (mDead > 1024 && mDead * 2 > mEntries.size()) {
    // For example, 1025 dead entries out of 2049 lead here, but 1025 out of 2050 do not.
    compact();
  }
}

}  // namespace fw
