#include "platform/framework/Dictionary.h"

#include <QRandomGenerator>

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>

#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

namespace fw {

namespace {

// Key texts go into blocks: the first of this many characters, each next one
// four times the last up to kLargeBlockChars, so that a small dictionary
// stays small and a large one (a playlist of thousands of tracks holds
// megabytes of keys) fills 2 MiB pages instead of faulting in 4 KiB ones. A
// longer key gets a block of its own.
constexpr size_t kBlockChars = 32 * 1024;
constexpr size_t kLargeBlockChars = size_t{2} << 20;
constexpr size_t kLargeBlockBytes = kLargeBlockChars * sizeof(char16_t);
const char16_t kEmptyKey[1] = {u'\0'};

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

size_t slotCountFor(size_t entries) {
  size_t n = 16;
  while (n < entries * 2) {
    n *= 2;
  }
  return n;
}

// From this size on, arrays go into 2 MiB pages.
constexpr size_t kLargeBytes = size_t{4} << 20;
constexpr size_t kLargePage = size_t{2} << 20;

// Released large key blocks, kept (at most two, process-wide) for the next
// dictionary: reopening a playlist then writes its keys into memory that is
// already there instead of faulting in fresh pages. Never destroyed, like
// the kept arrays below.
class KeptKeyBlocks {
 public:
  void* take() {
    const std::lock_guard<std::mutex> lock(mMutex);
    if (mBlocks.empty()) {
      return nullptr;
    }
    void* p = mBlocks.back();
    mBlocks.pop_back();
    return p;
  }
  void give(void* p) {
    void* dropped = nullptr;
    {
      const std::lock_guard<std::mutex> lock(mMutex);
      if (mBlocks.size() < 2) {
        mBlocks.push_back(p);
      } else {
        dropped = p;
      }
    }
    std::free(dropped);
  }

