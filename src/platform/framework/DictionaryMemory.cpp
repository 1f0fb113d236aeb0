// The dictionary's memory: blocks of stems and texts, large arrays kept for the next
// dictionary until the program is idle, and their pages faulted in ahead on threads of their own.
#include "platform/framework/Dictionary.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>

#include "platform/framework/DictionaryParts.h"
#include "platform/framework/Memory.h"
#include "platform/framework/OutOfBoundsException.h"
#include "platform/framework/ProcessorsIdle.h"

namespace fw {

using namespace dictionary_parts;

namespace {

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

// A block of at least `size` bytes for Blocks (freed as Blocks::clear frees it).
char* detail::newBlock(size_t size) {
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
  char* const p = detail::newBlock(size);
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
  char* const p = detail::newBlock(size);
  list.push_back(Block{p, size, 0});
  list.back().ahead();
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
// array is rounded up to its size class): reserving all of it costs no memory, and the
// items added later (a paste into the playlist just opened) then need no larger copy of
// a large array; from 2 MiB on room to grow besides (detail::withRoomToGrow).
template <class Vector>
void reserveClass(Vector& v, size_t count) {
  using T = typename Vector::value_type;
  count = std::max(count, v.size());
  if (count <= v.capacity()) {
    return;
  }
  count = detail::withRoomToGrow(count, sizeof(T));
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

}  // namespace fw
