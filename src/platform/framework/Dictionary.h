#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fw {

namespace detail {
// Memory for an array of `bytes`; from 128 KiB on, rounded up to a size class (powers
// of two, from 2 MiB whole 2 MiB pages, aligned to them) and on release kept for reuse
// by the next array of that class until the program is idle (see LargePageAllocator);
// from a few megabytes on, faulted in ahead of its filling on other threads.
void* allocateLarge(size_t bytes);
void releaseLarge(void* p, size_t bytes);
// The bytes kept for reuse now (the idle release of free memory frees them), for tests.
size_t keptArrayBytes();

// How far a large array's pages have been handed to be faulted in ahead of its filling:
// bytes from base, where the array stood then.
struct PrefaultMark {
  const char* base = nullptr;
  size_t bytes = 0;
};

// The allocator of the dictionary's large arrays: its entries, members, groups and
// their table, and the note of entries removed. A playlist of tens of thousands of
// tracks makes them tens of megabytes, filled as the playlist is read: their pages are
// faulted in ahead of the filling on other threads; and since the heap gives memory
// this large back when it is freed, the last two dozen released are kept (process-wide) for
// the next dictionary's arrays of the same size class (an opened playlist replaces the
// one before it, a cut's record the one before it) until the program is idle, so that
// it need not fault them in again. They stay in 4 KiB pages: 2 MiB pages spare lookups
// some address-translation misses but are cleared whole when first touched, which made
// a large playlist's start much slower.
template <class T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <class U>
  LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { releaseLarge(p, n * sizeof(T)); }
  // An item made without a value (a resize) is left as its type's default leaves it, not
  // zeroed: the arrays grow by whole tracks whose items are written right after, and
  // zeroing them first writes every fresh cache line twice.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const LargePageAllocator<U>&) const {
    return true;
  }
};
}  // namespace detail