 private:
  std::mutex mMutex;
  std::vector<void*> mBlocks;
};

KeptKeyBlocks& keptKeyBlocks() {
  static KeptKeyBlocks* const kept = new KeptKeyBlocks;
  return *kept;
}

}  // namespace

namespace detail {

namespace {

// Large arrays released, kept for the next dictionary of the same size:
// opening a playlist builds the new dictionary while the old one still lives
// and then drops the old one, so that the next opening finds the old arrays
// here instead of mapping fresh memory and faulting it in page by page. At
// most two are kept (a table and its entries). Never destroyed: a dictionary
// held in a static may be released during exit, after any other store is
// gone; the system takes the memory back then.
struct KeptArrays {
  struct Block {
    void* p;
    size_t size;
  };
  std::mutex mutex;
  std::vector<Block> blocks;
};

KeptArrays& keptArrays() {
  static KeptArrays* const kept = new KeptArrays;
  return *kept;
}

size_t largeSize(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* allocateLarge(size_t bytes) {
  if (bytes < kLargeBytes) {
    return ::operator new(bytes);
  }
  const size_t size = largeSize(bytes);
  {
    KeptArrays& kept = keptArrays();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    for (auto b = kept.blocks.begin(); b != kept.blocks.end(); ++b) {
      if (b->size == size) {
        void* p = b->p;
        kept.blocks.erase(b);
        return p;
      }
    }
  }
  void* p = std::aligned_alloc(kLargePage, size);
  if (!p) {
    throw std::bad_alloc();
  }
  // Advice only: where the system has no large pages, nothing changes.
  ::madvise(p, size, MADV_HUGEPAGE);
  return p;
}

void releaseLarge(void* p, size_t bytes) {
  if (bytes < kLargeBytes) {
    ::operator delete(p);
    return;
  }
  void* dropped = nullptr;
  {
    KeptArrays& kept = keptArrays();
    const std::lock_guard<std::mutex> lock(kept.mutex);
    kept.blocks.push_back({p, largeSize(bytes)});
    if (kept.blocks.size() > 2) {
      dropped = kept.blocks.front().p;
      kept.blocks.erase(kept.blocks.begin());
    }
  }
  std::free(dropped);
}

}  // namespace detail

Dictionary::Dictionary() = default;
Dictionary::~Dictionary() = default;

Dictionary::Dictionary(const Dictionary& other) { copyFrom(other); }

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    RemoveAll();
    copyFrom(other);
  }
  return *this;
}

Dictionary::Dictionary(Dictionary&& other) noexcept
    : mEntries(std::move(other.mEntries)),
      mValues(std::move(other.mValues)),
      mSlots(std::move(other.mSlots)),
      mBlocks(std::move(other.mBlocks)),
      mFree(other.mFree),
      mFreeLeft(other.mFreeLeft),
      mLive(other.mLive),
      mDead(other.mDead) {
  other.RemoveAll();
}

Dictionary& Dictionary::operator=(Dictionary&& other) noexcept {
  if (this != &other) {
    mEntries = std::move(other.mEntries);
    mValues = std::move(other.mValues);
    mSlots = std::move(other.mSlots);
    mBlocks = std::move(other.mBlocks);
    mFree = other.mFree;
    mFreeLeft = other.mFreeLeft;
    mLive = other.mLive;
    mDead = other.mDead;
    other.RemoveAll();
  }
  return *this;
}

void Dictionary::copyFrom(const Dictionary& other) {
  reserve(static_cast<int>(other.mLive));
  for (const Entry& e : other.mEntries) {
    if (!e.key) {
      continue;
    }
    const QStringView key(e.key, e.size);
    if (e.text != kNoText) {
      insertText(key, hashOf(key), textOf(e));
    } else {
      setValue(key, other.mValues[e.value]);
    }
  }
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

qsizetype Dictionary::probe(QStringView key, uint32_t hash, bool* found) const {
  *found = false;
  if (mSlots.empty()) {
    return -1;
  }
  const size_t mask = mSlots.size() - 1;
  const size_t size = static_cast<size_t>(key.size());
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot s = mSlots[i];
    if (s == 0) {
      return static_cast<qsizetype>(i);
    }
    if (static_cast<uint32_t>(s >> 32) == hash) {
      const Entry& e = mEntries[static_cast<uint32_t>(s) - 1];
      if (e.size == size && std::memcmp(e.key, key.utf16(), size * sizeof(char16_t)) == 0) {
        *found = true;
        return static_cast<qsizetype>(i);
      }
    }
  }
}

QVariant& Dictionary::valueOf(Entry& e) const {
  if (e.text != kNoText) {
    e.value = static_cast<uint32_t>(mValues.size());
    mValues.emplace_back(e.text == 0 ? QString() : QString::fromUtf8(textOf(e)));
    e.text = kNoText;
  }
  return mValues[e.value];
}

void Dictionary::assign(Entry& e, QVariant&& value) {
  e.text = kNoText;
  if (e.value == kNoValue) {
    e.value = static_cast<uint32_t>(mValues.size());
    mValues.push_back(std::move(value));
  } else {
    mValues[e.value] = std::move(value);
  }
}

const QVariant* Dictionary::find(QStringView key) const {
  bool found = false;
  const qsizetype i = probe(key, hashOf(key), &found);
  if (!found) {
    return nullptr;
  }
  return &valueOf(mEntries[static_cast<uint32_t>(mSlots[static_cast<size_t>(i)]) - 1]);
}

bool Dictionary::HasKey(QStringView key) const {
  bool found = false;
  probe(key, hashOf(key), &found);
  return found;
}

QString Dictionary::Stored::toString() const {
  if (value) {
    return value->toString();
  }
  return text.isEmpty() ? QString() : QString::fromUtf8(text);
}

QVariant Dictionary::Value(QStringView key) const {
  if (const QVariant* v = find(key)) {
    return *v;
  }
  throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
}

QVariant Dictionary::Lookup(QStringView key, const QVariant& defaultValue) const {
  const QVariant* v = find(key);
  return v ? *v : defaultValue;
}

void Dictionary::BlockFree::operator()(char16_t* p) const {
  if (bytes == kLargeBlockBytes) {
    keptKeyBlocks().give(p);
  } else {
    std::free(p);
  }
}

const char16_t* Dictionary::storeKey(QStringView key, QByteArrayView text) const {
  const size_t bytes = static_cast<size_t>(text.size());
  const size_t n = static_cast<size_t>(key.size()) + (bytes + 1) / 2;
  if (n == 0) {
    return kEmptyKey;
  }
  if (n > mFreeLeft) {
    const size_t step =
        std::min(kBlockChars << (2 * std::min<size_t>(mBlocks.size(), 8)), kLargeBlockChars);
    const size_t chars = std::max(n, step);
    const size_t blockBytes = chars * sizeof(char16_t);
    void* p = nullptr;
    if (blockBytes == kLargeBlockBytes) {
      p = keptKeyBlocks().take();
    }
    if (!p && blockBytes >= kLargeBytes) {
      p = std::aligned_alloc(kLargePage, (blockBytes + kLargePage - 1) / kLargePage * kLargePage);
      if (p) {
        ::madvise(p, blockBytes, MADV_HUGEPAGE);  // advice only
      }
    } else if (!p) {
      p = std::malloc(blockBytes);
    }
    if (!p) {
      throw std::bad_alloc();
    }
    mBlocks.emplace_back(static_cast<char16_t*>(p), BlockFree{blockBytes});
    mFree = mBlocks.back().get();
    mFreeLeft = chars;
  }
  char16_t* at = mFree;
  std::memcpy(at, key.utf16(), static_cast<size_t>(key.size()) * sizeof(char16_t));
  if (bytes > 0) {
    std::memcpy(at + key.size(), text.data(), bytes);
  }
  mFree += n;
  mFreeLeft -= n;
  return at;
}

void Dictionary::rehash(size_t slots) const {
  mSlots.assign(slots, 0);
  const size_t mask = slots - 1;
  for (size_t p = 0; p < mEntries.size(); ++p) {
    const Entry& e = mEntries[p];
    if (!e.key) {
      continue;
    }
    const uint32_t hash = hashOf(QStringView(e.key, e.size));
    size_t i = hash & mask;
    while (mSlots[i] != 0) {
      i = (i + 1) & mask;
    }
    mSlots[i] = (static_cast<Slot>(hash) << 32) | static_cast<Slot>(p + 1);
  }
}

void Dictionary::growFor(size_t entries) {
  if (entries * 2 > mSlots.size()) {
    rehash(slotCountFor(std::max(entries, mSlots.size())));
  }
}

void Dictionary::reserve(int count) {
  if (count <= 0) {
    return;
  }
  const size_t n = static_cast<size_t>(count);
  mEntries.reserve(std::max(n, mEntries.size()));
  growFor(n);
}

void Dictionary::setValue(QStringView key, QVariant value) {
  insert(key, hashOf(key), std::move(value));
}

// The slot of key when found, else the empty slot where a new entry for it
// goes, with the table grown for it first.
qsizetype Dictionary::place(QStringView key, uint32_t hash, bool* found) {
  qsizetype i = probe(key, hash, found);
  if (*found) {
    return i;
  }
  if (mEntries.size() >= UINT32_MAX - 1 || static_cast<size_t>(key.size()) >= UINT32_MAX) {
    throw OutOfBoundsException(QStringLiteral("Dictionary is full"));
  }
  if ((mLive + 1) * 2 > mSlots.size()) {
    growFor(mLive + 1);
    i = probe(key, hash, found);
  }
  return i;
}

void Dictionary::insert(QStringView key, uint32_t hash, QVariant&& value) {
  bool found = false;
  const qsizetype i = place(key, hash, &found);
  if (found) {
    assign(mEntries[static_cast<uint32_t>(mSlots[static_cast<size_t>(i)]) - 1], std::move(value));
    return;
  }
  const char16_t* stored = storeKey(key);
  const size_t position = mEntries.size();
  mEntries.push_back(Entry{stored, static_cast<uint32_t>(key.size()), kNoText,
                           static_cast<uint32_t>(mValues.size())});
  mValues.push_back(std::move(value));
  mSlots[static_cast<size_t>(i)] =
      (static_cast<Slot>(hash) << 32) | static_cast<Slot>(position + 1);
  ++mLive;
}

void Dictionary::insertText(QStringView key, uint32_t hash, QByteArrayView text) {
  if (static_cast<size_t>(text.size()) >= kNoText) {
    throw OutOfBoundsException(QStringLiteral("Dictionary value too long"));
  }
  bool found = false;
  const qsizetype i = place(key, hash, &found);
  if (found) {
    assign(mEntries[static_cast<uint32_t>(mSlots[static_cast<size_t>(i)]) - 1],
           text.isEmpty() ? QString() : QString::fromUtf8(text));
    return;
  }
  const char16_t* stored = storeKey(key, text);
  const size_t position = mEntries.size();
  mEntries.push_back(Entry{stored, static_cast<uint32_t>(key.size()),
                           static_cast<uint32_t>(text.size()), kNoValue});
  mSlots[static_cast<size_t>(i)] =
      (static_cast<Slot>(hash) << 32) | static_cast<Slot>(position + 1);
  ++mLive;
}

template <class Take>
void Dictionary::lookupMany(const QStringView* keys, int count, Take&& take) const {
  constexpr int kBatch = 64;
  uint32_t hashes[kBatch];
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    for (int k = 0; k < n; ++k) {
      hashes[k] = hashOf(keys[start + k]);
      prefetchSlot(hashes[k]);
    }
    if (!mSlots.empty()) {
      const size_t mask = mSlots.size() - 1;
      for (int k = 0; k < n; ++k) {
        const Slot s = mSlots[hashes[k] & mask];
        if (s != 0 && static_cast<uint32_t>(s >> 32) == hashes[k]) {
          __builtin_prefetch(&mEntries[static_cast<uint32_t>(s) - 1]);
        }
      }
      // The key texts the probes compare (and a value's text, which follows its key).
      for (int k = 0; k < n; ++k) {
        const Slot s = mSlots[hashes[k] & mask];
        if (s != 0 && static_cast<uint32_t>(s >> 32) == hashes[k]) {
          __builtin_prefetch(mEntries[static_cast<uint32_t>(s) - 1].key);
        }
      }
    }
    for (int k = 0; k < n; ++k) {
      bool found = false;
      const qsizetype i = probe(keys[start + k], hashes[k], &found);
      take(start + k,
           found ? &mEntries[static_cast<uint32_t>(mSlots[static_cast<size_t>(i)]) - 1] : nullptr);
    }
  }
}

