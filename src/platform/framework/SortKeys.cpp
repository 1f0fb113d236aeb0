#include "platform/framework/SortKeys.h"

#include "platform/framework/Memory.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace fw {

// An ICU collator set as QCollator sets its own (normalization on; letter case ignored by
// comparing to the second strength; numbers by value; punctuation ignored or not).
struct SortKeys::Collator {
  UCollator* icu = nullptr;
  explicit Collator(const QCollator& collator) {
    const QByteArray name = collator.locale().bcp47Name().replace(u'-', u'_').toLatin1();
    UErrorCode status = U_ZERO_ERROR;
    icu = ucol_open(name.constData(), &status);
    if (U_FAILURE(status)) {
      icu = nullptr;
      return;
    }
    const auto set = [&](UColAttribute attribute, UColAttributeValue value) {
      UErrorCode s = U_ZERO_ERROR;
      ucol_setAttribute(icu, attribute, value, &s);
    };
    set(UCOL_NORMALIZATION_MODE, UCOL_ON);
    set(UCOL_STRENGTH,
        collator.caseSensitivity() == Qt::CaseSensitive ? UCOL_DEFAULT_STRENGTH : UCOL_SECONDARY);
    set(UCOL_NUMERIC_COLLATION, collator.numericMode() ? UCOL_ON : UCOL_OFF);
    set(UCOL_ALTERNATE_HANDLING, collator.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE);
  }
  ~Collator() {
    if (icu != nullptr) ucol_close(icu);
  }
};

