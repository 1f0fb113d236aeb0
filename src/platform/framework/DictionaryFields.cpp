// The fields' storage: values kept as their UTF-8 text until read, stored and read one
// key at a time, by stem in batches, and by index.
#include "platform/framework/Dictionary.h"

#include <algorithm>

#include "platform/framework/DictionaryParts.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/OutOfBoundsException.h"

namespace fw {

using namespace dictionary_parts;

// ---- values

uint32_t Dictionary::storeText(QByteArrayView text) {
  uint32_t at = 0;
  writeText(mBlocks.room(textBytes(text), 1, &at), text);
  ++mTexts;
  return at;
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
    numbers[f] = findSuffix(sfx.sliced(1));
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
        const Place p = placeOf(key);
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
  for (int f = 0; f < fields; ++f) {
    mFields.push_back(numberOf(dic, suffixes[f]));
  }
  for (int r = 0; r < requiredCount; ++r) {
    const uint32_t n = numberOf(dic, required[r]);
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

Dictionary::KeyWalk::KeyWalk(const Dictionary& dic, int from, const QStringView* suffixes,
                             int fields, int to)
    : mDic(dic), mIndexed(true) {
  for (int f = 0; f < fields; ++f) {
    mFields.push_back(numberOf(dic, suffixes[f]));
  }
  dic.compact();
  const std::vector<uint32_t>& plain = dic.mPlainKeys;
  mNext = static_cast<size_t>(
      std::lower_bound(plain.begin(), plain.end(), static_cast<uint32_t>(std::max(from, 0))) -
      plain.begin());
  mEnd = static_cast<size_t>(std::lower_bound(plain.begin() + static_cast<ptrdiff_t>(mNext),
                                              plain.end(), static_cast<uint32_t>(std::max(to, 0))) -
                             plain.begin());
}

uint32_t Dictionary::KeyWalk::numberOf(const Dictionary& dic, QStringView suffix) {
  // A stem's own key, or a key of it split at its last full stop; any other suffix
  // names no key of the stem's.
  if (suffix.isEmpty()) {
    return kNoSuffix;
  }
  return suffix.front() == u'.' && !suffix.sliced(1).contains(u'.') ? dic.suffixOf(suffix.sliced(1))
                                                                    : kNone;
}

int Dictionary::KeyWalk::next(KeyWithoutFullStop* out, int max, Stored* values, bool* complete) {
  const Dictionary& d = mDic;
  constexpr int kChunk = 64;
  const size_t fields = mFields.size();
  mFound.resize(kChunk * fields);
  uint32_t* const found = mFound.data();
  int written = 0;
  const size_t end = std::min(mEnd, d.mPlainKeys.size());
  while (written < max && mNext < end) {
    // The next live entries (one removed is marked: it has no group).
    uint32_t entries[kChunk];
    int n = 0;
    const int want = std::min(kChunk, max - written);
    // The stems' entries lie hundreds of bytes apart, across the whole dictionary: those of
    // the chunk after this one are fetched now, so that it finds them there (and a long
    // playlist, whose entries are nowhere in the caches, is walked as fast as a short one).
    for (size_t i = mNext + kChunk, ahead = std::min(end, mNext + 2 * kChunk); i < ahead; ++i) {
      __builtin_prefetch(&d.mEntries[d.mPlainKeys[i]]);
    }
    while (n < want && mNext < end) {
      const uint32_t at = d.mPlainKeys[mNext++];
      if (d.mEntries[at].group != kNone) {
        entries[n++] = at;
      }
    }
    KeyWithoutFullStop* o = out + written;
    d.plainKeysAt(entries, n, o);
    // As peekFieldsAt: the fields' entries and texts fetched for the whole chunk first.
    for (int k = 0; k < n; ++k) {
      if (!mIndexed) {
        o[k].index = -1;
      }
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
