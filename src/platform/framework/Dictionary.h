#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace fw {

namespace detail {
// Memory for an array of `bytes`; from a few megabytes on, aligned to and
// asked for 2 MiB pages, and on release kept for reuse by the next array of
// that size (see LargePageAllocator).
void* allocateLarge(size_t bytes);
void releaseLarge(void* p, size_t bytes);

// The allocator of the dictionary's two large arrays, the table and the
// entries. A playlist of tens of thousands of tracks makes them tens of
// megabytes, each lookup landing at random in them: in 4 KiB pages nearly
// every lookup then also misses the address-translation cache, and filling
// them takes a page fault per 4 KiB. In 2 MiB pages neither happens; and
// since the allocator unmaps arrays this large when they are freed, the
// last two released are kept (process-wide) for the next dictionary of the same size (an opened
// playlist replaces the one before it), so that it need not fault them in
// again.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { releaseLarge(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};
}  // namespace detail

// The framework's ordered dictionary: text keys compared case-sensitively,
// QVariant values, keys kept in insertion order (setting an existing key keeps
// its place). Built for the playlist dictionary (thousands of tracks times 33
// keys, read by key all the time):
//   - entries (small: key, sizes, value position) live in one vector in
//     insertion order, values in a deque beside it; an open-addressing table
//     of (hash, position) slots finds them in O(1), comparing the stored hash
//     before it touches a key;
//   - key texts are copied into large shared blocks, not one allocation each;
//   - a value may be given as UTF-8 text (setTexts): the bytes are kept next
//     to the key and become a QString value the first time it is read, so
//     that filling a large dictionary makes no string or variant per value;
//   - Remove only marks its entry dead (O(1)); dead entries are squeezed out
//     in one O(n) pass the next time an index is needed (Key(i), Keys()), so
//     removing every key of a large dictionary stays linear.
// Not thread-safe; GUI thread (and its cooperative threads) only.
class Dictionary {
 public:
  Dictionary();
  ~Dictionary();
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  Dictionary(Dictionary&& other) noexcept;
  Dictionary& operator=(Dictionary&& other) noexcept;

  int Count() const { return static_cast<int>(mLive); }
  // Makes no value of a key given as text (see setTexts).
  bool HasKey(QStringView key) const;
  bool HasKey(const QString& key) const { return HasKey(QStringView(key)); }

  // Raises KeyNotFoundException when the key is missing.
  QVariant Value(QStringView key) const;
  QVariant Value(const QString& key) const { return Value(QStringView(key)); }
  // Adds the key at the end, or replaces the value of an existing key in place.
  void setValue(QStringView key, QVariant value);
  void setValue(const QString& key, QVariant value) {
    setValue(QStringView(key), std::move(value));
  }
  QVariant Lookup(QStringView key, const QVariant& defaultValue) const;
  QVariant Lookup(const QString& key, const QVariant& defaultValue) const {
    return Lookup(QStringView(key), defaultValue);
  }
  // The stored value without a copy, or nullptr when the key is missing.
  // Valid until the dictionary next changes.
  const QVariant* find(QStringView key) const;
  // Batches for large dictionaries, where each key costs a cache miss in the
  // table: the table reads of the whole batch are started together so that
  // they overlap. findMany sets values[i] to find(keys[i]); setValues does
  // what setValue(keys[i], values[i]) would for i = 0 … count-1 in order,
  // moving the values.
  void findMany(const QStringView* keys, int count, const QVariant** values) const;
  // A stored value as it is kept, without making a value of it: the value, or while
  // none has been made from a key's text (setTexts), that UTF-8 text. Valid until the
  // dictionary next changes. For reading many values once (a search, rows of a list)
  // without each becoming a QVariant that stays.
  struct Stored {
    bool found = false;
    const QVariant* value = nullptr;  // or, when null, the value is text's QString
    QByteArrayView text;
    // The value as text: value->toString(), or the QString of text (null when empty).
    QString toString() const;
  };
  void peekMany(const QStringView* keys, int count, Stored* out) const;
  void setValues(const QStringView* keys, QVariant* values, int count);
  // The same with each value given as UTF-8 text: the value is then the
  // QString of that text (a null QString for empty text), made when first
  // read. The bytes are copied.
  void setTexts(const QStringView* keys, const QByteArrayView* texts, int count);
  // Raises KeyNotFoundException when the key is missing.
  void Remove(QStringView key);
  // Removes those of keys[0 … count-1] that are present, in batches whose
  // table reads overlap (as findMany's do); the number removed.
  int RemoveMany(const QStringView* keys, int count);
  void Remove(const QString& key) { Remove(QStringView(key)); }
  void RemoveAll();