void Dictionary::findMany(const QStringView* keys, int count, const QVariant** values) const {
  lookupMany(keys, count, [&](int k, Entry* e) { values[k] = e ? &valueOf(*e) : nullptr; });
}

void Dictionary::peekMany(const QStringView* keys, int count, Stored* out) const {
  lookupMany(keys, count, [&](int k, const Entry* e) {
    Stored& o = out[k];
    o = Stored{};
    if (!e) {
      return;
    }
    o.found = true;
    if (e->text != kNoText) {
      o.text = textOf(*e);
    } else {
      o.value = &mValues[e->value];
    }
  });
}

template <class Place>
void Dictionary::insertBatched(const QStringView* keys, int count, Place&& place) {
  constexpr int kBatch = 64;
  uint32_t hashes[kBatch];
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    growFor(mLive + static_cast<size_t>(n));  // no rehash between the prefetch and the use
    for (int k = 0; k < n; ++k) {
      hashes[k] = hashOf(keys[start + k]);
      prefetchSlot(hashes[k]);
    }
    for (int k = 0; k < n; ++k) {
      place(start + k, hashes[k]);
    }
  }
}

void Dictionary::setValues(const QStringView* keys, QVariant* values, int count) {
  insertBatched(keys, count,
                [&](int i, uint32_t hash) { insert(keys[i], hash, std::move(values[i])); });
}

