#include "platform/framework/Dictionary.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/Memory.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/ProcessorsIdle.h"

namespace fw {

namespace detail {
// An array of `size` bytes (below 2 MiB a power of two, from there a multiple of 2 MiB,
// aligned to 2 MiB pages); given back with freeLarge (of the same size).
char* freshLarge(size_t size);
void freeLarge(void* p, size_t size);
// Has the pages of [from, to), about to be filled, faulted in on another thread (see
// Prefaulter). The range must stay allocated until freeLarge gives back the array it lies in.
void prefault(const void* from, const void* to);
}  // namespace detail

namespace {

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
const char16_t kEmptyKey[1] = {u'\0'};
// The value of every empty text that is not null, as peekMany and the batches give it.
const QVariant kEmptyTextValue{QStringLiteral("")};

constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;

uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  h ^= h >> 33;
  return h;
}

// Seeded once per process, so that a document cannot be made to collide on
// purpose; key order never depends on it.
uint64_t seed() {
  static const uint64_t s = QRandomGenerator::system()->generate64() | 1;
  return s;
}

// Bits set in x, in a few operations (the compiler's own call is a table walk where the
// processor's instruction is not assumed).
uint32_t bitsIn(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<uint32_t>((x * 0x0101010101010101ULL) >> 56);
}

// Whether two texts hold the same bytes. Most are short (a field's value): those are
// compared in a few loads, without a call.
bool sameText(QByteArrayView a, QByteArrayView b) {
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
bool holdsFullStop(QStringView stem) {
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

uint32_t lowBitsBelow(uint64_t mask, uint32_t bit) {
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
size_t home(uint64_t slot, size_t mask) { return static_cast<uint32_t>(slot >> 32) & mask; }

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

size_t varintBytes(size_t n) {
  size_t bytes = 1;
  while (n >= 0x80) {
    n >>= 7;
    ++bytes;
  }
  return bytes;
}

// From this size on, arrays are allocated, kept and faulted in by 2 MiB.
constexpr size_t kLargeBytes = size_t{4} << 20;
constexpr size_t kLargePage = size_t{2} << 20;
// What a block of `size` bytes from kLargeBytes on takes: whole 2 MiB units.
size_t largeBlockSize(size_t size) { return (size + kLargePage - 1) / kLargePage * kLargePage; }

// Released large key blocks, kept (process-wide) for the next dictionary until the
// program is idle: reopening a playlist then writes its keys and texts into memory that
// is already there instead of faulting in fresh pages. As many as a playlist of a
// quarter of a million tracks fills (some 150 MB of texts): keeping fewer left the
// blocks of a long playlist's later tracks to be faulted in afresh on every open, so that
// its cost per track grew with its length.
constexpr size_t kKeptKeyBlocks = 12;
void freeKeyBlock(void*& p) { detail::freeLarge(p, kLargeBlockBytes); }

KeptUntilIdle<void*>& keptKeyBlocks() {
  static auto& kept = KeptUntilIdle<void*>::make(&freeKeyBlock, kKeptKeyBlocks);
  return kept;
}

}  // namespace

namespace detail {

namespace {

// Large arrays released, kept for the next dictionary of the same size:
// opening a playlist builds the new dictionary while the old one still lives
// and then drops the old one, so that the next opening finds the old arrays
// here instead of mapping fresh memory and faulting it in page by page; a cut's
// record of tracks replaces the one before it on the clipboard the same way (its
// text blocks of half a megabyte and more are kept alike). Kept only until the program
// is idle (KeptUntilIdle), the oldest giving way to the newest.
struct KeptArray {
  void* p;
  size_t size;
};
void freeKeptArray(KeptArray& a) { freeLarge(a.p, a.size); }
KeptUntilIdle<KeptArray>& keptArrays();

// Arrays (and text blocks) from this size on are kept when released: a record of a few
// thousand tracks (a cut's) makes arrays of a hundred kilobytes to a megabyte or two
// (its entries, members, groups, table and texts; the playlist's note of the entries it
// removes), which the heap would otherwise give back, and fault in again page by page,
// for every cut. Up to two dozen are kept: a record's five or six, a playlist's four to
// seven (its entries, members, groups, table and growing text blocks) and a copy's, and
// those of another playlist opened in between, so that opening a short playlist does not
// push out the arrays a long one opened next takes back.
constexpr size_t kKeptArrayBytes = size_t{128} << 10;
constexpr size_t kKeptArrays = 24;

KeptUntilIdle<KeptArray>& keptArrays() {
  static auto& kept = KeptUntilIdle<KeptArray>::make(&freeKeptArray, kKeptArrays);
  return kept;
}

// The size an array of `bytes` takes, so that arrays of about the same size share one:
// below 2 MiB a power of two, from there whole 2 MiB pages.
size_t largeSize(size_t bytes) {
  if (bytes >= kLargePage) {
    return (bytes + kLargePage - 1) / kLargePage * kLargePage;
  }
  size_t size = kKeptArrayBytes;
  while (size < bytes) {
    size *= 2;
  }
  return size;
}

// Faults in the pages of arrays about to be filled, on threads of their own, 2 MiB at a
// time from each range's start, while their owner fills them from the start too. A fresh
// 2 MiB page is costly to fault in (the system clears it, and a virtual machine's host
// may first have to find memory for it: milliseconds each); a dictionary's arrays
// (entries, members, texts) fill side by side, so the threads take one page of each
// range in turn, and together they fault faster than the owner fills, so that it mostly
// finds its pages there. The threads only ask the system to map the pages (MapPagesNow):
// they never read or write the bytes, which the owner writes meanwhile. A release waits
// for the pages in hand and drops the rest of its range, so nothing is mapped once it has
// been given back.
class Prefaulter {
 public:
  void add(char* from, char* to) {
    if (from >= to) {
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      while (mThreads < kThreads) {
        try {
          std::thread([this] { run(); }).detach();  // kept for the life of the process
          ++mThreads;
        } catch (...) {
          break;
        }
      }
      if (mThreads == 0) {
        return;  // no thread: the owner faults its pages in itself
      }
      mRanges.push_back({from, to});
    }
    mWake.notify_all();
  }
  // Waits for the pages being faulted in of [p, p + size), and drops the rest.
  void remove(char* p, size_t size) {
    const auto inside = [&](const char* q) {
      const auto at = reinterpret_cast<uintptr_t>(q);
      return at >= reinterpret_cast<uintptr_t>(p) && at - reinterpret_cast<uintptr_t>(p) < size;
    };
    std::unique_lock<std::mutex> lock(mMutex);
    if (mRanges.empty() && mBusy.empty()) {
      return;
    }
    std::erase_if(mRanges, [&](const Range& r) { return inside(r.from); });
    mDone.wait(lock, [&] { return std::none_of(mBusy.begin(), mBusy.end(), inside); });
  }

 private:
  static constexpr int kThreads = 2;
  // Mapped in one call: short enough that an allocation of the owner's, which may have
  // to wait for the call, never waits long.
  static constexpr size_t kPiece = size_t{256} << 10;
  struct Range {
    char* from;
    char* to;
  };
  void run() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [&] { return !mRanges.empty(); });
      mNext = mNext % mRanges.size();
      Range& r = mRanges[mNext];
      char* const from = r.from;
      // Up to the next 2 MiB boundary.
      const auto next = (reinterpret_cast<uintptr_t>(from) / kLargePage + 1) * kLargePage;
      char* const to = static_cast<size_t>(r.to - from) <= next - reinterpret_cast<uintptr_t>(from)
                           ? r.to
                           : from + (next - reinterpret_cast<uintptr_t>(from));
      r.from = to;
      if (r.from == r.to) {
        mRanges.erase(mRanges.begin() + static_cast<ptrdiff_t>(mNext));
      } else {
        ++mNext;
      }
      mBusy.push_back(from);
      lock.unlock();
      // A piece at a time, its pages mapped in one call (half what faulting them in one
      // by one costs).
      for (char* piece = from; piece < to;) {
        char* const end = std::min(to, piece + kPiece);
        MapPagesNow(piece, end);
        piece = end;
      }
      lock.lock();
      mBusy.erase(std::find(mBusy.begin(), mBusy.end(), from));
      mDone.notify_all();
    }
  }
  std::mutex mMutex;
  std::condition_variable mWake;
  std::condition_variable mDone;
  std::vector<Range> mRanges;
  size_t mNext = 0;                // the range whose page comes next
  std::vector<const char*> mBusy;  // where the pages being faulted in start
  int mThreads = 0;
};

Prefaulter& prefaulter() {
  static Prefaulter* const p = new Prefaulter;
  return *p;
}

}  // namespace

// Memory for a large array, from 2 MiB on aligned to 2 MiB (the unit in which it is kept,
// released and faulted in ahead) and left in the system's ordinary 4 KiB pages: asking for 2 MiB
// pages made lookups cheaper (fewer address-translation misses: a search of 50,000
// tracks about a sixth faster), but a fresh 2 MiB page is cleared whole when first
// touched, and opening a playlist of 50,000 tracks at start took two thirds longer.
char* freshLarge(size_t size) {
  void* p = std::aligned_alloc(size >= kLargePage ? kLargePage : 4096, size);
  if (!p) {
    throw std::bad_alloc();
  }
  return static_cast<char*>(p);
}

void prefault(const void* from, const void* to) {
  // With no processor idle the threads would only take turns with the owner on its own:
  // the owner maps the pages itself, in one call, as the threads would have.
  if (ProcessorsIdle() == 0) {
    MapPagesNow(from, to);
    return;
  }
  prefaulter().add(static_cast<char*>(const_cast<void*>(from)),
                   static_cast<char*>(const_cast<void*>(to)));
}

void freeLarge(void* p, size_t size) {
  if (p) {
    prefaulter().remove(static_cast<char*>(p), size);
    std::free(p);
  }
}

void* allocateLarge(size_t bytes) {
  if (bytes < kKeptArrayBytes) {
    return ::operator new(bytes);
  }
  const size_t size = largeSize(bytes);
  if (const auto kept = keptArrays().take([size](const KeptArray& a) { return a.size == size; })) {
    return kept->p;
  }
  return freshLarge(size);
}

void releaseLarge(void* p, size_t bytes) {
  if (bytes < kKeptArrayBytes) {
    ::operator delete(p);
    return;
  }
  keptArrays().keep({p, largeSize(bytes)});
}

size_t keptArrayBytes() {
  size_t bytes = 0;
  keptArrays().forEach([&](const KeptArray& a) { bytes += a.size; });
  return bytes;
}

}  // namespace detail

