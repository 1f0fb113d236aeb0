// The dictionary's own helpers, shared by the files that make it up (Dictionary.cpp,
// DictionaryMemory.cpp, DictionaryTable.cpp, DictionaryFields.cpp, DictionaryOrder.cpp);
// included by those files alone.
#pragma once

#include <QRandomGenerator>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/framework/Dictionary.h"

namespace fw {

namespace detail {
// An array of `size` bytes (below 2 MiB a power of two, from there a multiple of 2 MiB,
// aligned to 2 MiB pages); given back with freeLarge (of the same size).
char* freshLarge(size_t size);
void freeLarge(void* p, size_t size);
// Has the pages of [from, to), about to be filled, faulted in on another thread (see
// Prefaulter). The range must stay allocated until freeLarge gives back the array it lies in.
void prefault(const void* from, const void* to);
// A block of at least `size` bytes for Dictionary::Blocks (freed as Blocks::clear frees it).
char* newBlock(size_t size);
// How many items of `itemBytes` to make room for when a large array (from 128 KiB on) is
// made anew for `count`: a sixteenth more. Its size class alone leaves anything from none
// to a whole 2 MiB page over, and a paste of a thousand tracks into 200,000 (just opened,
// or just sorted) that found none copied each whole array to one twice its size on the
// window's thread, every page of the copy faulted in there (well over 100 ms). The room
// is only reserved; its first pages are faulted in ahead with the rest.
inline size_t withRoomToGrow(size_t count, size_t itemBytes) {
  return count * itemBytes >= (size_t{128} << 10) ? count + count / 16 : count;
}
}  // namespace detail

namespace dictionary_parts {

// Stems and texts go into blocks: the first of this many bytes, each next one
// four times the last up to kLargeBlockBytes, so that a small dictionary
// stays small and a large one (a playlist of thousands of tracks holds
// megabytes of texts) takes few large blocks, faulted in ahead on other threads. A
// longer text gets a block of its own.
constexpr size_t kBlockBytes = 4 * 1024;
constexpr size_t kLargeBlockBytes = size_t{16} << 20;
// One short of what a position can name: the last block's first position is the mark
// of an empty text (Dictionary::kEmptyText).
constexpr size_t kMaxBlocks = 255;
inline constexpr char16_t kEmptyKey[1] = {u'\0'};
// The value of every empty text that is not null, as peekMany and the batches give it.
inline const QVariant kEmptyTextValue{QStringLiteral("")};

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;

inline uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Seeded once per process, so that a document cannot be made to collide on
// purpose; key order never depends on it.
inline uint64_t seed() {
  static const uint64_t s = QRandomGenerator::system()->generate64() | 1;
  return s;
}

// Bits set in x, in a few operations (the compiler's own call is a table walk where the
// processor's instruction is not assumed).
inline uint32_t bitsIn(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// Whether two texts hold the same bytes. Most are short (a field's value): those are
// compared in a few loads, without a call.
inline bool sameText(QByteArrayView a, QByteArrayView b) {
  const size_t n = static_cast<size_t>(a.size());
  if (n != static_cast<size_t>(b.size())) {
    return false;
  }
  const char* p = a.data();
  const char* q = b.data();
  if (n == 0 || p == q) {
    return true;
  }
  const auto word = [](const char* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  const auto half = [](const char* at) {
    uint32_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
  };
  if (n >= 8 && n <= 16) {  // two words that may overlap
    return word(p) == word(q) && word(p + n - 8) == word(q + n - 8);
  }
  if (n >= 4 && n < 8) {
    return half(p) == half(q) && half(p + n - 4) == half(q + n - 4);
  }
  if (n < 4) {
    for (size_t i = 0; i < n; ++i) {
      if (p[i] != q[i]) {
        return false;
      }
    }
    return true;
  }
  for (size_t i = 0; i + 8 < n; i += 8) {  // longer: word by word, the last word overlapping
    if (word(p + i) != word(q + i)) {
      return false;
    }
  }
  return word(p + n - 8) == word(q + n - 8);
}

// Whether a stem holds a full stop: a track's identifier, a few dozen characters at most,
// looked through in place (a call to the library's search costs more than that).
inline bool holdsFullStop(QStringView stem) {
  const char16_t* c = stem.utf16();
  for (qsizetype i = 0, n = stem.size(); i < n; ++i) {
    if (c[i] == u'.') {
      return true;
    }
  }
  return false;
}

// A new stem's entries and members go to the end of arrays of tens of megabytes, and are
// seldom read again soon: they are written past the cache (an ordinary write would first
// fetch each line from memory, only to write it over whole), with a fence after the batch
// (streamed), before anything may read them.
inline void streamStore(uint32_t* to, uint32_t v) {
#if defined(__SSE2__)
  _mm_stream_si32(reinterpret_cast<int*>(to), static_cast<int>(v));
#else
  *to = v;
#endif
}
inline void streamed() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

inline uint32_t lowBitsBelow(uint64_t mask, uint32_t bit) {
  return bitsIn(mask & ((uint64_t{1} << bit) - 1));
}

// For a batch of fields by suffix number (kNone: no such suffix): whether a
// group's mask holds every one of them, each below 64, and where each then
// stands among the group's members. The places are worked out again only when
// the mask differs from the one before (a playlist's tracks mostly share it).
class FieldRanks {
 public:
  FieldRanks(const uint32_t* numbers, int fields) : mRanks(static_cast<size_t>(fields)) {
    for (int f = 0; f < fields; ++f) {
      const uint32_t n = numbers[f];
      if (n >= 64) {
        mUsable = false;
        return;
      }
      mDistinct = mDistinct && !(mWanted & (uint64_t{1} << n));
      mWanted |= uint64_t{1} << n;
    }
    mNumbers = numbers;
  }
  // Every field below 64, no two the same: a new group of them has mask wanted().
  bool distinct() const { return mUsable && mDistinct; }
  uint64_t wanted() const { return mWanted; }
  // True when `mask` holds every field (at() then answers for it).
  bool cover(uint64_t mask) {
    if (!mUsable || (mask & mWanted) != mWanted) {
      return false;
    }
    if (mask != mMask || !mKnown) {
      for (size_t f = 0; f < mRanks.size(); ++f) {
        mRanks[f] = lowBitsBelow(mask, mNumbers[f]);
      }
      mMask = mask;
      mKnown = true;
    }
    return true;
  }
  uint32_t at(int field) const { return mRanks[static_cast<size_t>(field)]; }
  const uint32_t* places() const { return mRanks.data(); }

 private:
  std::vector<uint32_t> mRanks;
  const uint32_t* mNumbers = nullptr;
  uint64_t mWanted = 0;
  uint64_t mMask = 0;
  bool mUsable = true;
  bool mDistinct = true;
  bool mKnown = false;
};

// Where in a table of slots (a power of two in size) `hash` starts looking.
inline size_t home(uint64_t slot, size_t mask) { return static_cast<uint32_t>(slot >> 32) & mask; }

// Empties slot `at` of an open-addressing table: pulls every following slot
// of the run that may live in the hole back into it, so that no probe ever
// stops early.
template <class Slots>
void removeSlot(Slots& slots, size_t at) {
  const size_t mask = slots.size() - 1;
  size_t hole = at;
  for (size_t k = (hole + 1) & mask; slots[k] != 0; k = (k + 1) & mask) {
    if (((k - home(slots[k], mask)) & mask) >= ((k - hole) & mask)) {
      slots[hole] = slots[k];
      hole = k;
    }
  }
  slots[hole] = 0;
}

template <class Slots>
void putSlot(Slots& slots, uint32_t hash, uint32_t position) {
  const size_t mask = slots.size() - 1;
  size_t i = hash & mask;
  while (slots[i] != 0) {
    i = (i + 1) & mask;
  }
  slots[i] = (static_cast<uint64_t>(hash) << 32) | (static_cast<uint64_t>(position) + 1);
}

inline size_t varintBytes(size_t n) {
  size_t bytes = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++bytes;
  }
  return bytes;
}

}  // namespace dictionary_parts

// ---- texts: a length (seven bits a byte) and then the bytes

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline size_t Dictionary::textBytes(QByteArrayView text) {
  const size_t n = static_cast<size_t>(text.size());
  return dictionary_parts::varintBytes(n) + n;
}

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline size_t Dictionary::writeText(char* to, QByteArrayView text) {
  size_t n = static_cast<size_t>(text.size());
  auto* p = reinterpret_cast<unsigned char*>(to);
  while (n >= 0x80) {
    *p++ = static_cast<unsigned char>(n | 0x80);
    n >>= 7;
  }
  *p++ = static_cast<unsigned char>(n);
  const size_t size = static_cast<size_t>(text.size());
  const char* from = text.data();
  if (size <= 16) {  // the usual field: no call
    for (size_t i = 0; i < size; ++i) {
      p[i] = static_cast<unsigned char>(from[i]);
    }
  } else {
    std::memcpy(p, from, size);
  }
  return static_cast<size_t>(p - reinterpret_cast<unsigned char*>(to)) + size;
}

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline QByteArrayView Dictionary::textAt(uint32_t at) const {
  const auto* p = reinterpret_cast<const unsigned char*>(bytesAt(at));
  size_t n = 0;
  int shift = 0;
  while (*p & 0x80) {
    n |= static_cast<size_t>(*p++ & 0x7F) << shift;
    shift += 7;
  }
  n |= static_cast<size_t>(*p++) << shift;
  return QByteArrayView(reinterpret_cast<const char*>(p), static_cast<qsizetype>(n));
}

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline Dictionary::Stored Dictionary::storedOf(const Entry& e) const {
  Stored out;
  out.found = true;
  if (e.suffix & kMade) {
    out.value = &mValues[e.at];
  } else if (e.at == kEmptyText) {
    out.value = &dictionary_parts::kEmptyTextValue;
  } else {
    out.text = textAt(e.at);
  }
  return out;
}

}  // namespace fw