void Dictionary::setTexts(const QStringView* keys, const QByteArrayView* texts, int count) {
  insertBatched(keys, count, [&](int i, uint32_t hash) { insertText(keys[i], hash, texts[i]); });
}

void Dictionary::Remove(QStringView key) {
  bool found = false;
  const qsizetype at = probe(key, hashOf(key), &found);
  if (!found) {
    throw KeyNotFoundException(QStringLiteral("Key not found: ") + key.toString());
  }
  removeAt(at);
}

int Dictionary::RemoveMany(const QStringView* keys, int count) {
  constexpr int kBatch = 64;
  uint32_t hashes[kBatch];
  int removed = 0;
  for (int start = 0; start < count && !mSlots.empty(); start += kBatch) {
    const int n = std::min(kBatch, count - start);
    for (int k = 0; k < n; ++k) {
      hashes[k] = hashOf(keys[start + k]);
      prefetchSlot(hashes[k]);
    }
    const size_t mask = mSlots.size() - 1;
    for (int k = 0; k < n; ++k) {
      const Slot s = mSlots[hashes[k] & mask];
      if (s != 0 && static_cast<uint32_t>(s >> 32) == hashes[k]) {
        __builtin_prefetch(&mEntries[static_cast<uint32_t>(s) - 1]);
      }
    }
    for (int k = 0; k < n; ++k) {
      bool found = false;
      const qsizetype at = probe(keys[start + k], hashes[k], &found);
      if (found) {
        removeAt(at);
        ++removed;
      }
    }
  }
  return removed;
}