Dictionary::Blocks::Blocks(Blocks&& other) noexcept : list(std::move(other.list)) {
  other.list.clear();
}

Dictionary::Blocks& Dictionary::Blocks::operator=(Blocks&& other) noexcept {
  if (this != &other) {
    clear();
    list = std::move(other.list);
    other.list.clear();
  }
  return *this;
}

Dictionary::Blocks::~Blocks() { clear(); }

void Dictionary::Blocks::clear() {
  for (const Block& b : list) {
    if (b.size == kLargeBlockBytes) {
      keptKeyBlocks().keep(b.data);
    } else if (b.size > kLargeBlockBytes) {
      detail::freeLarge(b.data, largeBlockSize(b.size));  // one long text's
    } else if (b.size >= detail::kKeptArrayBytes) {
      detail::releaseLarge(b.data, b.size);
    } else {
      std::free(b.data);
    }
  }
  list.clear();
}

// A large block fills from its start: its pages are faulted in (detail::prefault) one
// 2 MiB page ahead of what is used, as far as it reaches.
void Dictionary::Block::ahead() {
  if (size >= kLargeBytes && prefaulted < size && used + kLargePage > prefaulted) {
    const size_t to = std::min(size, (used / kLargePage + 2) * kLargePage);
    detail::prefault(data + prefaulted, data + to);
    prefaulted = to;
  }
}

namespace {

// A block of at least `size` bytes for Blocks (freed as Blocks::clear frees it).
char* newBlock(size_t size) {
  void* p = nullptr;
  if (size == kLargeBlockBytes) {
    p = keptKeyBlocks().take().value_or(nullptr);
  }
  if (!p && size > kLargeBlockBytes) {
    p = detail::freshLarge(largeBlockSize(size));  // one long text's
  } else if (!p && size >= detail::kKeptArrayBytes) {
    // Kept for reuse, as the arrays are: also the 4 MiB block a large dictionary's texts
    // fill before their first 16 MiB one, which was otherwise faulted in afresh on every
    // open of a long playlist.
    p = detail::allocateLarge(size);
  } else if (!p) {
    p = std::malloc(size);
  }
  if (!p) {
    throw std::bad_alloc();
  }
  return static_cast<char*>(p);
}

}  // namespace

char* Dictionary::Blocks::room(size_t bytes, size_t align, uint32_t* at) {
  static_assert((kMaxBlocks << kOffsetBits) <= kEmptyText, "a block reaches the empty text");
  if (!list.empty()) {
    Block& b = list.back();
    const size_t offset = (b.used + align - 1) & ~(align - 1);
    if (offset + bytes <= b.size && offset <= kOffsetMask) {
      b.used = offset + bytes;
      b.ahead();
      *at = static_cast<uint32_t>(((list.size() - 1) << kOffsetBits) | offset);
      return b.data + offset;
    }
  }
  if (list.size() >= kMaxBlocks) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
  const size_t step =
      std::min(kBlockBytes << (2 * std::min<size_t>(list.size(), 8)), kLargeBlockBytes);
  const size_t size = std::max(bytes, step);
  char* const p = newBlock(size);
  list.push_back(Block{p, size, bytes});
  list.back().ahead();
  *at = static_cast<uint32_t>((list.size() - 1) << kOffsetBits);
  return p;
}

void Dictionary::Blocks::reserve(size_t bytes) {
  if (bytes == 0 || list.size() >= kMaxBlocks ||
      (!list.empty() && list.back().size - std::min(list.back().size, list.back().used) >= bytes)) {
    return;
  }
  // One whole size class of the kept arrays, or from a few megabytes on a large block
  // (kept too, and faulted in ahead), so that the next record of about the same size
  // finds it.
  size_t size = std::max(bytes, kBlockBytes);
  if (size >= kLargeBytes) {
    size = std::max(size, kLargeBlockBytes);
  } else if (size >= detail::kKeptArrayBytes) {
    size = detail::largeSize(size);
  }
  char* const p = newBlock(size);
  list.push_back(Block{p, size, 0});
  list.back().ahead();
}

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
    char* const p = newBlock(std::max<size_t>(b.size, 1));  // as Blocks::clear frees it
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

// Eight bytes at a time with a multiply between, then a full avalanche.
uint32_t Dictionary::hashOf(QStringView key) {
  const auto* p = reinterpret_cast<const unsigned char*>(key.utf16());
  size_t n = static_cast<size_t>(key.size()) * 2;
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

void Dictionary::rehashGroups(size_t slots) {
  mGroupSlots.assign(slots, 0);
  for (size_t g = 0; g < mGroups.size(); ++g) {
    if (mGroups[g].size != kNone) {
      putSlot(mGroupSlots, mGroups[g].hash, static_cast<uint32_t>(g));
    }
  }
}

uint32_t Dictionary::storeStem(QStringView stem) {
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
  if ((live + 1) * 2 > mGroupSlots.size()) {
    rehashGroups(std::max<size_t>(16, mGroupSlots.size() * 2));
  }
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
  g.size = kNone;
  mFreeGroups.push_back(group);
  groupsChanged();
  if (mLastGroup == group) {
    mLastGroup = kNone;
  }
}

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
    if (guess != kNone && guess != kNoSuffix && mSuffixes[guess] == suffix) {
      mLastSuffix = guess;
      return guess;
    }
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
        followSuffix(at);
        return at;
      }
    }
  }
}