  // Makes room for count entries in all, so that filling up to that size
  // grows nothing on the way.
  void reserve(int count);

  // Keys in order. Key(i) counts from 0 and raises OutOfBoundsException
  // outside 0 … Count()-1.
  QStringList Keys() const;
  QString Key(int index) const;
  // Key(index) without copying the text: valid until the dictionary next changes.
  QStringView keyView(int index) const;

 private:
  static constexpr uint32_t kNoText = UINT32_MAX;
  static constexpr uint32_t kNoValue = UINT32_MAX;
  // Entries are small and hold no value themselves, so that filling a large
  // dictionary with text writes little memory.
  struct Entry {
    const char16_t* key;  // in mBlocks; nullptr once removed
    uint32_t size;
    // Length of the value's UTF-8 text, kept in mBlocks right after the key,
    // while no value has been made from it; else kNoText.
    uint32_t text;
    uint32_t value;  // position of the value in mValues, or kNoValue
  };
  // Slot of the table: 0 for empty, else (hash << 32) | (entry position + 1).
  using Slot = uint64_t;

  static uint32_t hashOf(QStringView key);
  // The slot holding key, or the empty slot where it would go (-1 when the
  // table has no slots yet); *found tells which.
  qsizetype probe(QStringView key, uint32_t hash, bool* found) const;
  void insert(QStringView key, uint32_t hash, QVariant&& value);
  // Removes the entry of table slot `at`.
  void removeAt(qsizetype at);
  void insertText(QStringView key, uint32_t hash, QByteArrayView text);
  // Inserts keys[0..count) in batches: hashes and prefetches a batch's slots
  // first, then calls place(index, hash) for each key of the batch.
  template <class Place>
  void insertBatched(const QStringView* keys, int count, Place&& place);
  qsizetype place(QStringView key, uint32_t hash, bool* found);
  // Looks keys[0..count) up in batches whose table reads overlap, calling
  // take(index, entry) for each in order (entry null when missing).
  template <class Take>
  void lookupMany(const QStringView* keys, int count, Take&& take) const;
  // e.value, made from its text first when it has not been yet.
  QVariant& valueOf(Entry& e) const;
  void assign(Entry& e, QVariant&& value);
  static QByteArrayView textOf(const Entry& e) {
    return QByteArrayView(reinterpret_cast<const char*>(e.key + e.size),
                          static_cast<qsizetype>(e.text));
  }
  void prefetchSlot(uint32_t hash) const {
    if (!mSlots.empty()) {
      __builtin_prefetch(&mSlots[hash & (mSlots.size() - 1)]);
    }
  }
  // Copies the key, followed by text when it is not empty, into the blocks.
  const char16_t* storeKey(QStringView key, QByteArrayView text = {}) const;
  void rehash(size_t slots) const;
  void growFor(size_t entries);
  void compact() const;
  void checkIndex(int index) const;
  void copyFrom(const Dictionary& other);

  using Entries = std::vector<Entry, detail::LargePageAllocator<Entry>>;
  mutable Entries mEntries;
  // The values made so far; a deque, so that making one keeps the others in
  // place (find's pointers stay valid).
  mutable std::deque<QVariant> mValues;
  // A power of two in size, at most half full.
  mutable std::vector<Slot, detail::LargePageAllocator<Slot>> mSlots;
  struct BlockFree {
    size_t bytes = 0;
    void operator()(char16_t* p) const;
  };
  using Block = std::unique_ptr<char16_t[], BlockFree>;
  mutable std::vector<Block> mBlocks;
  mutable char16_t* mFree = nullptr;  // unused tail of the last block
  mutable size_t mFreeLeft = 0;
  size_t mLive = 0;
  mutable size_t mDead = 0;
};

}  // namespace fw