void Dictionary::removeAt(qsizetype at) {
  Entry& entry = mEntries[static_cast<uint32_t>(mSlots[static_cast<size_t>(at)]) - 1];
  entry.key = nullptr;
  entry.size = 0;
  entry.text = kNoText;
  if (entry.value != kNoValue) {
    mValues[entry.value].clear();
  }
  --mLive;
  ++mDead;
  // Backward-shift deletion: pull every following slot of the run that may
  // live in the hole back into it, so that no probe ever stops early.
  const size_t mask = mSlots.size() - 1;
  size_t hole = static_cast<size_t>(at);
  for (size_t k = (hole + 1) & mask; mSlots[k] != 0; k = (k + 1) & mask) {
    const size_t home = static_cast<uint32_t>(mSlots[k] >> 32) & mask;
    if (((k - home) & mask) >= ((k - hole) & mask)) {
      mSlots[hole] = mSlots[k];
      hole = k;
    }
  }
  mSlots[hole] = 0;
  // Keep memory bounded when removals dominate and nothing asks for an index.
  if (mDead > 1024 && mDead * 2 > mEntries.size()) {
    compact();
  }
}

void Dictionary::RemoveAll() {
  mEntries.clear();
  mValues.clear();
  mSlots.clear();
  mBlocks.clear();
  mFree = nullptr;
  mFreeLeft = 0;
  mLive = 0;
  mDead = 0;
}

// Squeezes out dead entries and their key texts, then renumbers the table.
void Dictionary::compact() const {
  if (mDead == 0) {
    return;
  }
  Entries kept;
  kept.reserve(mLive);
  std::deque<QVariant> values;
  std::vector<Block> oldBlocks;
  oldBlocks.swap(mBlocks);
  mFree = nullptr;
  mFreeLeft = 0;
  for (Entry& e : mEntries) {
    if (e.key) {
      e.key =
          storeKey(QStringView(e.key, e.size), e.text != kNoText ? textOf(e) : QByteArrayView());
      if (e.value != kNoValue) {
        values.push_back(std::move(mValues[e.value]));
        e.value = static_cast<uint32_t>(values.size() - 1);
      }
      kept.push_back(e);
    }
  }
  mEntries.swap(kept);
  mValues.swap(values);
  mDead = 0;
  rehash(slotCountFor(mLive));
}

QStringList Dictionary::Keys() const {
  compact();
  QStringList keys;
  keys.reserve(static_cast<qsizetype>(mEntries.size()));
  for (const Entry& e : mEntries) {
    keys << QString(reinterpret_cast<const QChar*>(e.key), static_cast<qsizetype>(e.size));
  }
  return keys;
}

void Dictionary::checkIndex(int index) const {
  compact();
  if (index < 0 || static_cast<size_t>(index) >= mEntries.size()) {
    throw OutOfBoundsException(QStringLiteral("Dictionary index out of bounds"));
  }
}

QString Dictionary::Key(int index) const { return keyView(index).toString(); }

QStringView Dictionary::keyView(int index) const {
  checkIndex(index);
  const Entry& e = mEntries[static_cast<size_t>(index)];
  return QStringView(e.key, static_cast<qsizetype>(e.size));
}

}  // namespace fw