void Dictionary::rehashSuffixes(size_t slots) {
  mSuffixSlots.assign(slots, 0);
  for (size_t i = 1; i < mSuffixes.size(); ++i) {
    putSlot(mSuffixSlots, hashOf(mSuffixes[i]), static_cast<uint32_t>(i));
  }
}

uint32_t Dictionary::makeSuffix(QStringView suffix) {
  if (mSuffixes.empty()) {
    mSuffixes.emplace_back();  // number 0: no suffix
    mNextSuffix.push_back(kNone);
  }
  if (mSuffixes.size() >= kSuffixBits) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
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
  if (suffix < 64) {
    const uint64_t bit = uint64_t{1} << suffix;
    return (g.mask & bit) ? mMembers[g.members + lowBitsBelow(g.mask, suffix)] : kNone;
  }
  if (g.more == 0) {
    return kNone;
  }
  const auto it = mMore.find((static_cast<uint64_t>(&g - mGroups.data()) << 32) |
                             static_cast<uint64_t>(suffix));
  return it == mMore.end() ? kNone : it->second;
}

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
  if (g.mask == 0 && g.more == 0) {
    dropGroup(group);
  }
}

void Dictionary::renumber(uint32_t group, uint32_t suffix, uint32_t entry) const {
  const Group& g = mGroups[group];
  if (suffix < 64) {
    mMembers[g.members + lowBitsBelow(g.mask, suffix)] = entry;
  } else {
    mMore[(static_cast<uint64_t>(group) << 32) | suffix] = entry;
  }
}

// ---- finding keys

Dictionary::Place Dictionary::locate(QStringView key) const {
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
    if (!mPlainKeys.empty() && mPlainKeys.back() == entry) {
      mPlainKeys.pop_back();
    }
    mEntries.pop_back();
    const Group& g = mGroups[p.group];
    if (g.mask == 0 && g.more == 0) {
      dropGroup(p.group);
    }
    throw;
  }
  ++mLive;
}