// The framework's ordered dictionary: text keys compared case-sensitively,
// QVariant values, keys kept in insertion order (setting an existing key keeps
// its place). Built for the playlist dictionary (tens of thousands of tracks,
// each an identifier and some thirty keys "identifier.field", read by key all
// the time), so a key is kept in two parts, split at its last full stop:
//   - its stem (all of a key without a full stop) is kept once per dictionary,
//     as a group: an open-addressing table of (hash, group) slots finds it;
//   - its suffix (the text after the last full stop; a key without one has
//     none) is kept once per dictionary too and named by a small number;
//   - a group finds its entries by that number: for the first 63 suffixes
//     through a bit mask and one array in number order, so that a track's
//     fields cost four bytes each there; rarer suffixes through a side table;
//   - entries (group, suffix number, value position; twelve bytes) live in one
//     vector in insertion order; values in a deque beside it;
//   - a value may be given as UTF-8 text (setTexts), and a text value is kept
//     so too: the bytes are kept in large shared blocks (with the stems) and
//     become a QString value the first time it is read, so that filling a
//     large dictionary makes no string or variant per value (an empty text
//     that is not null is marked as such and needs no bytes; a text with a
//     lone surrogate half stays a QVariant value, as it would not read back
//     the same);
//   - Remove only marks its entry dead (O(1): a track's keys share their
//     group, found once for all of them); dead entries are squeezed out in one
//     O(n) pass the next time an index is needed (Key(i), Keys()), so removing
//     every key of a large dictionary stays linear. removeFields does not even
//     mark them: it takes them from their groups and notes them, and that pass
//     marks them first (their entries are not read while many are removed).
// Not thread-safe: one thread at a time (GUI; or one that fills it, then hands it over),
// but for peekFields without places, which several threads may run at once while the
// owning thread waits for them.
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

  // Raises KeyNotFoundException when the key is missing. Value and Lookup make a
  // value of a key given as text for the caller alone: the dictionary goes on keeping
  // the text (find keeps the value it makes).
  QVariant Value(QStringView key) const;
  QVariant Value(const QString& key) const { return Value(QStringView(key)); }
  // Adds the key at the end, or replaces the value of an existing key in place. A
  // text value is kept as its UTF-8 bytes until read (see setTexts), as far as
  // it reads back the same.
  void setValue(QStringView key, QVariant value);
  void setValue(const QString& key, QVariant value) {
    setValue(QStringView(key), std::move(value));
  }
  QVariant Lookup(QStringView key, const QVariant& defaultValue) const;
  QVariant Lookup(const QString& key, const QVariant& defaultValue) const {
    return Lookup(QStringView(key), defaultValue);
  }
  // The stored value without a copy, or nullptr when the key is missing.
  // Valid until the dictionary next changes. A value kept as text is made then and
  // kept from then on: a read of many values goes through Value, Lookup or the
  // batches that read values as they are kept (peekMany).
  const QVariant* find(QStringView key) const;
  // Batches: findMany sets values[i] to find(keys[i]); setValues does what
  // setValue(keys[i], values[i]) would for i = 0 … count-1 in order, moving the
  // values. Keys of one stem in a row (a track's) find their stem once.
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
  // The value of Key(index) as it is kept, without a lookup.
  Stored peekAt(int index) const;
  void setValues(const QStringView* keys, QVariant* values, int count);
  // The same with each value given as UTF-8 text: the value is then the
  // QString of that text (a null QString for empty text), made when first
  // read. The bytes are copied.
  void setTexts(const QStringView* keys, const QByteArrayView* texts, int count);
  // The same with each value as another dictionary keeps it (peekMany, peekAt): a text
  // is copied as text, without a value made of it, a value as the value.
  void setStored(const QStringView* keys, const Stored* values, int count);
  // Batches over keys that share their stems, as a track's fields share its identifier:
  // the key of stems[s] and suffixes[f] is stems[s] + suffixes[f] (a suffix "" is the stem
  // itself; a track's fields are "." and the field's name), and item s * fields + f of
  // `out` or `values` is that key's. A stem costs one lookup; each of its keys then none.
  // peekFields reads as peekMany, setStoredFields sets as setStored does, key by key in
  // that order (a new key's text equal to the same field's of the stem before is kept once
  // for both), and removeFields removes those present, the number removed.
  //
  // Stems peeked at and then removed are found once: peekFields given `places` appends
  // where each stem was found, and removeFields given them (for the same stems, in the
  // same order) finds none again, provided no stem has come or gone in between (else it
  // finds them as usual). peekFields given a `stride` puts a stem's items that far apart
  // (item s * stride + f), leaving room between stems for items of the caller's own.
  // peekFields without `places` only reads (no cache of lookups is kept): it may run on
  // several threads at once, provided nothing else reads or changes the dictionary
  // meanwhile (the thread that owns it waits for them).
  struct StemPlaces {
    std::vector<uint32_t> groups;
    uint64_t stamp = 0;
  };
  void peekFields(const QStringView* stems, int count, const QStringView* suffixes, int fields,
                  Stored* out, StemPlaces* places = nullptr, int stride = 0) const;
  void setStoredFields(const QStringView* stems, int count, const QStringView* suffixes, int fields,
                       const Stored* values);
  int removeFields(const QStringView* stems, int count, const QStringView* suffixes, int fields,
                   const StemPlaces* places = nullptr);
  // Raises KeyNotFoundException when the key is missing.
  void Remove(QStringView key);
  // Removes those of keys[0 … count-1] that are present; the number removed.
  int RemoveMany(const QStringView* keys, int count);
  void Remove(const QString& key) { Remove(QStringView(key)); }
  void RemoveAll();

  // Moves keys, their values unchanged: `stems` (keys without a full stop, in their new
  // order) take the places those keys hold, each with every key of its stem (the keys
  // "stem.x" split at their last full stop) right after it in the order they had; each
  // stem's keys are taken out of where they were. A stem that is no key of the dictionary,
  // or one given again, is ignored; every other key keeps its place. O(Count()) without
  // hashing a key again (the stems are looked up once each). True when the order
  // changed.
  bool moveStems(const QStringView* stems, int count);
  // moveStems in steps, for a long list of stems taken between events: findStems looks up
  // stems[0 … count-1] after those it found before, prepareStemMove has up to `bytes` more
  // of the memory the move writes mapped (true once all of it is), and moveFoundStems
  // moves the stems found as moveStems would have. placeFoundStems, between the last
  // look-up and the move, writes up to `entries` more of the entries into their new order
  // aside, and once all are, points up to that many more of the keys at their entries' new
  // places aside, the dictionary as it was (true once all is done), so that the move only
  // takes the new layout. What was found and placed stands while the dictionary's stamp is
  // the same: a look-up on another stamp starts over, and a placing or a move on another
  // stamp does nothing (false).
  class StemMove;
  void findStems(StemMove& move, const QStringView* stems, int count) const;
  bool prepareStemMove(StemMove& move, size_t bytes) const;
  bool placeFoundStems(StemMove& move, size_t entries) const;
  bool moveFoundStems(StemMove& move);

  // Makes room for count entries in all, and for that many stems among them (a playlist's
  // tracks), so that filling up to that size grows nothing on the way; and with
  // textBytes, for texts of about that size (stems in UTF-16, values in UTF-8, each value
  // with a byte or two of length) in one piece of memory rather than in blocks that grow
  // one after the other.
  void reserve(int count, int stems = 0, size_t textBytes = 0);

  // Keys in order. Key(i) counts from 0 and raises OutOfBoundsException
  // outside 0 … Count()-1.
  QStringList Keys() const;
  QString Key(int index) const;
  // Key(index) without copying the text: valid until the dictionary next changes. A
  // key holding a full stop is put together when asked for, in one of a few
  // buffers taken by turns: its view also ends once kKeyViews more such keys
  // have been asked for.
  QStringView keyView(int index) const;
  static constexpr int kKeyViews = 16;
  // Whether Key(index) holds a full stop (as the playlist's field keys "id.field" do),
  // answered from the entry without reading the key: for scans that pick out the keys
  // without one, which then read only those.
  bool keyHasFullStop(int index) const {
    if (mDead == 0 && index >= 0 && static_cast<size_t>(index) < mEntries.size()) {
      return (mEntries[static_cast<size_t>(index)].suffix & kSuffixBits) != kNoSuffix;
    }
    return keyHasFullStopChecked(index);
  }

  // A number that changes whenever the dictionary may have changed (a value set, a key
  // added or removed, a copy or move made) and that no other dictionary has had: what
  // was read from it stands while its stamp is the same.
  uint64_t stamp() const { return mStamp; }

  // The keys without a full stop (a playlist's track identifiers and its own few keys),
  // kept apart so that a scan over tracks steps from one to the next without reading
  // their fields' keys: how many there are, and those at index `from` on and below
  // `to`, at most `max` of them, in key order, into `out` (the number written): each
  // one's index, key (keyView) and value as it is kept (peekAt), valid until the
  // dictionary next changes.
  struct KeyWithoutFullStop {
    int index = -1;
    QStringView key;
    Stored value;
  };
  int countWithoutFullStop() const;
  // How many there are at most, without squeezing out the entries of removed keys first:
  // keys removed since may still count.
  int countWithoutFullStopAtMost() const { return static_cast<int>(mPlainKeys.size()); }
  int keysWithoutFullStop(int from, int to, KeyWithoutFullStop* out, int max) const;
  // The same for the keys at indexes[0 … count): an index out of range, or of a key
  // with a full stop, gives index -1 (and nothing found).
  void keysWithoutFullStopAt(const int* indexes, int count, KeyWithoutFullStop* out) const;
  // The fields of the stems of keys without a full stop, reached from their entries
  // without a lookup: for the key at indexes[s] (s < count) and suffixes[f], item
  // s * fields + f of `out` is what peekFields gives for the stem Key(indexes[s]) and
  // that suffix. An index of a key with a full stop gives found = false for all; one
  // out of range raises OutOfBoundsException.
  void peekFieldsAt(const int* indexes, int count, const QStringView* suffixes, int fields,
                    Stored* out) const;
  // The keys without a full stop in key order, for a scan that needs no index (the whole
  // track list filled again): keysWithoutFullStop squeezes out the entries of removed keys
  // first, a pass that moves every entry after the first one removed (after a cut from the
  // top of a long playlist, nearly all of them); a walk steps over them and leaves that
  // pass to whatever next needs an index. A walk is made for the dictionary as it stands
  // and holds while it does not change: each call of next writes the following keys, at
  // most `max`, into `out` with index -1 (no index is given), and returns how many (0 at
  // the end); with each key k its `fields` (the walk's suffixes) as peekFields gives them,
  // item k * fields + f of `values`, and in complete[k] whether the stem has a key for
  // every one of the walk's `required` suffixes (none: true). A suffix is "" (the stem's own
  // key) or a full stop and a name without one; any other names no key of the stem's.
  // `values` may be null for a walk without fields, `complete` when it is not asked for.
  // A walk made with an index `from` is for a scan that needs the indexes (a search): it
  // squeezes out the entries of removed keys first, as keysWithoutFullStop does, starts at
  // the first key without a full stop at index `from` or after, and gives each key its
  // index (keysWithoutFullStop and peekFieldsAt in one, each suffix looked up once), and
  // ends before index `to`. Walks of one unchanging dictionary over parts of it may run
  // on other threads at once, each part's on one thread, once made (on the dictionary's
  // own thread, which waits for them meanwhile): their next reads and changes nothing of it.
  class KeyWalk {
   public:
    KeyWalk(const Dictionary& dic, const QStringView* suffixes, int fields,
            const QStringView* required, int requiredCount);
    KeyWalk(const Dictionary& dic, int from, const QStringView* suffixes, int fields,
            int to = INT_MAX);
    int next(KeyWithoutFullStop* out, int max, Stored* values, bool* complete);
    // How many keys without a full stop there are at most: keys removed since the entries
    // were last squeezed may still count (countWithoutFullStop is exact).
    int atMost() const { return mDic.countWithoutFullStopAtMost(); }

   private:
    static uint32_t numberOf(const Dictionary& dic, QStringView suffix);
    const Dictionary& mDic;
    bool mIndexed = false;                // the entries squeezed: a position is an index
    size_t mNext = 0;                     // in mPlainKeys
    size_t mEnd = SIZE_MAX;               // in mPlainKeys: where the walk ends
    std::vector<uint32_t> mFields;        // suffix numbers (kNone: no key has it)
    uint64_t mRequiredMask = 0;           // required suffixes below 64
    std::vector<uint32_t> mRequiredMore;  // from 64 on
    bool mNoneComplete = false;           // a required suffix no key has
    std::vector<uint32_t> mFound;         // a chunk's field entries, kept from call to call
  };

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // Entry::suffix: the suffix number in the low bits; kMade while `at` is a position in
  // mValues rather than the position of the value's text.
  static constexpr uint32_t kMade = 1u << 31;
  static constexpr uint32_t kSuffixBits = kMade - 1;
  static constexpr uint32_t kNoSuffix = 0;  // a key without a full stop
  // Entry::at of a text entry whose value is an empty text that is not null (read back
  // as "", not as a null QString): it needs neither bytes in the blocks nor a value of
  // its own. No text is kept there (the blocks stop short of it).
  static constexpr uint32_t kEmptyText = 0xFF000000u;
  // Small enough to be kept by every entry: no key text, no value.
  struct Entry {
    uint32_t group;   // kNone once removed
    uint32_t suffix;  // number of the suffix (kNoSuffix: none), | kMade
    uint32_t at;      // the value's text in the blocks, or (kMade) the value in mValues
  };

 public:
  class StemMove {
   public:
    StemMove() = default;
    StemMove(StemMove&&) noexcept = default;
    StemMove& operator=(StemMove&&) noexcept = default;
    // Stems found so far, and the stamp they stand for (0 before any).
    size_t found() const { return mMoving.size(); }
    uint64_t stamp() const { return mStamp; }

   private:
    friend class Dictionary;
    uint64_t mStamp = 0;
    std::vector<uint32_t> mMoving;  // the groups that move, in their new order
    std::vector<char> mMoves;       // by group: whether it moves
    std::vector<Entry, detail::LargePageAllocator<Entry>> mFresh;  // where they go
    size_t mMapped = 0;  // bytes of mFresh, then of mTo and mMembers, mapped
    // The placing so far: each entry's new position by its position now, the new
    // positions of the keys without a full stop, and where in the entries and in
    // mMoving it goes on.
    std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> mTo;
    std::vector<uint32_t> mPlain;
    // Then the dictionary's members with each pointed at its entry's new place, and the
    // groups done so far.
    std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> mMembers;
    size_t mPointed = 0;
    std::unordered_map<uint32_t, std::vector<uint32_t>> mMore;  // suffixes from 64 on
    size_t mFrom = 0;
    size_t mNext = 0;
    bool mPlacing = false;
    bool mMoved = false;
  };

 private:
  // A stem and where its entries are.
  struct Group {
    uint64_t mask = 0;  // which of suffixes 0 … 63 it has
    uint32_t stem = 0;  // its UTF-16 text in the blocks
    uint32_t size = 0;  // in characters; kNone for a group no longer used
    uint32_t hash = 0;
    uint32_t members = 0;   // in mMembers: the entries of mask's suffixes, in suffix order
    uint32_t capacity = 0;  // room there
    uint32_t more = 0;      // how many of its entries have a suffix from 64 on (in mMore)
  };
  // Slot of a table: 0 for empty, else (hash << 32) | (position + 1).
  using Slot = uint64_t;
  // Where a key is, or would go.
  struct Place {
    uint32_t group = kNone;   // its stem's group, kNone when there is none
    uint32_t suffix = kNone;  // its suffix's number, kNone when there is none yet
    uint32_t entry = kNone;   // kNone when missing
    uint32_t hash = 0;        // of the stem, when it was looked for in the table
    bool hashed = false;
  };

  bool keyHasFullStopChecked(int index) const;
  // keysWithoutFullStopAt over positions in mEntries known to be in range.
  void plainKeysAt(const uint32_t* entries, int count, KeyWithoutFullStop* out) const;
  static uint32_t hashOf(QStringView key);
  // Finds key's stem and suffix; with `make`, makes what is missing of them.
  Place locate(QStringView key, bool make);
  Place locate(QStringView key) const;
  // locate without the caches of lookups (mLastGroup, mLastSuffix): only reads.
  Place placeOf(QStringView key) const;
  // The number of a suffix, kNone when there is none; only reads.
  uint32_t findSuffix(QStringView suffix) const;
  uint32_t groupOf(QStringView stem, uint32_t hash) const;
  // The groups of stems[0 … n), n at most kStemBatch, found together: the memory reads of
  // one stem overlap those of the others, and with `ahead`, what is read of each group next
  // (its members, entries and texts) is fetched ahead. Without it only the groups are
  // read: a caller that goes on to other groups first (a reorder) would have the lines
  // fetched for nothing, a dozen of them a stem.
  static constexpr int kStemBatch = 16;
  void groupsOf(const QStringView* stems, int n, uint32_t* groups, bool ahead = true) const;
  uint32_t makeGroup(QStringView stem, uint32_t hash);
  void dropGroup(uint32_t group);
  uint32_t suffixOf(QStringView suffix) const;
  void followSuffix(uint32_t suffix) const;
  uint32_t makeSuffix(QStringView suffix);
  uint32_t memberOf(const Group& g, uint32_t suffix) const;
  void addMember(uint32_t group, uint32_t suffix, uint32_t entry);
  void dropMember(uint32_t group, uint32_t suffix);
  // Takes the members of mask `drop` (suffixes below 64 it has) out of the group's list.
  void dropMembers(uint32_t group, uint64_t drop);
  void newEntry(const Place& p, uint32_t at, bool made);
  // The suffix numbers of a batch's suffixes (kNone: none yet); false when one of them
  // holds a full stop beyond its first character, so that its keys split elsewhere.
  bool suffixesOf(const QStringView* suffixes, int fields, uint32_t* numbers, bool make);
  bool suffixesOf(const QStringView* suffixes, int fields, uint32_t* numbers) const;
  void setStored(const Place& p, const Stored& value);
  void insert(QStringView key, QVariant&& value);
  void insertText(QStringView key, QByteArrayView text);
  // Sets a found or new entry's value to a text already stored at `at`.
  void putText(const Place& p, uint32_t at);
  // A text value kept as its UTF-8 bytes (see setValue); kNone when it cannot be.
  uint32_t storeString(const QString& text);
  void removeEntry(uint32_t entry);
  // Marks the entry removed and lets go of its value; its group is left to the caller.
  void dropEntry(uint32_t entry);
  // dropEntry's marking, for an entry already counted as removed (mUnmarked).
  void markDead(uint32_t entry) const;
  // e's value, made from its text first when it has not been yet (an empty text's is
  // shared by all).
  const QVariant& valueOf(Entry& e) const;
  // e's value, made from its text for the caller when it has not been (nothing kept).
  QVariant copyOf(const Entry& e) const;
  Stored storedOf(const Entry& e) const;
  QByteArrayView textAt(uint32_t at) const;
  static size_t textBytes(QByteArrayView text);  // as kept: its length first
  // Writes text as kept at `to`; the bytes written (textBytes).
  static size_t writeText(char* to, QByteArrayView text);
  uint32_t storeText(QByteArrayView text);
  uint32_t storeStem(QStringView stem);
  const char* bytesAt(uint32_t at) const {
    return mBlocks.list[at >> kOffsetBits].data + (at & kOffsetMask);
  }
  QStringView stemOf(const Group& g) const {
    if (g.size == 0) {
      return QStringView(u"", 0);
    }
    return QStringView(reinterpret_cast<const char16_t*>(bytesAt(g.stem)),
                       static_cast<qsizetype>(g.size));
  }
  QString keyOf(const Entry& e) const;
  void rehashGroups(size_t slots);
  void rehashSuffixes(size_t slots);
  void compact() const;
  // compact()'s first step alone: the entries removed but not yet marked dead are marked.
  void markRemoved() const;
  // Rewrites the blocks, and with `all` the values and members too, with only what is
  // still used, when most is not.
  void squeeze(bool all);
  void checkIndex(int index) const;
  void copyFrom(const Dictionary& other);

  // Blocks of stems and texts: a position is (block << kOffsetBits) | offset.
  static constexpr uint32_t kOffsetBits = 24;
  static constexpr uint32_t kOffsetMask = (1u << kOffsetBits) - 1;
  struct Block {
    char* data = nullptr;
    size_t size = 0;  // bytes
    size_t used = 0;
    size_t prefaulted = 0;  // bytes from the start handed to detail::prefault
    void ahead();
  };
  struct Blocks {
    std::vector<Block> list;
    // Room for `bytes` at an `align`ed offset; its position in *at.
    char* room(size_t bytes, size_t align, uint32_t* at);
    // Starts a block with room for `bytes` unless the last one has it.
    void reserve(size_t bytes);
    Blocks() = default;
    Blocks(const Blocks&) = delete;
    Blocks& operator=(const Blocks&) = delete;
    Blocks(Blocks&& other) noexcept;
    Blocks& operator=(Blocks&& other) noexcept;
    ~Blocks();
    void clear();
  };

  using Entries = std::vector<Entry, detail::LargePageAllocator<Entry>>;
  mutable Entries mEntries;
  // Where in mEntries the keys without a full stop are, in order (with dead entries
  // among them until the next compact).
  mutable std::vector<uint32_t> mPlainKeys;
  // The values made so far; a deque, so that making one keeps the others in
  // place (find's pointers stay valid).
  mutable std::deque<QVariant> mValues;
  std::vector<Group, detail::LargePageAllocator<Group>> mGroups;
  std::vector<uint32_t> mFreeGroups;
  mutable std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> mMembers;
  // Entries, members and groups fill from their start: their pages are faulted in ahead
  // (on other threads) from reserve and each batch by stem on.
  void faultAhead();
  detail::PrefaultMark mEntriesAhead;
  detail::PrefaultMark mMembersAhead;
  detail::PrefaultMark mGroupsAhead;
  // Entries of suffixes from 64 on: (group << 32 | suffix) -> entry.
  mutable std::unordered_map<uint64_t, uint32_t> mMore;
  // A power of two in size, at most half full.
  std::vector<Slot, detail::LargePageAllocator<Slot>> mGroupSlots;
  std::vector<QString> mSuffixes;  // by number; [0] unused
  std::vector<Slot> mSuffixSlots;
  // Keys come in runs of the same suffixes (a track's fields): each suffix's number
  // remembers the one that followed it last, tried first for the next key.
  mutable std::vector<uint32_t> mNextSuffix;
  mutable uint32_t mLastSuffix = kNone;
  Blocks mBlocks;
  mutable uint32_t mLastGroup = kNone;  // the group found last (a track's keys come together)
  // What StemPlaces were taken under: unique among all dictionaries, given when first
  // asked for (0 until then) and given up whenever a group is made or dropped.
  mutable uint64_t mGroupStamp = 0;
  void groupsChanged() { mGroupStamp = 0; }
  uint64_t groupStamp() const;
  // StemPlaces::groups of a stem whose keys split elsewhere (it holds a full stop).
  static constexpr uint32_t kSplitStem = kNone - 1;
  size_t mLive = 0;
  mutable size_t mDead = 0;
  size_t mTexts = 0;               // stems and texts stored in the blocks
  mutable size_t mDeadTexts = 0;   // of them, no longer used
  mutable size_t mDeadValues = 0;  // of mValues, cleared
  // Entries no group holds any more, to be marked dead by the next compact().
  mutable std::vector<uint32_t, detail::LargePageAllocator<uint32_t>> mUnmarked;
  // The same for the members of groups dropped whole (a track removed with all its
  // fields), noted as where they were in mMembers: nothing writes there again before
  // compact() reads them (members only grow at the end, and squeeze compacts first).
  struct MemberRun {
    uint32_t at;
    uint32_t count;
  };
  mutable std::vector<MemberRun> mUnmarkedRuns;
  size_t mDeadMembers = 0;  // of mMembers, no longer used
  static uint64_t nextStamp();
  void changed() { mStamp = nextStamp(); }
  uint64_t mStamp = nextStamp();
  mutable std::array<std::vector<char16_t>, kKeyViews> mKeyViews;
  mutable int mNextKeyView = 0;
};

}  // namespace fw