namespace {

// A text's record: its number, where its key starts, and the key's 8 bytes after the bytes
// all keys share, as a big-endian number (zeros past the key's end).
struct Record {
  uint64_t head;
  uint32_t start;
  uint32_t index;
};
static_assert(sizeof(Record) == 16);

// Large arrays of a sort lie in memory the heap takes afresh (a long list's arrays find no
// room among its free blocks), a page fault for every page written (tens of microseconds
// each on a busy virtual machine): their pages are mapped in one call instead, as they are
// about to be written. Small ones lie in pages the heap has.
constexpr size_t kMapFrom = 64 * 1024;
void mapForWriting(const void* from, size_t bytes) {
  if (bytes >= kMapFrom) {
    MapPagesNow(from, static_cast<const uint8_t*>(from) + bytes);
  }
}
// How far ahead of the keys written the block's pages are mapped.
constexpr size_t kMapAhead = 256 * 1024;

// Keys are zero-free up to their final zero byte. Two records whose heads are equal and whose
// last head byte is not zero continue past the head: the rest decides. A zero last byte means
// both keys ended within the head, and equal heads then mean equal keys.
template <bool kAscending>
struct RecordOrder {
  const char* bytes;
  size_t skip;  // the bytes all keys share and the head
  bool operator()(const Record& a, const Record& b) const {
    if (a.head != b.head) return kAscending ? a.head < b.head : a.head > b.head;
    if ((a.head & 0xff) != 0) {
      const int c = std::strcmp(bytes + a.start + skip, bytes + b.start + skip);
      if (c != 0) return kAscending ? c < 0 : c > 0;
    }
    return a.index < b.index;
  }
};

// Runs every task, the first on this thread and each other on a thread of its own (on this
// one where no thread could be started), and returns once all have ended; an exception a
// task threw is thrown here then.
void runAll(const std::vector<std::function<void()>>& tasks) {
  std::vector<std::exception_ptr> errors(tasks.size());
  const auto run = [&](size_t i) {
    try {
      tasks[i]();
    } catch (...) {
      errors[i] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::vector<size_t> here;
  threads.reserve(tasks.size());
  here.reserve(tasks.size());
  for (size_t i = 1; i < tasks.size(); ++i) {
    try {
      threads.emplace_back(run, i);
    } catch (const std::system_error&) {
      here.push_back(i);
    }
  }
  if (!tasks.empty()) run(0);
  for (const size_t i : here) run(i);
  for (std::thread& t : threads) t.join();
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

// Sorts records[0 … n) in `runs` runs of about equal length at once, each first filled in by
// fill(from, to), then merges the runs in pairs (the pairs of a round at once). The order
// of records is total (their numbers differ), so it is the same whatever the runs.
template <class Less>
void sortInRuns(Record* records, size_t n, size_t runs, const Less& less,
                const std::function<void(size_t, size_t)>& fill) {
  runs = std::clamp<size_t>(runs, 1, n);
  std::vector<size_t> bounds;
  for (size_t r = 0; r <= runs; ++r) bounds.push_back(n * r / runs);
  std::vector<std::function<void()>> tasks;
  for (size_t r = 0; r < runs; ++r) {
    tasks.emplace_back([&, from = bounds[r], to = bounds[r + 1]] {
      fill(from, to);
      std::sort(records + from, records + to, less);
    });
  }
  runAll(tasks);
  if (runs == 1) return;
  const std::unique_ptr<Record[]> spare(new Record[n]);
  mapForWriting(spare.get(), n * sizeof(Record));
  Record* from = records;
  Record* to = spare.get();
  while (bounds.size() > 2) {
    std::vector<size_t> next{0};
    tasks.clear();
    for (size_t k = 0; k + 1 < bounds.size(); k += 2) {
      const size_t a = bounds[k];
      const size_t b = bounds[k + 1];
      const size_t c = k + 2 < bounds.size() ? bounds[k + 2] : b;
      tasks.emplace_back(
          [=, &less] { std::merge(from + a, from + b, from + b, from + c, to + a, less); });
      next.push_back(c);
    }
    runAll(tasks);
    std::swap(from, to);
    bounds = std::move(next);
  }
  if (from != records) std::memcpy(records, from, n * sizeof(Record));
}

// Texts a thread of a sort makes the keys of, at the least.
constexpr size_t kTextsPerThread = 16384;
constexpr size_t kMostThreads = 8;

}  // namespace

SortKeys::SortKeys(const QCollator& collator) : mCollator(std::make_unique<Collator>(collator)) {}

SortKeys::~SortKeys() = default;

void SortKeys::reserve(size_t texts) {
  mEnds.reserve(texts);
  mapForWriting(mEnds.data(), texts * sizeof(uint32_t));
  // Room for keys of some 20 bytes, which most titles and names make.
  room(texts * 24);
}

uint8_t* SortKeys::room(size_t bytes) {
  if (mRoom - mUsed < bytes) {
    const size_t grown = std::max({mRoom * 2, mUsed + bytes, size_t{4096}});
    std::unique_ptr<uint8_t[]> more(new uint8_t[grown]);
    mMapped = std::min(grown, mUsed + bytes + kMapAhead);
    mapForWriting(more.get(), mMapped);
    if (mUsed > 0) std::memcpy(more.get(), mBytes.get(), mUsed);
    mBytes = std::move(more);
    mRoom = grown;
  } else if (mUsed + bytes > mMapped) {
    const size_t to = std::min(mRoom, mUsed + bytes + kMapAhead);
    mapForWriting(mBytes.get() + mMapped, to - mMapped);
    mMapped = to;
  }
  return mBytes.get() + mUsed;
}

void SortKeys::add(QStringView text) {
  const auto length = static_cast<int32_t>(std::min<qsizetype>(text.size(), INT32_MAX / 4 - 16));
  size_t size = 0;
  if (mCollator->icu != nullptr) {
    // Room that nearly every key fits in at the first call, and a byte more for a final
    // zero: ICU ends its keys with one; a key it could not make is an empty one.
    int32_t capacity = length * 4 + 16;
    uint8_t* at = room(static_cast<size_t>(capacity) + 1);
    int32_t made = ucol_getSortKey(mCollator->icu, text.utf16(), length, at, capacity);
    if (made > capacity) {
      capacity = made;
      at = room(static_cast<size_t>(capacity) + 1);
      made = ucol_getSortKey(mCollator->icu, text.utf16(), length, at, capacity);
    }
    size = static_cast<size_t>(std::clamp(made, 0, capacity));
    if (size == 0 || at[size - 1] != 0) at[size++] = 0;
  } else {
    // Without the locale's collation (ICU could not open it): the order of the UTF-16 code
    // units, each written as three nonzero bytes.
    uint8_t* at = room(static_cast<size_t>(length) * 3 + 1);
    for (int32_t i = 0; i < length; ++i) {
      const char16_t u = text[i].unicode();
      *at++ = static_cast<uint8_t>(1 + (u >> 14));
      *at++ = static_cast<uint8_t>(1 + ((u >> 7) & 0x7f));
      *at++ = static_cast<uint8_t>(1 + (u & 0x7f));
    }
    *at = 0;
    size = static_cast<size_t>(length) * 3 + 1;
  }
  // Where each key ends is kept in 32 bits: a list whose keys pass 4 GiB (texts of several
  // gigabytes) is not sorted.
  if (mUsed + size > UINT32_MAX) throw std::length_error("sort keys past 4 GiB");
  mUsed += size;
  mEnds.push_back(static_cast<uint32_t>(mUsed));
}

void SortKeys::append(SortKeys& other) {
  if (other.mUsed > UINT32_MAX - mUsed) throw std::length_error("sort keys past 4 GiB");
  if (other.mUsed > 0) std::memcpy(room(other.mUsed), other.mBytes.get(), other.mUsed);
  const auto base = static_cast<uint32_t>(mUsed);
  for (const uint32_t end : other.mEnds) mEnds.push_back(base + end);
  mUsed += other.mUsed;
  other.releaseBytes();
}

void SortKeys::releaseBytes() {
  mBytes.reset();
  mUsed = mRoom = mMapped = 0;
  std::vector<uint32_t>().swap(mEnds);
}

std::vector<uint32_t> SortKeys::order(bool ascending, size_t threads,
                                      std::vector<uint32_t>* ranks) {
  const size_t n = mEnds.size();
  if (n < 2) {
    releaseBytes();
    if (ranks != nullptr) ranks->assign(n, 0);
    return std::vector<uint32_t>(n, 0);
  }
  const uint8_t* const bytes = mBytes.get();
  const auto startOf = [&](size_t i) -> size_t { return i == 0 ? 0 : mEnds[i - 1]; };
  // The bytes every key begins with (never a key's final zero), found a run of the keys per
  // thread.
  threads = std::clamp<size_t>(threads, 1, n);
  std::vector<size_t> commons(threads, mEnds[0] - 1);
  std::vector<std::function<void()>> tasks;
  for (size_t r = 0; r < threads; ++r) {
    tasks.emplace_back([&, r] {
      size_t& common = commons[r];
      for (size_t i = std::max<size_t>(1, n * r / threads); i < n * (r + 1) / threads && common > 0;
           ++i) {
        const uint8_t* const key = bytes + startOf(i);
        const size_t length = std::min<size_t>(common, mEnds[i] - startOf(i));
        common = static_cast<size_t>(std::mismatch(bytes, bytes + length, key).first - bytes);
      }
    });
  }
  runAll(tasks);
  const size_t common = *std::min_element(commons.begin(), commons.end());
  const std::unique_ptr<Record[]> records(new Record[n]);
  mapForWriting(records.get(), n * sizeof(Record));
  const auto fill = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const size_t at = startOf(i) + common;
      const size_t end = mEnds[i];
      uint64_t head = 0;
      for (size_t b = at; b < at + 8; ++b) head = head << 8 | (b < end ? bytes[b] : 0);
      records[i] = Record{head, static_cast<uint32_t>(startOf(i)), static_cast<uint32_t>(i)};
    }
  };
  const char* const chars = reinterpret_cast<const char*>(bytes);
  if (ascending) {
    sortInRuns(records.get(), n, threads, RecordOrder<true>{chars, common + 8}, fill);
  } else {
    sortInRuns(records.get(), n, threads, RecordOrder<false>{chars, common + 8}, fill);
  }
  if (ranks != nullptr) {
    // Neighbours in the order whose keys are equal share a rank: their heads are equal and
    // either both keys ended within them or the rest of the keys is equal too.
    ranks->clear();
    ranks->reserve(n);
    mapForWriting(ranks->data(), n * sizeof(uint32_t));
    uint32_t group = 0;
    ranks->push_back(0);
    for (size_t i = 1; i < n; ++i) {
      const Record& a = records[i - 1];
      const Record& b = records[i];
      const bool equal = a.head == b.head &&
                         ((a.head & 0xff) == 0 || std::strcmp(chars + a.start + common + 8,
                                                              chars + b.start + common + 8) == 0);
      if (!equal) ++group;
      ranks->push_back(group);
    }
    // Descending, the first place holds the highest key.
    if (!ascending) {
      for (uint32_t& r : *ranks) r = group - r;
    }
  }
  releaseBytes();
  std::vector<uint32_t> order;
  order.reserve(n);
  mapForWriting(order.data(), n * sizeof(uint32_t));
  for (size_t i = 0; i < n; ++i) order.push_back(records[i].index);
  return order;
}

SortKeys::Feed::Feed(size_t total) : mTotal(total) {
  mTexts.reserve(total);
  mapForWriting(mTexts.data(), total * sizeof(QString));
}

void SortKeys::Feed::add(const QString& text) {
  // Past the room reserved, the texts would move under the threads that read them.
  if (mTexts.size() >= mTotal) throw std::length_error("more texts than the sort was made for");
  mTexts.push_back(text);
}

void SortKeys::Feed::add(QString&& text) {
  if (mTexts.size() >= mTotal) throw std::length_error("more texts than the sort was made for");
  mTexts.push_back(std::move(text));
}

void SortKeys::Feed::publish() {
  {
    const std::lock_guard lock(mMutex);
    mPublished = mTexts.size();
    // The threads are woken once the texts one of them waits for have come, not for each
    // batch.
    if (mPublished < mLeastWanted) return;
    mLeastWanted = SIZE_MAX;
  }
  mPublishedMore.notify_all();
}

void SortKeys::Feed::cancel() {
  {
    const std::lock_guard lock(mMutex);
    mCancelled.store(true, std::memory_order_relaxed);
  }
  mPublishedMore.notify_all();
}

bool SortKeys::Feed::waitFor(size_t end) {
  std::unique_lock lock(mMutex);
  while (mPublished < end && !cancelled()) {
    mLeastWanted = std::min(mLeastWanted, end);
    mPublishedMore.wait(lock);
  }
  return !cancelled();
}

void SortKeys::Feed::releaseTexts() { std::vector<QString>().swap(mTexts); }

std::vector<uint32_t> SortKeys::orderByRanks(const std::vector<uint32_t>& ranks, bool ascending) {
  // A counting sort: stable, so equal ranks keep their texts' order whichever way.
  const size_t n = ranks.size();
  uint32_t highest = 0;
  for (const uint32_t r : ranks) highest = std::max(highest, r);
  std::vector<uint32_t> next(static_cast<size_t>(highest) + 1, 0);
  for (const uint32_t r : ranks) ++next[ascending ? r : highest - r];
  uint32_t at = 0;
  for (uint32_t& count : next) at += std::exchange(count, at);
  std::vector<uint32_t> order(n);
  mapForWriting(order.data(), n * sizeof(uint32_t));
  for (size_t i = 0; i < n; ++i) {
    order[next[ascending ? ranks[i] : highest - ranks[i]]++] = static_cast<uint32_t>(i);
  }
  return order;
}

std::vector<uint32_t> SortKeys::orderTexts(const QCollator& collator, Feed& feed, bool ascending,
                                           size_t threads, size_t chunk,
                                           std::vector<uint32_t>* ranks) {
  const size_t n = feed.total();
  chunk = std::max<size_t>(chunk, 1);
  const size_t chunks = (n + chunk - 1) / chunk;
  const size_t workers = std::clamp<size_t>(threads, 1, std::max<size_t>(chunks, 1));
  // Each thread's keys, made with its own collator, and where each chunk's lie in them.
  std::vector<std::unique_ptr<SortKeys>> parts;
  for (size_t w = 0; w < workers; ++w) parts.push_back(std::make_unique<SortKeys>(collator));
  struct Made {
    size_t part = 0;
    size_t bytesFrom = 0;
    size_t bytesTo = 0;
    size_t endsFrom = 0;
  };
  std::vector<Made> made(chunks);
  std::atomic<size_t> next{0};
  std::vector<std::function<void()>> tasks;
  for (size_t w = 0; w < workers; ++w) {
    tasks.emplace_back([&, w] {
      SortKeys& keys = *parts[w];
      keys.reserve(std::min(n, n / workers + chunk));
      for (;;) {
        const size_t c = next.fetch_add(1, std::memory_order_relaxed);
        if (c >= chunks) return;
        const size_t from = c * chunk;
        const size_t to = std::min(n, from + chunk);
        if (!feed.waitFor(to)) return;
        made[c] = Made{w, keys.mUsed, keys.mUsed, keys.mEnds.size()};
        for (size_t i = from; i < to; ++i) {
          if (((i + 1) & 1023) == 0 && feed.cancelled()) return;
          keys.add(feed.mTexts[i]);
        }
        made[c].bytesTo = keys.mUsed;
      }
    });
  }
  runAll(tasks);
  std::vector<uint32_t> order;
  if (feed.cancelled()) {
    feed.releaseTexts();
    return order;
  }
  // The chunks' keys joined in the texts' order, into room for all of them at once.
  SortKeys all;
  size_t bytes = 0;
  for (const auto& part : parts) bytes += part->mUsed;
  if (bytes > UINT32_MAX) throw std::length_error("sort keys past 4 GiB");
  all.mEnds.reserve(n);
  mapForWriting(all.mEnds.data(), n * sizeof(uint32_t));
  if (bytes > 0) all.room(bytes);
  for (size_t c = 0; c < chunks; ++c) {
    const Made& m = made[c];
    const SortKeys& part = *parts[m.part];
    const size_t length = m.bytesTo - m.bytesFrom;
    if (length > 0) std::memcpy(all.room(length), part.mBytes.get() + m.bytesFrom, length);
    const size_t count = std::min(n, (c + 1) * chunk) - c * chunk;
    for (size_t k = m.endsFrom; k < m.endsFrom + count; ++k) {
      all.mEnds.push_back(static_cast<uint32_t>(part.mEnds[k] - m.bytesFrom + all.mUsed));
    }
    all.mUsed += length;
  }
  parts.clear();
  // The texts are freed on a thread of their own while the keys are ordered: a long list's
  // are many small blocks to free.
  runAll({[&] { order = all.order(ascending, workers, ranks); }, [&] { feed.releaseTexts(); }});
  return order;
}

size_t SortKeys::threadsFor(size_t texts) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const size_t processors = ::sched_getaffinity(0, sizeof set, &set) == 0
                                ? static_cast<size_t>(CPU_COUNT(&set))
                                : std::thread::hardware_concurrency();
  return std::clamp<size_t>(std::min(processors, texts / kTextsPerThread), 1, kMostThreads);
}

}  // namespace fw