// ---- values

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline size_t Dictionary::textBytes(QByteArrayView text) {
  const size_t n = static_cast<size_t>(text.size());
  return varintBytes(n) + n;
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

uint32_t Dictionary::storeText(QByteArrayView text) {
  uint32_t at = 0;
  writeText(mBlocks.room(textBytes(text), 1, &at), text);
  ++mTexts;
  return at;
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

const QVariant& Dictionary::valueOf(Entry& e) const {
  if (e.at == kEmptyText && !(e.suffix & kMade)) {
    return kEmptyTextValue;  // shared, nothing made
  }
  if (!(e.suffix & kMade)) {
    const QByteArrayView text = textAt(e.at);
    mValues.emplace_back(text.isEmpty() ? QString() : QString::fromUtf8(text));
    ++mDeadTexts;
    e.at = static_cast<uint32_t>(mValues.size() - 1);
    e.suffix |= kMade;
  }
  return mValues[e.at];
}

// Inlined into the batches: called for every field.
[[gnu::always_inline]] inline Dictionary::Stored Dictionary::storedOf(const Entry& e) const {
  Stored out;
  out.found = true;
  if (e.suffix & kMade) {
    out.value = &mValues[e.at];
  } else if (e.at == kEmptyText) {
    out.value = &kEmptyTextValue;
  } else {
    out.text = textAt(e.at);
  }
  return out;
}

const QVariant* Dictionary::find(QStringView key) const {
  const Place p = locate(key);
  return p.entry == kNone ? nullptr : &valueOf(mEntries[p.entry]);
}

bool Dictionary::HasKey(QStringView key) const { return locate(key).entry != kNone; }

QString Dictionary::Stored::toString() const {
  if (value) {
    if (value->typeId() == QMetaType::QString) {  // shared, not converted
      return *static_cast<const QString*>(value->constData());
    }
    return value->toString();
  }
  return text.isEmpty() ? QString() : QString::fromUtf8(text);
}

QVariant Dictionary::copyOf(const Entry& e) const {
  if (e.suffix & kMade) {
    return mValues[e.at];
  }
  if (e.at == kEmptyText) {
    return kEmptyTextValue;
  }
  const QByteArrayView text = textAt(e.at);
  return text.isEmpty() ? QVariant(QString()) : QVariant(QString::fromUtf8(text));
}

QVariant Dictionary::Value(QStringView key) const {
  const Place p = locate(key);
  if (p.entry != kNone) {
    return copyOf(mEntries[p.entry]);
  }
  throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
}

QVariant Dictionary::Lookup(QStringView key, const QVariant& defaultValue) const {
  const Place p = locate(key);
  return p.entry != kNone ? copyOf(mEntries[p.entry]) : defaultValue;
}

namespace {

// A large array fills from its start: its pages are faulted in (detail::prefault) one
// or two 2 MiB pages ahead of its size, within its room. `mark` remembers how far that
// has gone, for the array where it stands now.
template <class Vector>
void faultAhead(const Vector& v, detail::PrefaultMark& mark) {
  using T = typename Vector::value_type;
  const size_t room = v.capacity() * sizeof(T);
  if (room < kLargeBytes) {
    return;
  }
  const char* const base = reinterpret_cast<const char*>(v.data());
  if (mark.base != base) {
    mark = {base, v.size() * sizeof(T)};  // moved: what it holds was written there
  }
  const size_t to = std::min(room, (v.size() * sizeof(T) / kLargePage + 2) * kLargePage);
  if (to > mark.bytes) {
    detail::prefault(base + mark.bytes, base + to);
    mark.bytes = to;
  }
}

}  // namespace

void Dictionary::faultAhead() {
  fw::faultAhead(mEntries, mEntriesAhead);
  fw::faultAhead(mMembers, mMembersAhead);
  // A track's group is some forty bytes: megabytes for a long playlist too.
  fw::faultAhead(mGroups, mGroupsAhead);
}

namespace {

// Room for at least `count` items of array `v` as the large allocator gives it anyway (an
// array is rounded up to its size class): reserving all of it costs no memory, and a few
// items added later (a paste into the playlist just opened) then need no larger copy of
// a large array.
template <class Vector>
void reserveClass(Vector& v, size_t count) {
  using T = typename Vector::value_type;
  count = std::max(count, v.size());
  const size_t bytes = count * sizeof(T);
  v.reserve(bytes < detail::kKeptArrayBytes ? count : detail::largeSize(bytes) / sizeof(T));
}

}  // namespace

void Dictionary::reserve(int count, int stems, size_t textBytes) {
  mBlocks.reserve(textBytes);
  if (count > 0) {
    reserveClass(mEntries, static_cast<size_t>(count));
    // A stem's first 63 suffixes have a member each.
    reserveClass(mMembers, static_cast<size_t>(count));
  }
  if (stems > 0) {
    const size_t groups = mGroups.size() - mFreeGroups.size() + static_cast<size_t>(stems);
    reserveClass(mGroups, groups);
    size_t slots = std::max<size_t>(16, mGroupSlots.size());
    while (groups * 2 > slots) {
      slots *= 2;
    }
    if (slots > mGroupSlots.size()) {
      rehashGroups(slots);
    }
  }
  if (count > 0 || stems > 0) {
    faultAhead();  // room asked for is filled next
  }
}

void Dictionary::setValue(QStringView key, QVariant value) {
  changed();
  insert(key, std::move(value));
}

uint32_t Dictionary::storeString(const QString& text) {
  if (text.isNull()) {
    return storeText({});
  }
  if (text.isEmpty()) {
    ++mTexts;
    return kEmptyText;
  }
  // UTF-8 by hand, straight into the blocks: its length first.
  const char16_t* c = reinterpret_cast<const char16_t*>(text.utf16());
  const qsizetype n = text.size();
  size_t bytes = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = c[i];
    if (u < 0x80) {
      bytes += 1;
    } else if (u < 0x800) {
      bytes += 2;
    } else if (u < 0xD800 || u > 0xDFFF) {
      bytes += 3;
    } else if (u <= 0xDBFF && i + 1 < n && c[i + 1] >= 0xDC00 && c[i + 1] <= 0xDFFF) {
      bytes += 4;
      ++i;
    } else {
      return kNone;  // a lone surrogate half
    }
  }
  if (bytes >= kNone) {
    return kNone;
  }
  uint32_t at = 0;
  auto* p = reinterpret_cast<unsigned char*>(mBlocks.room(varintBytes(bytes) + bytes, 1, &at));
  size_t left = bytes;
  while (left >= 0x80) {
    *p++ = static_cast<unsigned char>(left | 0x80);
    left >>= 7;
  }
  *p++ = static_cast<unsigned char>(left);
  for (qsizetype i = 0; i < n; ++i) {
    const uint32_t u = c[i];
    if (u < 0x80) {
      *p++ = static_cast<unsigned char>(u);
    } else if (u < 0x800) {
      *p++ = static_cast<unsigned char>(0xC0 | (u >> 6));
      *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else if (u < 0xD800 || u > 0xDFFF) {
      *p++ = static_cast<unsigned char>(0xE0 | (u >> 12));
      *p++ = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (u & 0x3F));
    } else {
      const uint32_t cp = 0x10000 + ((u - 0xD800) << 10) + (static_cast<uint32_t>(c[++i]) - 0xDC00);
      *p++ = static_cast<unsigned char>(0xF0 | (cp >> 18));
      *p++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  ++mTexts;
  return at;
}

void Dictionary::putText(const Place& p, uint32_t at) {
  if (p.entry == kNone) {
    try {
      newEntry(p, at, false);
    } catch (...) {
      ++mDeadTexts;
      throw;
    }
    return;
  }
  Entry& e = mEntries[p.entry];
  ++mDeadTexts;
  e.at = at;
  // Texts replaced over and over, never read: what they left is let go of now and then.
  if (mDeadTexts > (size_t{1} << 20) && mDeadTexts * 2 > mTexts) {
    squeeze(false);
  }
}

void Dictionary::insert(QStringView key, QVariant&& value) {
  const Place p = locate(key, true);
  if (p.entry != kNone && (mEntries[p.entry].suffix & kMade)) {
    mValues[mEntries[p.entry].at] = std::move(value);  // in place: find's pointers hold
    return;
  }
  if (value.typeId() == QMetaType::QString) {
    const uint32_t at = storeString(*static_cast<const QString*>(value.constData()));
    if (at != kNone) {
      putText(p, at);
      return;
    }
  }
  if (p.entry != kNone) {
    Entry& e = mEntries[p.entry];
    ++mDeadTexts;
    mValues.push_back(std::move(value));
    e.at = static_cast<uint32_t>(mValues.size() - 1);
    e.suffix |= kMade;
    return;
  }
  mValues.push_back(std::move(value));
  try {
    newEntry(p, static_cast<uint32_t>(mValues.size() - 1), true);
  } catch (...) {
    mValues.pop_back();
    throw;
  }
}

void Dictionary::insertText(QStringView key, QByteArrayView text) {
  if (static_cast<size_t>(text.size()) >= kNone) {
    throw OutOfBoundsException(QStringLiteral("Dictionary value too long"));
  }
  const Place p = locate(key, true);
  if (p.entry != kNone && (mEntries[p.entry].suffix & kMade)) {
    mValues[mEntries[p.entry].at] = text.isEmpty() ? QString() : QString::fromUtf8(text);
    return;
  }
  putText(p, storeText(text));
}

void Dictionary::findMany(const QStringView* keys, int count, const QVariant** values) const {
  for (int k = 0; k < count; ++k) {
    values[k] = find(keys[k]);
  }
}

void Dictionary::peekMany(const QStringView* keys, int count, Stored* out) const {
  for (int k = 0; k < count; ++k) {
    const Place p = locate(keys[k]);
    out[k] = p.entry == kNone ? Stored{} : storedOf(mEntries[p.entry]);
  }
}

void Dictionary::setValues(const QStringView* keys, QVariant* values, int count) {
  changed();
  for (int k = 0; k < count; ++k) {
    insert(keys[k], std::move(values[k]));
  }
}

void Dictionary::setTexts(const QStringView* keys, const QByteArrayView* texts, int count) {
  changed();
  for (int k = 0; k < count; ++k) {
    insertText(keys[k], texts[k]);
  }
}

void Dictionary::setStored(const QStringView* keys, const Stored* values, int count) {
  changed();
  for (int k = 0; k < count; ++k) {
    if (values[k].value) {
      insert(keys[k], QVariant(*values[k].value));
    } else {
      insertText(keys[k], values[k].text);
    }
  }
}

// ---- batches by stem

bool Dictionary::suffixesOf(const QStringView* suffixes, int fields, uint32_t* numbers) const {
  for (int f = 0; f < fields; ++f) {
    const QStringView sfx = suffixes[f];
    if (sfx.isEmpty()) {
      numbers[f] = kNoSuffix;
      continue;
    }
    if (sfx.front() != u'.' || sfx.sliced(1).contains(u'.')) {
      return false;
    }
    numbers[f] = suffixOf(sfx.sliced(1));
  }
  return true;
}

bool Dictionary::suffixesOf(const QStringView* suffixes, int fields, uint32_t* numbers, bool make) {
  if (!std::as_const(*this).suffixesOf(suffixes, fields, numbers)) {
    return false;
  }
  for (int f = 0; make && f < fields; ++f) {
    if (numbers[f] == kNone) {
      numbers[f] = makeSuffix(suffixes[f].sliced(1));
    }
  }
  return true;
}

uint64_t Dictionary::groupStamp() const {
  static std::atomic<uint64_t> stamps{0};
  if (mGroupStamp == 0) {
    mGroupStamp = ++stamps;
  }
  return mGroupStamp;
}

void Dictionary::peekFields(const QStringView* stems, int count, const QStringView* suffixes,
                            int fields, Stored* out, StemPlaces* places, int stride) const {
  const ptrdiff_t step = stride > fields ? stride : fields;
  if (places) {
    if (places->stamp != groupStamp()) {
      places->groups.clear();
    }
    places->stamp = groupStamp();
  }
  std::vector<uint32_t> numbers(static_cast<size_t>(fields));
  const bool plain = suffixesOf(suffixes, fields, numbers.data());
  // Tracks mostly have the same fields: where each asked field stands among a
  // group's members is worked out once for each mask met in a row.
  FieldRanks ranks(numbers.data(), fields);
  QString key;
  uint32_t groups[kStemBatch];
  for (int s = 0; s < count; ++s) {
    if (s % kStemBatch == 0) {
      groupsOf(stems + s, std::min(kStemBatch, count - s), groups);
    }
    Stored* o = out + static_cast<ptrdiff_t>(s) * step;
    const QStringView stem = stems[s];
    if (!plain || holdsFullStop(stem)) {  // keys that split elsewhere: one by one
      if (places) {
        places->groups.push_back(kSplitStem);
      }
      for (int f = 0; f < fields; ++f) {
        key.truncate(0);
        key.append(stem).append(suffixes[f]);
        const Place p = locate(key);
        o[f] = p.entry == kNone ? Stored{} : storedOf(mEntries[p.entry]);
      }
      continue;
    }
    const uint32_t group = groups[s % kStemBatch];
    if (places) {
      places->groups.push_back(group);
    }
    if (group != kNone && ranks.cover(mGroups[group].mask)) {
      const uint32_t* members = mMembers.data() + mGroups[group].members;
      for (int f = 0; f < fields; ++f) {
        o[f] = storedOf(mEntries[members[ranks.at(f)]]);
        if (o[f].value) {
          __builtin_prefetch(o[f].value);  // read next by the caller, most likely
        }
      }
      continue;
    }
    for (int f = 0; f < fields; ++f) {
      const uint32_t entry = group == kNone || numbers[static_cast<size_t>(f)] == kNone
                                 ? kNone
                                 : memberOf(mGroups[group], numbers[static_cast<size_t>(f)]);
      o[f] = entry == kNone ? Stored{} : storedOf(mEntries[entry]);
    }
  }
}

void Dictionary::setStored(const Place& p, const Stored& value) {
  if (value.value) {
    QVariant v(*value.value);
    if (p.entry != kNone && (mEntries[p.entry].suffix & kMade)) {
      mValues[mEntries[p.entry].at] = std::move(v);
      return;
    }
    const uint32_t at = v.typeId() == QMetaType::QString
                            ? storeString(*static_cast<const QString*>(v.constData()))
                            : kNone;
    if (at != kNone) {
      putText(p, at);
    } else if (p.entry != kNone) {
      Entry& e = mEntries[p.entry];
      ++mDeadTexts;
      mValues.push_back(std::move(v));
      e.at = static_cast<uint32_t>(mValues.size() - 1);
      e.suffix |= kMade;
    } else {
      mValues.push_back(std::move(v));
      try {
        newEntry(p, static_cast<uint32_t>(mValues.size() - 1), true);
      } catch (...) {
        mValues.pop_back();
        throw;
      }
    }
    return;
  }
  if (static_cast<size_t>(value.text.size()) >= kNone) {
    throw OutOfBoundsException(QStringLiteral("Dictionary value too long"));
  }
  if (p.entry != kNone && (mEntries[p.entry].suffix & kMade)) {
    mValues[mEntries[p.entry].at] =
        value.text.isEmpty() ? QString() : QString::fromUtf8(value.text);
    return;
  }
  putText(p, storeText(value.text));
}

void Dictionary::setStoredFields(const QStringView* stems, int count, const QStringView* suffixes,
                                 int fields, const Stored* values) {
  changed();
  std::vector<uint32_t> numbers(static_cast<size_t>(fields));
  const bool plain = suffixesOf(suffixes, fields, numbers.data(), true);
  // A stem new to the dictionary, with fields all different: its entries and
  // members are written in one go, each member straight to its place.
  FieldRanks ranks(numbers.data(), fields);
  const bool fresh = plain && fields > 0 && ranks.distinct() && ranks.cover(ranks.wanted());
  // Where each field's text of the stem before went, while it is known to be kept there:
  // most fields repeat from one track to the next, and a new stem's text equal to the one
  // before's is then shared rather than stored again (counted once for each entry).
  std::vector<uint32_t> lastAt(static_cast<size_t>(fields), kNone);
  // Whether each field's text of the stem at hand is the one before's (worked out once).
  std::vector<char> same(static_cast<size_t>(fields));
  // The field that is the stem itself (a key without a full stop), if any: at most one
  // when the fields are all different.
  int bareField = -1;
  for (int f = 0; fresh && f < fields; ++f) {
    if (numbers[static_cast<size_t>(f)] == kNoSuffix) {
      bareField = f;
    }
  }
  // The entries written past the cache (streamStore) are fenced however this ends.
  struct Fence {
    ~Fence() { streamed(); }
  } fence;
  // The stems' hashes are worked out a few stems ahead, and the table slot each one is
  // looked for in fetched meanwhile: in a table of hundreds of thousands of stems that
  // slot is seldom in the cache, and a new stem's lookup would otherwise wait for it.
  constexpr int kAhead = 8;
  uint32_t hashes[kAhead] = {};
  const auto hashAhead = [&](int s) {
    if (!plain || s >= count) {
      return;
    }
    const uint32_t h = hashOf(stems[s]);
    hashes[s % kAhead] = h;
    if (!mGroupSlots.empty()) {
      __builtin_prefetch(&mGroupSlots[h & (mGroupSlots.size() - 1)]);
    }
  };
  for (int s = 0; s < kAhead; ++s) {
    hashAhead(s);
  }
  QString key;
  for (int s = 0; s < count; ++s) {
    const Stored* v = values + static_cast<ptrdiff_t>(s) * fields;
    const QStringView stem = stems[s];
    const uint32_t hash = hashes[s % kAhead];
    hashAhead(s + kAhead);
    if (!plain || holdsFullStop(stem)) {
      for (int f = 0; f < fields; ++f) {
        key.truncate(0);
        key.append(stem).append(suffixes[f]);
        setStored(locate(key, true), v[f]);
      }
      std::fill(lastAt.begin(), lastAt.end(), kNone);
      continue;
    }
    uint32_t group = groupOf(stem, hash);
    if (group == kNone && fresh) {
      const size_t n = static_cast<size_t>(fields);
      if (mEntries.size() + n >= kNone - 1 || mMembers.size() + n >= kNone) {
        throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
      }
      // The texts given as texts that it does not share with the stem before go into one
      // piece of a block, one after the other.
      size_t bytes = 0;
      for (int f = 0; f < fields; ++f) {
        if (!v[f].value) {
          if (static_cast<size_t>(v[f].text.size()) >= kNone) {
            throw OutOfBoundsException(QStringLiteral("Dictionary value too long"));
          }
          const bool shared =
              lastAt[static_cast<size_t>(f)] != kNone && sameText(v[f - fields].text, v[f].text);
          same[static_cast<size_t>(f)] = shared;
          if (!shared) {
            bytes += textBytes(v[f].text);
          }
        }
      }
      group = makeGroup(stem, hash);
      mLastGroup = group;
      const uint32_t first = static_cast<uint32_t>(mEntries.size());
      const size_t members = mMembers.size();
      const size_t made = mValues.size();
      size_t texts = 0;    // kept as texts for this stem
      size_t counted = 0;  // of them, still to be counted in mTexts
      try {
        mMembers.resize(members + n);
        mEntries.resize(first + n);
        uint32_t piece = 0;
        // One piece when it fits a block's offsets; else text by text.
        char* to = bytes > 0 && bytes <= kBlockBytes ? mBlocks.room(bytes, 1, &piece) : nullptr;
        // The stem's entries and members, its fields' numbers and places among them, and
        // the texts of the stem before, all at hand (a text's bytes are written between).
        Entry* const entries = mEntries.data() + first;
        uint32_t* const memberAt = mMembers.data() + members;
        const uint32_t* const number = numbers.data();
        const uint32_t* const rank = ranks.places();
        uint32_t* const last = lastAt.data();
        const char* const shared = same.data();
        for (int f = 0; f < fields; ++f) {
          const Stored& value = v[f];
          uint32_t at = kNone;
          if (value.value) {
            if (value.value->typeId() == QMetaType::QString) {
              at = storeString(*static_cast<const QString*>(value.value->constData()));
            }
            if (at == kNone) {
              mValues.push_back(*value.value);
            }
            last[f] = kNone;
          } else if (shared[f]) {
            at = last[f];
            ++counted;
          } else if (to) {
            at = piece;
            const size_t written = writeText(to, value.text);
            to += written;
            piece += static_cast<uint32_t>(written);
            ++counted;
            last[f] = at;
          } else {
            at = storeText(value.text);
            last[f] = at;
          }
          const bool kept = at == kNone;
          texts += kept ? 0 : 1;
          streamStore(&entries[f].group, group);
          streamStore(&entries[f].suffix, number[f] | (kept ? kMade : 0));
          streamStore(&entries[f].at, kept ? static_cast<uint32_t>(mValues.size() - 1) : at);
          streamStore(&memberAt[rank[f]], first + static_cast<uint32_t>(f));
        }
        mTexts += counted;
        counted = 0;
        if (bareField >= 0) {
          mPlainKeys.push_back(first + static_cast<uint32_t>(bareField));
        }
      } catch (...) {
        mTexts += counted;
        while (!mPlainKeys.empty() && mPlainKeys.back() >= first) {
          mPlainKeys.pop_back();
        }
        mEntries.resize(first);
        mMembers.resize(members);
        mValues.resize(made);
        mDeadTexts += texts;
        dropGroup(group);
        throw;
      }
      Group& g = mGroups[group];
      g.members = static_cast<uint32_t>(members);
      g.capacity = static_cast<uint32_t>(n);
      g.mask = ranks.wanted();
      mLive += n;
      continue;
    }
    if (group == kNone) {
      group = makeGroup(stem, hash);
      // Room for its members at the end, where they then grow in place.
      Group& g = mGroups[group];
      const size_t room = std::min<size_t>(static_cast<size_t>(fields), 64);
      if (mMembers.size() + room < kNone) {
        g.members = static_cast<uint32_t>(mMembers.size());
        g.capacity = static_cast<uint32_t>(room);
        mMembers.resize(mMembers.size() + room);
      }
    }
    mLastGroup = group;
    for (int f = 0; f < fields; ++f) {
      Place p;
      p.group = group;
      p.suffix = numbers[static_cast<size_t>(f)];
      p.entry = memberOf(mGroups[group], p.suffix);
      setStored(p, v[f]);
    }
    // None of these texts is shared with the next stem (and replacing values may have let
    // go of enough texts to squeeze them: the texts before have moved then).
    std::fill(lastAt.begin(), lastAt.end(), kNone);
  }
  faultAhead();  // the next batch most likely follows
}

void Dictionary::dropMembers(uint32_t group, uint64_t drop) {
  Group& g = mGroups[group];
  uint32_t* m = mMembers.data() + g.members;
  uint32_t kept = 0;
  uint32_t at = 0;
  for (uint64_t bits = g.mask; bits != 0; bits &= bits - 1, ++at) {
    if (!(drop & (bits & (~bits + 1)))) {
      m[kept++] = m[at];
    }
  }
  g.mask &= ~drop;
}

int Dictionary::removeFields(const QStringView* stems, int count, const QStringView* suffixes,
                             int fields, const StemPlaces* places) {
  changed();
  std::vector<uint32_t> numbers(static_cast<size_t>(fields));
  const bool plain = suffixesOf(suffixes, fields, numbers.data());
  FieldRanks ranks(numbers.data(), fields);
  // Places taken since no group came or went: still the stems'. (No group is made here.)
  const uint32_t* found = places && mGroupStamp != 0 && places->stamp == mGroupStamp &&
                                  places->groups.size() == static_cast<size_t>(count)
                              ? places->groups.data()
                              : nullptr;
  if (found && plain) {
    mUnmarked.reserve(mUnmarked.size() + static_cast<size_t>(count) * static_cast<size_t>(fields));
    mUnmarkedRuns.reserve(mUnmarkedRuns.size() + static_cast<size_t>(count));
  }
  int removed = 0;
  QString key;
  uint32_t groups[kStemBatch];
  // With the places known, each group is fetched some stems ahead, and then its slot
  // and members.
  constexpr int kGroupAhead = 16;
  constexpr int kNextAhead = 8;
  const size_t slotMask = mGroupSlots.empty() ? 0 : mGroupSlots.size() - 1;
  for (int s = 0; s < count; ++s) {
    if (found) {
      groups[s % kStemBatch] = found[s];
      if (s + kGroupAhead < count && found[s + kGroupAhead] < mGroups.size()) {
        __builtin_prefetch(&mGroups[found[s + kGroupAhead]]);
      }
      const uint32_t next = s + kNextAhead < count ? found[s + kNextAhead] : kNone;
      if (next < mGroups.size() && mGroups[next].size != kNone) {
        const Group& g = mGroups[next];
        __builtin_prefetch(&mGroupSlots[g.hash & slotMask]);
        const uint32_t* const m = mMembers.data() + g.members;
        const uint32_t n = bitsIn(g.mask);
        for (uintptr_t line = reinterpret_cast<uintptr_t>(m) / 64;
             n > 0 && line <= reinterpret_cast<uintptr_t>(m + n - 1) / 64; ++line) {
          __builtin_prefetch(reinterpret_cast<const void*>(line * 64));
        }
      }
    } else if (s % kStemBatch == 0) {
      groupsOf(stems + s, std::min(kStemBatch, count - s), groups);
    }
    const QStringView stem = stems[s];
    // A place found says whether the stem holds a full stop without reading it.
    if (!plain || (found ? found[s] == kSplitStem : holdsFullStop(stem))) {
      for (int f = 0; f < fields; ++f) {
        key.truncate(0);
        key.append(stem).append(suffixes[f]);
        const Place p = locate(key);
        if (p.entry != kNone) {
          removeEntry(p.entry);
          ++removed;
        }
      }
      continue;
    }
    // The same stem twice in a batch: its group may be gone since (no group is made here,
    // so one still in use is still the stem's).
    uint32_t group = groups[s % kStemBatch];
    if (group != kNone && mGroups[group].size == kNone) {
      group = kNone;
    }
    if (group == kNone) {
      continue;
    }
    // The group's members go together: one pass over them, not one each.
    Group& g = mGroups[group];
    if (g.more == 0 && ranks.distinct() && ranks.cover(g.mask)) {
      // Noted, marked by the next compact(): their entries are not read here, nor, when
      // the group goes whole, its members.
      if (g.mask == ranks.wanted()) {
        mUnmarkedRuns.push_back(MemberRun{g.members, static_cast<uint32_t>(fields)});
      } else {
        const uint32_t* m = mMembers.data() + g.members;
        for (int f = 0; f < fields; ++f) {
          mUnmarked.push_back(m[ranks.at(f)]);
        }
      }
      mLive -= static_cast<size_t>(fields);
      mDead += static_cast<size_t>(fields);
      removed += fields;
      if (g.mask == ranks.wanted()) {
        g.mask = 0;
        dropGroup(group);
      } else {
        dropMembers(group, ranks.wanted());
      }
      if (mDead > 1024 && mDead * 2 > mEntries.size()) {
        compact();
      }
      continue;
    }
    uint64_t drop = 0;
    for (int f = 0; f < fields; ++f) {
      const uint32_t number = numbers[static_cast<size_t>(f)];
      if (number == kNone) {
        continue;
      }
      if (number < 64) {
        const uint64_t bit = uint64_t{1} << number;
        if ((g.mask & bit) && !(drop & bit)) {
          dropEntry(mMembers[g.members + lowBitsBelow(g.mask, number)]);
          drop |= bit;
          ++removed;
        }
      } else if (g.more != 0) {
        const auto it = mMore.find((static_cast<uint64_t>(group) << 32) | number);
        if (it != mMore.end()) {
          dropEntry(it->second);
          mMore.erase(it);
          --g.more;
          ++removed;
        }
      }
    }
    if (drop != 0) {
      dropMembers(group, drop);
    }
    if (g.mask == 0 && g.more == 0) {
      dropGroup(group);
    }
    if (mDead > 1024 && mDead * 2 > mEntries.size()) {
      compact();
    }
  }
  squeeze(true);
  return removed;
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
  dropMember(e.group, e.suffix & kSuffixBits);
  dropEntry(entry);
  // Keep memory bounded when removals dominate and nothing asks for an index.
  if (mDead > 1024 && mDead * 2 > mEntries.size()) {
    compact();
  }
}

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
    move.mFresh = {};
    move.mFresh.reserve(size);
    move.mTo = {};
    move.mTo.reserve(size);
    move.mMembers = {};
    move.mMembers.reserve(members);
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
    fresh.reserve(size);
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
void Dictionary::compact() const {
  if (mDead == 0) {
    return;
  }
  markRemoved();
  uint32_t to = 0;
  size_t plain = 0;
  for (size_t from = 0; from < mEntries.size(); ++from) {
    const Entry e = mEntries[from];
    if (e.group == kNone) {
      continue;
    }
    if (from != to) {
      mEntries[to] = e;
      renumber(e.group, e.suffix & kSuffixBits, to);
    }
    if ((e.suffix & kSuffixBits) == kNoSuffix) {
      mPlainKeys[plain++] = to;  // never ahead of the old list: only fewer go in
    }
    ++to;
  }
  mEntries.resize(to);
  mPlainKeys.resize(plain);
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
  // Everything is copied first and only then put in place, so that running out of
  // memory on the way leaves the dictionary as it was.
  Blocks fresh;
  size_t texts = 0;
  std::vector<uint32_t> stems(mGroups.size());
  std::vector<uint32_t> memberStarts;
  std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> freshMembers;
  if (all) {
    memberStarts.resize(mGroups.size());
    freshMembers.reserve(mMembers.size() - std::min(mDeadMembers, mMembers.size()));
  }
  for (size_t i = 0; i < mGroups.size(); ++i) {
    const Group& g = mGroups[i];
    if (g.size == kNone) {
      continue;
    }
    const QStringView stem = stemOf(g);
    if (!stem.isEmpty()) {
      const size_t bytes = static_cast<size_t>(stem.size()) * sizeof(char16_t);
      std::memcpy(fresh.room(bytes, alignof(char16_t), &stems[i]), stem.utf16(), bytes);
      ++texts;
    }
    if (all) {
      memberStarts[i] = static_cast<uint32_t>(freshMembers.size());
      freshMembers.insert(freshMembers.end(), mMembers.begin() + g.members,
                          mMembers.begin() + g.members + bitsIn(g.mask));
    }
  }
  std::vector<uint32_t> ats(mEntries.size());
  std::deque<QVariant> freshValues;
  // A text that entries share (a field's value repeated from track to track) stays shared:
  // each suffix remembers the last text it copied.
  std::vector<std::pair<uint32_t, uint32_t>> copied(mSuffixes.size() + 1, {kNone, kNone});
  for (size_t i = 0; i < mEntries.size(); ++i) {
    const Entry& e = mEntries[i];
    if (e.group == kNone) {
      continue;
    }
    if (e.suffix & kMade) {
      if (all) {
        freshValues.push_back(mValues[e.at]);
        ats[i] = static_cast<uint32_t>(freshValues.size() - 1);
      } else {
        ats[i] = e.at;
      }
    } else if (e.at == kEmptyText) {
      ats[i] = kEmptyText;
      ++texts;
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
  }
  for (size_t i = 0; i < mGroups.size(); ++i) {
    Group& g = mGroups[i];
    if (g.size == kNone) {
      continue;
    }
    g.stem = stems[i];
    if (all) {
      g.members = memberStarts[i];
      g.capacity = bitsIn(g.mask);
    }
  }
  for (size_t i = 0; i < mEntries.size(); ++i) {
    mEntries[i].at = ats[i];
  }
  mBlocks = std::move(fresh);
  mTexts = texts;
  mDeadTexts = 0;
  if (all) {
    mValues.swap(freshValues);
    mMembers.swap(freshMembers);
    mDeadValues = 0;
    mDeadMembers = 0;
  }
}

// ---- by index

QString Dictionary::keyOf(const Entry& e) const {
  const QStringView stem = stemOf(mGroups[e.group]);
  const uint32_t suffix = e.suffix & kSuffixBits;
  if (suffix == kNoSuffix) {
    return stem.isEmpty() ? QString(reinterpret_cast<const QChar*>(kEmptyKey), 0) : stem.toString();
  }
  const QString& s = mSuffixes[suffix];
  QString key;
  key.reserve(stem.size() + 1 + s.size());
  key.append(stem).append(QLatin1Char('.')).append(s);
  return key;
}

QStringList Dictionary::Keys() const {
  compact();
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(mEntries.size()));
  for (const Entry& e : mEntries) {
    keys << keyOf(e);
  }
  return keys;
}

void Dictionary::checkIndex(int index) const {
  compact();
  if (index < 0 || static_cast<size_t>(index) >= mEntries.size()) {
    throw OutOfBoundsException(QStringLiteral("Dictionary index out of bounds"));
  }
}

QString Dictionary::Key(int index) const {
  checkIndex(index);
  return keyOf(mEntries[static_cast<size_t>(index)]);
}

Dictionary::Stored Dictionary::peekAt(int index) const {
  checkIndex(index);
  return storedOf(mEntries[static_cast<size_t>(index)]);
}

bool Dictionary::keyHasFullStopChecked(int index) const {
  checkIndex(index);
  return (mEntries[static_cast<size_t>(index)].suffix & kSuffixBits) != kNoSuffix;
}

QStringView Dictionary::keyView(int index) const {
  checkIndex(index);
  const Entry& e = mEntries[static_cast<size_t>(index)];
  const QStringView stem = stemOf(mGroups[e.group]);
  const uint32_t suffix = e.suffix & kSuffixBits;
  if (suffix == kNoSuffix) {
    return stem.isEmpty() ? QStringView(kEmptyKey, 0) : stem;
  }
  // Put together in a buffer that keeps its room from one key to the next.
  std::vector<char16_t>& key = mKeyViews[static_cast<size_t>(mNextKeyView)];
  mNextKeyView = (mNextKeyView + 1) % kKeyViews;
  const QString& s = mSuffixes[suffix];
  const size_t size = static_cast<size_t>(stem.size() + 1 + s.size());
  if (key.size() < size) {
    key.resize(std::max<size_t>(size, 64));
  }
  char16_t* out = key.data();
  std::memcpy(out, stem.utf16(), static_cast<size_t>(stem.size()) * sizeof(char16_t));
  out[stem.size()] = u'.';
  std::memcpy(out + stem.size() + 1, s.utf16(), static_cast<size_t>(s.size()) * sizeof(char16_t));
  return QStringView(out, static_cast<qsizetype>(size));
}

int Dictionary::countWithoutFullStop() const {
  compact();
  return static_cast<int>(mPlainKeys.size());
}

int Dictionary::keysWithoutFullStop(int from, int to, KeyWithoutFullStop* out, int max) const {
  compact();
  if (max <= 0 || to <= from || to <= 0) {
    return 0;
  }
  const uint32_t* all = mPlainKeys.data();
  const uint32_t* begin =
      std::lower_bound(all, all + mPlainKeys.size(), static_cast<uint32_t>(std::max(from, 0)));
  const uint32_t* limit = begin + std::min<ptrdiff_t>(max, all + mPlainKeys.size() - begin);
  const uint32_t* end = std::lower_bound(begin, limit, static_cast<uint32_t>(to));
  const int n = static_cast<int>(end - begin);
  plainKeysAt(begin, n, out);
  return n;
}

void Dictionary::keysWithoutFullStopAt(const int* indexes, int count,
                                       KeyWithoutFullStop* out) const {
  compact();
  constexpr int kChunk = 64;
  uint32_t entries[kChunk];
  for (int from = 0; from < count; from += kChunk) {
    const int n = std::min(kChunk, count - from);
    for (int k = 0; k < n; ++k) {
      const int i = indexes[from + k];
      entries[k] =
          i >= 0 && static_cast<size_t>(i) < mEntries.size() ? static_cast<uint32_t>(i) : kNone;
    }
    int valid = 0;  // those in range, moved to the front
    int at[kChunk];
    for (int k = 0; k < n; ++k) {
      if (entries[k] != kNone) {
        at[valid] = k;
        entries[valid++] = entries[k];
      }
    }
    KeyWithoutFullStop got[kChunk];
    plainKeysAt(entries, valid, got);
    std::fill_n(out + from, n, KeyWithoutFullStop{});
    for (int v = 0; v < valid; ++v) {
      out[from + at[v]] = got[v];
    }
  }
}

void Dictionary::plainKeysAt(const uint32_t* entries, int n, KeyWithoutFullStop* out) const {
  // Tracks lie hundreds of bytes apart: their entries, groups, stems and texts are
  // fetched for the whole batch first, one kind after the other, so that the waits
  // overlap.
  for (int k = 0; k < n; ++k) {
    __builtin_prefetch(&mEntries[entries[k]]);
  }
  for (int k = 0; k < n; ++k) {
    const Entry& e = mEntries[entries[k]];
    if ((e.suffix & kSuffixBits) != kNoSuffix) {
      continue;
    }
    __builtin_prefetch(&mGroups[e.group]);
    if (!(e.suffix & kMade) && e.at != kEmptyText) {
      __builtin_prefetch(bytesAt(e.at));
    }
  }
  for (int k = 0; k < n; ++k) {
    const Entry& e = mEntries[entries[k]];
    if ((e.suffix & kSuffixBits) == kNoSuffix && mGroups[e.group].size != 0) {
      __builtin_prefetch(bytesAt(mGroups[e.group].stem));
    }
  }
  for (int k = 0; k < n; ++k) {
    const Entry& e = mEntries[entries[k]];
    if ((e.suffix & kSuffixBits) != kNoSuffix) {
      out[k] = KeyWithoutFullStop{};
      continue;
    }
    const QStringView stem = stemOf(mGroups[e.group]);
    out[k].index = static_cast<int>(entries[k]);
    out[k].key = stem.isEmpty() ? QStringView(kEmptyKey, 0) : stem;
    out[k].value = storedOf(e);
  }
}

void Dictionary::peekFieldsAt(const int* indexes, int count, const QStringView* suffixes,
                              int fields, Stored* out) const {
  std::vector<uint32_t> numbers(static_cast<size_t>(fields));
  if (!suffixesOf(suffixes, fields, numbers.data())) {
    // A suffix that splits its keys elsewhere: by key.
    for (int s = 0; s < count; ++s) {
      Stored* o = out + static_cast<ptrdiff_t>(s) * fields;
      if (keyHasFullStop(indexes[s])) {
        std::fill_n(o, fields, Stored{});
      } else {
        const QStringView stem = keyView(indexes[s]);
        peekFields(&stem, 1, suffixes, fields, o);
      }
    }
    return;
  }
  compact();
  for (int s = 0; s < count; ++s) {
    checkIndex(indexes[s]);
  }
  // As keysWithoutFullStop: each kind of memory fetched for the whole batch first.
  for (int s = 0; s < count; ++s) {
    __builtin_prefetch(&mGroups[mEntries[static_cast<size_t>(indexes[s])].group]);
  }
  const uint32_t first = fields > 0 ? numbers[0] : kNone;
  for (int s = 0; s < count; ++s) {
    const Group& g = mGroups[mEntries[static_cast<size_t>(indexes[s])].group];
    if (first != kNone && first < 64 && (g.mask >> first & 1)) {
      __builtin_prefetch(mMembers.data() + g.members + lowBitsBelow(g.mask, first));
    }
  }
  for (int s = 0; s < count; ++s) {
    const Entry& e = mEntries[static_cast<size_t>(indexes[s])];
    const uint32_t entry = first == kNone ? kNone : memberOf(mGroups[e.group], first);
    if (entry != kNone) {
      __builtin_prefetch(&mEntries[entry]);
    }
  }
  // The entries of the fields (kNone: none), their texts fetched; then read.
  std::vector<uint32_t> entries(static_cast<size_t>(count) * static_cast<size_t>(fields), kNone);
  for (int s = 0; s < count; ++s) {
    const Entry& e = mEntries[static_cast<size_t>(indexes[s])];
    if ((e.suffix & kSuffixBits) != kNoSuffix) {
      continue;
    }
    const Group& g = mGroups[e.group];
    for (int f = 0; f < fields; ++f) {
      const uint32_t number = numbers[static_cast<size_t>(f)];
      const uint32_t entry = number == kNone ? kNone : memberOf(g, number);
      entries[static_cast<size_t>(s) * static_cast<size_t>(fields) + static_cast<size_t>(f)] =
          entry;
      if (entry != kNone && !(mEntries[entry].suffix & kMade) && mEntries[entry].at != kEmptyText) {
        __builtin_prefetch(bytesAt(mEntries[entry].at));
      }
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    out[i] = entries[i] == kNone ? Stored{} : storedOf(mEntries[entries[i]]);
  }
}

Dictionary::KeyWalk::KeyWalk(const Dictionary& dic, const QStringView* suffixes, int fields,
                             const QStringView* required, int requiredCount)
    : mDic(dic) {
  // A stem's own key, or a key of it split at its last full stop; any other suffix
  // names no key of the stem's.
  const auto numberOf = [&](QStringView sfx) {
    if (sfx.isEmpty()) {
      return kNoSuffix;
    }
    return sfx.front() == u'.' && !sfx.sliced(1).contains(u'.') ? dic.suffixOf(sfx.sliced(1))
                                                                : kNone;
  };
  for (int f = 0; f < fields; ++f) {
    mFields.push_back(numberOf(suffixes[f]));
  }
  for (int r = 0; r < requiredCount; ++r) {
    const uint32_t n = numberOf(required[r]);
    if (n == kNone) {
      mNoneComplete = true;
    } else if (n < 64) {
      mRequiredMask |= uint64_t{1} << n;
    } else {
      mRequiredMore.push_back(n);
    }
  }
  dic.markRemoved();
}

int Dictionary::KeyWalk::next(KeyWithoutFullStop* out, int max, Stored* values, bool* complete) {
  const Dictionary& d = mDic;
  constexpr int kChunk = 64;
  const size_t fields = mFields.size();
  mFound.resize(kChunk * fields);
  uint32_t* const found = mFound.data();
  int written = 0;
  while (written < max && mNext < d.mPlainKeys.size()) {
    // The next live entries (one removed is marked: it has no group).
    uint32_t entries[kChunk];
    int n = 0;
    const int want = std::min(kChunk, max - written);
    // The stems' entries lie hundreds of bytes apart, across the whole dictionary: those of
    // the chunk after this one are fetched now, so that it finds them there (and a long
    // playlist, whose entries are nowhere in the caches, is walked as fast as a short one).
    for (size_t i = mNext + kChunk, end = std::min(d.mPlainKeys.size(), mNext + 2 * kChunk);
         i < end; ++i) {
      __builtin_prefetch(&d.mEntries[d.mPlainKeys[i]]);
    }
    while (n < want && mNext < d.mPlainKeys.size()) {
      const uint32_t at = d.mPlainKeys[mNext++];
      if (d.mEntries[at].group != kNone) {
        entries[n++] = at;
      }
    }
    KeyWithoutFullStop* o = out + written;
    d.plainKeysAt(entries, n, o);
    // As peekFieldsAt: the fields' entries and texts fetched for the whole chunk first.
    for (int k = 0; k < n; ++k) {
      o[k].index = -1;
      const Group& g = d.mGroups[d.mEntries[entries[k]].group];
      if (complete) {
        bool all = !mNoneComplete && (g.mask & mRequiredMask) == mRequiredMask;
        for (size_t r = 0; all && r < mRequiredMore.size(); ++r) {
          all = d.memberOf(g, mRequiredMore[r]) != kNone;
        }
        complete[written + k] = all;
      }
      for (size_t f = 0; f < fields; ++f) {
        const uint32_t entry = mFields[f] == kNone ? kNone : d.memberOf(g, mFields[f]);
        found[static_cast<size_t>(k) * fields + f] = entry;
        if (entry != kNone) {
          __builtin_prefetch(&d.mEntries[entry]);
        }
      }
    }
    for (size_t i = 0; i < static_cast<size_t>(n) * fields; ++i) {
      if (found[i] == kNone) {
        continue;
      }
      const Entry& e = d.mEntries[found[i]];
      if (!(e.suffix & kMade) && e.at != kEmptyText) {
        __builtin_prefetch(d.bytesAt(e.at));
      }
    }
    Stored* v = values + static_cast<ptrdiff_t>(written) * static_cast<ptrdiff_t>(fields);
    for (size_t i = 0; i < static_cast<size_t>(n) * fields; ++i) {
      v[i] = found[i] == kNone ? Stored{} : d.storedOf(d.mEntries[found[i]]);
    }
    written += n;
  }
  return written;
}

}  // namespace fw
