#include "platform/framework/SortKeys.h"

#include "platform/framework/Memory.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

void SortKeys::releaseBytes() {
  mBytes.reset();
  mUsed = mRoom = mMapped = 0;
  std::vector<uint32_t>().swap(mEnds);
}

std::vector<uint32_t> SortKeys::order(bool ascending) {
  const size_t n = mEnds.size();
  if (n < 2) {
    releaseBytes();
    return std::vector<uint32_t>(n, 0);
  }
  const uint8_t* const bytes = mBytes.get();
  const auto startOf = [&](size_t i) -> size_t { return i == 0 ? 0 : mEnds[i - 1]; };
  // The bytes every key begins with (never a key's final zero).
  size_t common = mEnds[0] - 1;
  for (size_t i = 1; i < n && common > 0; ++i) {
    const uint8_t* const key = bytes + startOf(i);
    const size_t length = std::min<size_t>(common, mEnds[i] - startOf(i));
    common = static_cast<size_t>(std::mismatch(bytes, bytes + length, key).first - bytes);
  }
  const std::unique_ptr<Record[]> records(new Record[n]);
  mapForWriting(records.get(), n * sizeof(Record));
  for (size_t i = 0; i < n; ++i) {
    const size_t from = startOf(i) + common;
    const size_t end = mEnds[i];
    uint64_t head = 0;
    for (size_t b = from; b < from + 8; ++b) head = head << 8 | (b < end ? bytes[b] : 0);
    records[i] = Record{head, static_cast<uint32_t>(startOf(i)), static_cast<uint32_t>(i)};
  }
  const char* const chars = reinterpret_cast<const char*>(bytes);
  if (ascending) {
    std::sort(records.get(), records.get() + n, RecordOrder<true>{chars, common + 8});
  } else {
    std::sort(records.get(), records.get() + n, RecordOrder<false>{chars, common + 8});
  }
  releaseBytes();
  std::vector<uint32_t> order;
  order.reserve(n);
  mapForWriting(order.data(), n * sizeof(uint32_t));
  for (size_t i = 0; i < n; ++i) order.push_back(records[i].index);
  return order;
}

}  // namespace fw
