#include "library/playlistDocument.h"

#include "library/listedTracks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include "app/general.h"
#include "app/trackFields.h"
#include "library/frmProgress.h"
#include "library/playlistKeys.h"
#include "library/trackStore.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/TextConversion.h"
#include "platform/framework/XmlDocument.h"
#include "platform/framework/XmlReader.h"

namespace playlistDocument {

namespace {

using fw::XmlException;

KeyMaker& keyMaker() {
  static KeyMaker maker = general::getRandomKey;
  return maker;
}

// True when the writer writes v back unchanged: no unit it drops. What the
// reader accepts as a key must survive the next save as the same key.
bool writable(const QString& v) {
  const qsizetype n = v.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t u = v.at(i).unicode();
    if (u >= 0xD800 && u < 0xE000) {
      if (u >= 0xDC00 || i + 1 >= n || v.at(i + 1).unicode() < 0xDC00 ||
          v.at(i + 1).unicode() >= 0xE000) {
        return false;
      }
      ++i;
    } else if (!fw::IsXmlCharacter(u)) {
      return false;
    }
  }
  return true;
}

// True when s is printable ASCII only: the writer writes it back unchanged (what
// writable() says of its text, told from its bytes).
bool printableAscii(QByteArrayView s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return false;
    }
  }
  return true;
}

// The text of the values that the track list shows: the same values very
// often repeat from one track to the next ("MP3", "50%", an artist), so each
// attribute remembers its last text and hands out a shared copy.
class LastText {
 public:
  // Valid until the slot is asked again: no copy (and no count of its users) is made
  // for each field of each track.
  const QString& get(int slot, QByteArrayView text) {
    Memo& m = mLast[slot];
    const char* raw = text.data();
    const size_t n = static_cast<size_t>(text.size());
    if (!(m.valid && m.raw.size() == n && (n == 0 || std::memcmp(m.raw.data(), raw, n) == 0))) {
      m.raw.assign(raw, n);
      m.value = n == 0 ? QString() : QString::fromUtf8(raw, static_cast<qsizetype>(n));
      m.valid = true;
    }
    return m.value;
  }

 private:
  struct Memo {
    std::string raw;
    QString value;
    bool valid = false;
  };
  Memo mLast[trackFields::kCount];
};

// The bands of a bass or treble text through convert, remembered for the last raw text.
// A text of five bands in ASCII (four commas), as every saved playlist holds them, is
// its own conversion: it is taken as it stands, without a string made of it.
class Converted {
 public:
  explicit Converted(QString (*convert)(const QString&)) : mConvert(convert) {}
  // Whether text is its own conversion.
  static bool asItStands(QByteArrayView text) {
    int commas = 0;
    for (const char c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) {
        return false;
      }
      commas += c == ',' ? 1 : 0;
    }
    return commas == 4;
  }
  // As UTF-8: text itself when it is its own conversion (asItStands), else the bytes
  // of utf8(). text() is then the same as a string.
  QByteArrayView get(QByteArrayView text) {
    if (asItStands(text)) {
      mStands = text;
      mStandsMade = false;
      return text;
    }
    mStands = QByteArrayView();
    const char* raw = text.data();
    const size_t n = static_cast<size_t>(text.size());
    if (!(mValid && mRaw.size() == n && (n == 0 || std::memcmp(mRaw.data(), raw, n) == 0))) {
      mRaw.assign(raw, n);
      mText = mConvert(n == 0 ? QString() : QString::fromUtf8(raw, static_cast<qsizetype>(n)));
      if (mText.isEmpty()) {
        mText = QString();
      }
      mUtf8 = mText.toUtf8();
      mValid = true;
    }
    return mUtf8;
  }
  // What get() gave last, as a string: made on the first call (the text get() was given
  // must still be there then).
  const QString& text() {
    if (!mStands.isNull() && !mStandsMade) {
      mStandsText = QString::fromUtf8(mStands);
      mStandsMade = true;
    }
    return mStands.isNull() ? mText : mStandsText;
  }
  // Whether get() gave its text back as it stands.
  bool stands() const { return !mStands.isNull(); }
  // The bytes get() gave last unless they stood as they were, shared: they stay as they
  // are once get() moves on.
  const QByteArray& utf8() const { return mUtf8; }

 private:
  QString (*mConvert)(const QString&);
  std::string mRaw;
  QString mText;
  QByteArray mUtf8;
  bool mValid = false;
  QByteArrayView mStands;  // the text get() gave as it stands; null when converted
  QString mStandsText;
  bool mStandsMade = false;
};

// slot = value, skipping the copy when slot already shares value's text
// (most fields repeat from one track to the next).
void put(QString& slot, const QString& value) {
  if (!slot.isSharedWith(value)) {
    slot = value;
  }
}

// to = QString::fromUtf8(utf8), into the room `to` has when it is its own: an ASCII
// text (every identifier the program makes) is widened there without fresh memory.
void setText(QString& to, QByteArrayView utf8) {
  const qsizetype n = utf8.size();
  const char* from = utf8.data();
  bool ascii = n > 0;
  for (qsizetype i = 0; ascii && i < n; ++i) {
    ascii = static_cast<unsigned char>(from[i]) < 0x80;
  }
  if (!ascii) {
    to = QString::fromUtf8(utf8);
    return;
  }
  to.resize(n);
  char16_t* d = reinterpret_cast<char16_t*>(to.data());
  for (qsizetype i = 0; i < n; ++i) {
    d[i] = static_cast<unsigned char>(from[i]);
  }
}

XmlException missing(const char* name, int position) {
  return XmlException(
      QStringLiteral("Track %1 has no attribute %2").arg(position).arg(QLatin1String(name)));
}

// What the reader and writer derive from the field table.
struct TrackLayout {
  static constexpr int kCount = trackFields::kCount;
  const char* attributes[kCount] = {};  // in table order
  QString suffix[kCount];               // "." + attribute name
  int id = 0, path = 0, time = 0, bookmark = 0;
  int savedOrder[kCount] = {};               // table index at each saved position
  int exportOrder[kCount] = {};              // the same in the export layout
  const char* savedAttributes[kCount] = {};  // attribute names in saved order
  QByteArrayView savedNames[kCount];         // the same as views
  QByteArrayView defaults[kCount];           // in table order; null where there is none
  // The fields a track keeps in the dictionary (all but the key), in table order, and
  // the suffix each adds to the track's identifier: none for the title, else "." + name.
  int stored[kCount] = {};
  QStringView storedSuffix[kCount];
  int storedCount = 0;
  // The fewest bytes a track element can take: its required attributes, empty.
  size_t minimumBytes = 4;

  TrackLayout() {
    using trackFields::kFields;
    for (int i = 0; i < kCount; ++i) {
      const trackFields::FieldSpec& f = kFields[i];
      attributes[i] = f.attribute;
      if (f.required) {
        minimumBytes += std::strlen(f.attribute) + 4;  // ` name=""`
      }
      suffix[i] = trackFields::keySuffix(f.field);
      savedOrder[f.written] = i;
      savedAttributes[f.written] = f.attribute;
      savedNames[f.written] = QByteArrayView(f.attribute);
      if (f.defaultText) {
        defaults[i] = QByteArrayView(f.defaultText);
      }
      if (f.convert != trackFields::Convert::Key) {
        stored[storedCount] = i;
        storedSuffix[storedCount++] =
            f.convert == trackFields::Convert::Title ? QStringView(u"", 0) : QStringView(suffix[i]);
      }
    }
    id = trackFields::indexOf(trackFields::Field::id);
    path = trackFields::indexOf(trackFields::Field::path);
    time = trackFields::indexOf(trackFields::Field::time);
    // The export layout: `bookmark` (always empty) and `path` follow `treble`.
    bookmark = trackFields::indexOf(trackFields::Field::bookmark);
    const int treble = trackFields::indexOf(trackFields::Field::treble);
    int n = 0;
    for (const int i : savedOrder) {
      if (i == path || i == bookmark) {
        continue;
      }
      exportOrder[n++] = i;
      if (i == treble) {
        exportOrder[n++] = bookmark;
        exportOrder[n++] = path;
      }
    }
  }
};

const TrackLayout& layout() {
  static const TrackLayout lay;
  return lay;
}

// Text of a dictionary value: text unchanged, a number in decimal, through
// the number-to-text function or (ownConversion) the value's own conversion;
// the two may differ in their digits.
QString valueText(const QVariant& v, bool ownConversion) {
  if (v.typeId() == QMetaType::QString) {
    return v.toString();
  }
  if (ownConversion) {
    return fw::VariantText(v);
  }
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      return fw::Str(static_cast<int64_t>(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
      return fw::Str(v.toDouble());
    default:
      return fw::VariantText(v);
  }
}

// The text of a value that has a default: the default when it is absent.
QString valueOr(const QVariant* v, const QString& fallback, trackFields::Convert convert) {
  return v && v->isValid() ? valueText(*v, convert == trackFields::Convert::OwnText) : fallback;
}

// The same for a value as the dictionary keeps it: a text is that text.
QString storedText(const trackStore::Stored& s, bool ownConversion) {
  return s.value ? valueText(*s.value, ownConversion) : s.toString();
}

QString storedOr(const trackStore::Stored& s, const QString& fallback,
                 trackFields::Convert convert) {
  return s.value ? valueOr(s.value, fallback, convert) : s.found ? s.toString() : fallback;
}

// A value kept as its UTF-8 text, handed to an emit that can write those bytes
// itself instead of being made a QString first.
struct StoredBytes {
  QByteArrayView utf8;
};

// The fields of a track read from the dictionary: all but its key (the title is
// the track's own key, the stem itself), the suffix of each one's key, and which
// lookup each field is (-1: the key). A field the list shows is written from the
// list where its row is made, else from here (as making the row would show it).
struct DictionaryFields {
  QStringView suffix[TrackLayout::kCount];
  int of[TrackLayout::kCount] = {};
  int count = 0;

  DictionaryFields() {
    const TrackLayout& lay = layout();
    for (int i = 0; i < lay.storedCount; ++i) {
      suffix[count] = lay.storedSuffix[i];
      of[lay.stored[i]] = count++;
    }
    of[lay.id] = -1;
  }
};

const DictionaryFields& dictionaryFields() {
  static const DictionaryFields fields;
  return fields;
}

// Every attribute of the track element of list row `row` (identifier tid), in
// the order of the chosen layout: emit(name, text). Values the list shows come
// from the list where the row is made (`made`), the others, and those of a row
// not made yet, from v, the track's dictionary fields as dictionaryFields()
// orders them (a row not made shows them as they are kept). An emit that takes StoredBytes is given
// a value kept as text as its bytes. Raises KeyNotFoundException when a value that has no default
// is absent.
template <class Emit>
void emitTrack(const ListedTracks& list, int row, QStringView tid, const trackStore::Stored* v,
               bool made, bool exportLayout, const QString& exportPath, Emit&& emit) {
  using trackFields::kFields;
  constexpr bool kTakesBytes = std::is_invocable_v<Emit, const char*, StoredBytes>;
  const TrackLayout& lay = layout();
  const DictionaryFields& from = dictionaryFields();
  static const auto kDefaults = [] {
    std::array<QString, TrackLayout::kCount> d;
    for (int i = 0; i < TrackLayout::kCount; ++i) {
      if (const char* t = kFields[i].defaultText) {
        d[static_cast<size_t>(i)] = *t ? QString::fromUtf8(t) : QString();
      }
    }
    return d;
  }();
  const int* order = exportLayout ? lay.exportOrder : lay.savedOrder;
  for (int p = 0; p < TrackLayout::kCount; ++p) {
    const int i = order[p];
    const trackFields::FieldSpec& f = kFields[i];
    if (exportLayout && i == lay.path) {
      emit(f.attribute, exportPath);
    } else if (i == lay.id) {
      emit(f.attribute, list.trackTag(row, 0));
    } else if (made && f.listTag >= 0) {
      emit(f.attribute, list.trackTag(row, f.listTag));
    } else if (made && f.listCell >= 0) {
      emit(f.attribute, list.trackCell(row, f.listCell));
    } else if (f.listTag >= 0 || f.listCell >= 0) {
      // As the row would show it once made: the value's text (found: the row is
      // complete, see trackBlock).
      const trackStore::Stored& value = v[from.of[i]];
      if constexpr (kTakesBytes) {
        if (!value.value) {
          emit(f.attribute, StoredBytes{value.text});
          continue;
        }
      }
      emit(f.attribute, value.toString());
    } else if (exportLayout && i == lay.bookmark) {
      emit(f.attribute, QString());
    } else {
      const trackStore::Stored& value = v[from.of[i]];
      if (!f.defaultText) {
        if (!value.found) {
          throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") + tid.toString() +
                                         from.suffix[from.of[i]].toString());
        }
        if constexpr (kTakesBytes) {
          if (!value.value) {
            emit(f.attribute, StoredBytes{value.text});
            continue;
          }
        }
        emit(f.attribute, storedText(value, f.convert == trackFields::Convert::OwnText));
      } else {
        if constexpr (kTakesBytes) {
          if (!value.value && value.found) {
            emit(f.attribute, StoredBytes{value.text});
            continue;
          }
        }
        emit(f.attribute, storedOr(value, kDefaults[static_cast<size_t>(i)], f.convert));
      }
    }
  }
}

// Whether a track's fields as read (dictionaryFields() order) are all there, as a
// row made of them needs: else making its row repairs the track first.
bool complete(const trackStore::Stored* v) {
  const DictionaryFields& from = dictionaryFields();
  for (int k = 0; k < from.count; ++k) {
    if (!v[k].found) {
      return false;
    }
  }
  return true;
}

// The track elements of list rows [first, first + count), one after another:
// emitTrack for each between start(row) and end(row), the dictionary read for
// a batch of rows at once. A list row not made yet is not made to be saved: its
// cells are written as making it would show them, from the dictionary; only one
// whose track lacks a field is made first, which repairs the track (changing the
// dictionary: the batch is read again). reach(row) comes before that, and is the
// one callback that may let other work run (a progress bar's step): between the
// batch's read and its last row's end nothing else touches the dictionary.
template <class Reach, class StartTrack, class Emit, class EndTrack>
void trackBlock(const fw::Dictionary& dic, const ListedTracks& list, int first, int count,
                bool exportLayout, const QString& exportPath, Reach&& reach, StartTrack&& start,
                Emit&& emit, EndTrack&& end) {
  const int block = std::min(count, 256);
  const DictionaryFields& from = dictionaryFields();
  std::vector<QString> tids(static_cast<size_t>(block));
  std::vector<QStringView> stems(static_cast<size_t>(block));
  std::vector<char> made(static_cast<size_t>(block));
  std::vector<trackStore::Stored> v(static_cast<size_t>(block * from.count));
  for (int done = 0; done < count; done += block) {
    const int n = std::min(block, count - done);
    for (int k = 0; k < n; ++k) {
      reach(first + done + k);
      tids[static_cast<size_t>(k)] = list.trackID(first + done + k);
    }
    for (int k = 0; k < n; ++k) {
      stems[static_cast<size_t>(k)] = tids[static_cast<size_t>(k)];
    }
    // Read as kept: a text never read is written from its bytes, and stays unread.
    trackStore::peekFields(dic, stems.data(), n, from.suffix, from.count, v.data());
    bool repaired = false;
    for (int k = 0; k < n; ++k) {
      made[static_cast<size_t>(k)] = list.trackMade(first + done + k) ? 1 : 0;
      if (!made[static_cast<size_t>(k)] &&
          !complete(v.data() + static_cast<ptrdiff_t>(k) * from.count)) {
        static_cast<void>(list.trackCell(first + done + k, 0));
        made[static_cast<size_t>(k)] = 1;
        repaired = true;
      }
    }
    if (repaired) {
      trackStore::peekFields(dic, stems.data(), n, from.suffix, from.count, v.data());
    }
    for (int k = 0; k < n; ++k) {
      start(first + done + k);
      emitTrack(list, first + done + k, stems[static_cast<size_t>(k)],
                v.data() + static_cast<ptrdiff_t>(k) * from.count,
                made[static_cast<size_t>(k)] != 0, exportLayout, exportPath, emit);
      end(first + done + k);
    }
  }
}

// The same for the one track of list row `row`.
template <class Emit>
void trackAttributes(const fw::Dictionary& dic, const ListedTracks& list, int row,
                     bool exportLayout, const QString& exportPath, Emit&& emit) {
  trackBlock(
      dic, list, row, 1, exportLayout, exportPath, [](int) {}, [](int) {}, emit, [](int) {});
}

// The saved document's text, written straight in the form that
// XmlDocument::ToUtf8 gives the same document: tab indent, one element a
// line, an empty element closed with " />", attribute values escaped
// (& < " tab LF CR) and freed of what XML 1.0 cannot hold. Written as UTF-8
// alone: that is what the file holds.
class DocumentText {
 public:
  // Starts in the buffer of the last text made, when its Text has been let
  // go of (see Scratch); otherwise in a new one.
  // With a sink, the text goes to it a piece of about kPiece bytes at a time (the last
  // piece by utf8()), and the buffer stays that small.
  explicit DocumentText(qsizetype expected, const TextSink* sink = nullptr) : mSink(sink) {
    if (mSink) {
      expected = std::min<qsizetype>(expected, 2 * kPiece);
    }
    QByteArray& kept = scratch();
    if (kept.isDetached() && kept.capacity() >= expected &&
        kept.capacity() <= 4 * expected + kSmall) {
      mUtf8 = std::move(kept);
    }
    kept = QByteArray();
    grow(expected);
  }
  // Hands the buffer on for the next text once this one's Text is gone.
  ~DocumentText() { scratch() = std::move(mUtf8); }
  DocumentText(const DocumentText&) = delete;
  DocumentText& operator=(const DocumentText&) = delete;

  void raw(QByteArrayView text) {
    room(text.size());
    std::memcpy(mU8 + mN8, text.data(), static_cast<size_t>(text.size()));
    mN8 += text.size();
  }
  void attribute(const char* name, QStringView value) {
    // Worst case per UTF-16 unit: 6 bytes ("&quot;").
    char* p = openAttribute(name, value.size());
    const char16_t* s = value.utf16();
    const char16_t* end = s + value.size();
    while (s < end) {
      const char16_t u = *s++;
      if (u < 0x80) {
        ascii(p, static_cast<char>(u));
      } else if (u < 0x800) {
        *p++ = static_cast<char>(0xC0 | (u >> 6));
        *p++ = static_cast<char>(0x80 | (u & 0x3F));
      } else if (u >= 0xD800 && u < 0xE000) {
        // A surrogate pair is one four-byte character; an unpaired half is dropped.
        if (u < 0xDC00 && s < end && *s >= 0xDC00 && *s < 0xE000) {
          const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                             (static_cast<char32_t>(*s) - 0xDC00);
          *p++ = static_cast<char>(0xF0 | (c >> 18));
          *p++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
          *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
          *p++ = static_cast<char>(0x80 | (c & 0x3F));
          ++s;
        }
      } else if (fw::IsXmlCharacter(u)) {
        *p++ = static_cast<char>(0xE0 | (u >> 12));
        *p++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    *p++ = '"';
    mN8 = p - mU8;
  }
  // The same for a value given as its UTF-8 text. Text of ASCII alone is
  // escaped here byte by byte; any other is written through its QString, so
  // that what is written never depends on the form the value was kept in.
  void attribute(const char* name, StoredBytes value) {
    const char* s = value.utf8.data();
    const char* end = s + value.utf8.size();
    for (const char* c = s; c < end; ++c) {
      if (static_cast<unsigned char>(*c) >= 0x80) {
        attribute(name, QString::fromUtf8(value.utf8));
        return;
      }
    }
    char* p = openAttribute(name, value.utf8.size());
    while (s < end) {
      ascii(p, *s++);
    }
    *p++ = '"';
    mN8 = p - mU8;
  }
  // The text, or with a sink its last piece, handed to the sink (nothing is returned).
  QByteArray utf8() {
    if (mSink) {
      flush();
      return {};
    }
    mUtf8.truncate(mN8);
    return mUtf8;
  }

 private:
  // The text of a large playlist runs to tens of megabytes: above the size
  // from which the allocator maps fresh memory for each request and unmaps
  // it on release, so that making it anew for every save costs one page
  // fault for every 4 KiB written. The buffer of the last text is kept (on
  // each thread) and written over by the next, as long as nothing else still
  // holds it (a Text shares it, it does not copy) and it is not far larger
  // than needed. kSmall: below it, size never decides.
  static constexpr qsizetype kSmall = 1 << 20;
  // A sink's pieces: small enough to stay in the processor's caches between being made
  // and being written.
  static constexpr qsizetype kPiece = 1 << 19;
  static QByteArray& scratch() {
    thread_local QByteArray kept;
    return kept;
  }

  // Writes ` name="` with room after it for a value of `units` units, and
  // returns where the value goes.
  char* openAttribute(const char* name, qsizetype units) {
    const qsizetype nameLength = static_cast<qsizetype>(std::strlen(name));
    room(nameLength + 4 + 6 * units);
    char* p = mU8 + mN8;
    *p++ = ' ';
    std::memcpy(p, name, static_cast<size_t>(nameLength));
    p += nameLength;
    *p++ = '=';
    *p++ = '"';
    return p;
  }
  // One ASCII character of an attribute value, escaped; a control character
  // other than tab, LF and CR is dropped (fw::IsXmlCharacter).
  static void ascii(char*& p, char u) {
    if (u >= 0x20) {
      switch (u) {
        case '&':
          put(p, "&amp;");
          break;
        case '<':
          put(p, "&lt;");
          break;
        case '"':
          put(p, "&quot;");
          break;
        default:
          *p++ = u;
      }
    } else if (u == 0x09) {
      put(p, "&#09;");
    } else if (u == 0x0A) {
      put(p, "&#10;");
    } else if (u == 0x0D) {
      put(p, "&#13;");
    }
  }
  static void put(char*& p, const char* escape) {
    for (; *escape; ++escape) {
      *p++ = *escape;
    }
  }
  void flush() {
    if (mN8 > 0) {
      (*mSink)(mU8, mN8);
      mN8 = 0;
    }
  }
  void room(qsizetype n) {
    if (mSink && mN8 >= kPiece) {
      flush();
    }
    if (mN8 + 4 * n > mUtf8.size()) {
      grow(2 * (mUtf8.size() + 4 * n));
    }
  }
  void grow(qsizetype size) {
    mUtf8.resize(size);
    mU8 = mUtf8.data();
  }
  const TextSink* const mSink;
  QByteArray mUtf8;
  char* mU8 = nullptr;
  qsizetype mN8 = 0;
};

}  // namespace

namespace {

// Reads a playlist document's root element and tracks into a new dictionary, fed by
// the document's tree or by the reader as the elements come. Its callers raise, and
// catch on their way out, fw::XmlException.
class DocumentReader {
 public:
  DocumentReader(const QString& absolutePath, ProgressSheetGuard* progress,
                 const TrackSink& onTrack, RecordFields recordFields = kAllFields)
      : mPath(absolutePath),
        mProgress(progress),
        mOnTrack(onTrack),
        mFields(recordFields),
        mBass(general::convertBassToEQ),
        mTreble(general::convertTrebleToEQ),
        mDic(std::make_unique<fw::Dictionary>()),
        mValues(static_cast<size_t>(kBatch * layout().storedCount)) {}

  // The root element's attributes (nullptr: absent).
  void root(const char* name, const char* id, const char* columns) {
    if (!name || !id) {
      throw XmlException(QStringLiteral("The playlist element lacks its name or id"));
    }
    mDic->setValue(QStringLiteral("name"), QString::fromUtf8(name));
    mDic->setValue(QStringLiteral("id"), QString::fromUtf8(id));
    if (columns) {
      mDic->setValue(QStringLiteral("columns"), QString::fromUtf8(columns));
    }
    mDic->setValue(QStringLiteral("path"), mPath);
  }

  // The number of tracks to come, or as it looks after the first of them: room is
  // made for them and the bar set to them.
  void expect(int tracks) {
    mExpected = tracks;
    seeAtLeast(tracks);
    mDic->reserve(4 + layout().storedCount * tracks, 4 + tracks);
    if (mProgress) {
      mProgress->setMaximum(tracks);
    }
  }
  bool expecting() const { return mExpected >= 0; }
  int count() const { return mCount; }
  int pending() const { return mPending; }

  // The next track, its attributes in saved order (a null view: absent).
  void track(const QByteArrayView* saved);

  // The tracks of the batch into the dictionary.
  void flush() {
    trackStore::setStoredFields(*mDic, mStems, mPending, layout().storedSuffix,
                                layout().storedCount, mValues.data());
    mPending = 0;
  }

  // After the last track.
  std::unique_ptr<fw::Dictionary> finish() {
    flush();
    if (mProgress && mExpected != mCount) {
      mProgress->setMaximum(mCount);
      if (mCount > 0) {
        mProgress->step(mCount);
      }
    }
    return std::move(mDic);
  }

 private:
  static constexpr int kBatch = 64;

  // True when an earlier track has the identifier tid (its hash given): one of the
  // batch, or one already in the dictionary. Almost every identifier is new: it is
  // looked for only when an earlier one had a hash that shares its bit in mSeen.
  bool taken(const QString& tid, size_t hash) const {
    const size_t bit = seenBit(hash);
    if (!(mSeen[bit / 64] >> (bit % 64) & 1)) {
      return false;
    }
    for (int b = 0; b < mPending; ++b) {
      if (mIdHashes[b] == hash && mIds[b] == tid) {
        return true;
      }
    }
    return mDic->HasKey(tid);
  }
  // An identifier with this hash has been taken.
  void see(size_t hash) {
    const size_t bit = seenBit(hash);
    mSeen[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  // mSeen keeps some kSeenBitsPerTrack bits for each track: with a fixed number of them a
  // long playlist set most of them, and nearly every other identifier of its later tracks
  // was looked for in the dictionary (a lookup that misses the caches in a table of
  // hundreds of thousands of tracks), so that each track cost more the longer the list.
  static constexpr size_t kSeenBitsPerTrack = 32;
  static constexpr size_t kFewestSeenBits = size_t{1} << 18;
  // Room for `tracks` identifiers. The bits set so far stay set: a bit of the larger set
  // is set where the bit it had in the smaller one was (its low bits are the same).
  void seeAtLeast(int tracks) {
    size_t bits = mSeen.size() * 64;
    const size_t wanted = static_cast<size_t>(std::max(tracks, 0)) * kSeenBitsPerTrack;
    if (wanted <= bits) {
      return;
    }
    while (bits < wanted) {
      bits *= 2;
    }
    const size_t words = mSeen.size();
    mSeen.resize(bits / 64);
    for (size_t w = words; w < mSeen.size(); ++w) {
      mSeen[w] = mSeen[w % words];
    }
    mSeenMask = bits - 1;
  }
  size_t seenBit(size_t hash) const { return (hash ^ (hash >> 29) ^ (hash >> 47)) & mSeenMask; }

  const QString mPath;
  ProgressSheetGuard* const mProgress;
  const TrackSink& mOnTrack;
  const RecordFields mFields;
  LastText mLast;
  Converted mBass;
  Converted mTreble;
  std::unique_ptr<fw::Dictionary> mDic;
  int mExpected = -1;
  int mCount = 0;
  trackFields::Track mTrack;  // one record, written over for every track
  // Tracks go into the dictionary a batch at a time, each batch in one call that finds
  // the fields' names once and every track's identifier once (its entries then need no
  // lookup), and shares a text that repeats from one track to the next. A batch holds
  // what its texts are read from: the document's own text, the fields' defaults and,
  // kept here, the converted bands.
  QString mIds[kBatch];
  QStringView mStems[kBatch];
  size_t mIdHashes[kBatch] = {};
  QByteArray mKeptBands[kBatch][2];  // bass, treble
  std::vector<trackStore::Stored> mValues;
  int mPending = 0;
  std::vector<uint64_t> mSeen = std::vector<uint64_t>(kFewestSeenBits / 64);
  size_t mSeenMask = kFewestSeenBits - 1;
};

void DocumentReader::track(const QByteArrayView* saved) {
  using trackFields::Convert;
  using trackFields::kFields;
  const TrackLayout& lay = layout();
  const int p = ++mCount;
  // A track takes microseconds: the bar is told every few dozen of them
  // (and at the last), which is far more often than it is drawn.
  if (mProgress && (p % 32 == 1 || p == mExpected)) {
    mProgress->step(p);
  }
  QByteArrayView raw[TrackLayout::kCount];  // in table order
  for (int w = 0; w < TrackLayout::kCount; ++w) {
    raw[lay.savedOrder[w]] = saved[w];
  }
  if (raw[lay.id].isNull()) {
    throw missing("id", p);
  }
  for (int a = 0; a < TrackLayout::kCount; ++a) {
    if (raw[a].isNull() && kFields[a].required) {
      throw missing(lay.attributes[a], p);
    }
  }
  // An identifier the dictionary cannot keep as this track's own (empty, holding a full
  // stop, naming a playlist key, holding a character a save drops, or an earlier
  // track's) costs the track that identifier only: it is given a new one. Every other
  // value is kept as its text; what cannot be used of it (a length that is no
  // timecode, a media name that leads out of Media) is refused where it is used.
  QString& tid = mIds[mPending];
  setText(tid, raw[lay.id]);
  size_t idHash = qHash(tid);
  if (tid.isEmpty() || !general::isTrackKey(tid) ||
      !(printableAscii(raw[lay.id]) || writable(tid)) || taken(tid, idHash)) {
    do {
      tid = keyMaker()();
      idHash = qHash(tid);
    } while (!general::isTrackKey(tid) || taken(tid, idHash));
  }
  const QByteArrayView rawPath = raw[lay.path];

  // The entries of the track, in table order, as the UTF-8 text read: the
  // dictionary makes each string when it is first asked for. The track key
  // itself holds the title.
  const int fields = lay.storedCount;
  trackStore::Stored* v = mValues.data() + static_cast<ptrdiff_t>(mPending) * fields;
  QByteArrayView readAs[TrackLayout::kCount];  // the text each field reads as
  for (int k = 0; k < fields; ++k) {
    const int a = lay.stored[k];
    const trackFields::FieldSpec& f = kFields[a];
    readAs[a] = raw[a].isNull()                                     ? lay.defaults[a]
                : f.convert == Convert::Balance && raw[a].isEmpty() ? lay.defaults[a]
                                                                    : raw[a];
    QByteArrayView text;
    if (f.convert == Convert::BassBands || f.convert == Convert::TrebleBands) {
      Converted& bands = f.convert == Convert::BassBands ? mBass : mTreble;
      text = bands.get(readAs[a]);
      if (!bands.stands()) {
        // A conversion is kept with the batch (the document's text is, already).
        QByteArray& kept = mKeptBands[mPending][f.convert == Convert::BassBands ? 0 : 1];
        if (!kept.isSharedWith(bands.utf8())) {
          kept = bands.utf8();
        }
        text = kept;
      }
    } else if (!readAs[a].isEmpty()) {
      text = readAs[a];
    } else if (!raw[a].isNull()) {
      text = raw[a];
    }
    v[k] = trackStore::Stored{true, nullptr, text};
  }
  if (mOnTrack) {
    for (int a = 0; a < TrackLayout::kCount; ++a) {
      if (!((mFields >> a) & 1)) {
        continue;
      }
      switch (kFields[a].convert) {
        case Convert::Key:
          put(mTrack.text[a], tid);
          break;
        case Convert::FileName:
          put(mTrack.text[a], mLast.get(lay.path, rawPath));
          break;
        case Convert::BassBands:
          put(mTrack.text[a], mBass.text());
          break;
        case Convert::TrebleBands:
          put(mTrack.text[a], mTreble.text());
          break;
        default:
          put(mTrack.text[a], mLast.get(a, readAs[a]));
      }
    }
    mOnTrack(mTrack);
  }
  mStems[mPending] = tid;
  mIdHashes[mPending] = idHash;
  see(idHash);
  if (++mPending == kBatch) {
    flush();
  }
}

// The reader's side: the root element, then every element inside it is a track.
// The first fault (of the document or of a track) ends what the dictionary gets.
class StreamedDocument : public fw::XmlReader::Handler {
 public:
  explicit StreamedDocument(DocumentReader& reader) : mReader(reader) {}

  void begin(size_t size) override { mSize = size; }
  void startElement(const fw::XmlReader::Element& e) override {
    if (mFault) {
      return;
    }
    try {
      element(e);
    } catch (...) {
      mFault = std::current_exception();
    }
  }
  // The batch goes in before the text it was read from is written over.
  void moving() override {
    if (!mFault && mReader.pending() > 0) {
      try {
        mReader.flush();
      } catch (...) {
        mFault = std::current_exception();
      }
    }
  }
  // The last batch goes in while the text it was read from is still there.
  void end() override {
    if (!mFault) {
      try {
        mDic = mReader.finish();
      } catch (...) {
        mFault = std::current_exception();
      }
    }
  }
  // The first fault of the document's contents, once the reader is through.
  std::exception_ptr fault() const { return mFault; }
  std::unique_ptr<fw::Dictionary> takeDictionary() { return std::move(mDic); }

 private:
  void element(const fw::XmlReader::Element& e) {
    if (e.depth == 1) {
      static const QByteArrayView kRoot[] = {"name", "id", "columns"};
      QByteArrayView values[3];
      fw::XmlReader::Find(e, kRoot, 3, values);
      mReader.root(values[0].data(), values[1].data(), values[2].data());
      return;
    }
    if (e.depth != 2) {
      return;
    }
    if (mReader.count() == 0) {
      mFirst = e.offset;
    }
    // A document keeps the saved order, so the names are looked for in it.
    QByteArrayView saved[TrackLayout::kCount];
    fw::XmlReader::Find(e, layout().savedNames, TrackLayout::kCount, saved);
    mReader.track(saved);
    if (!mReader.expecting() && mReader.pending() == 0) {
      // The first batch is in: the rest of the text holds about as many tracks per
      // byte as it did. Room is made for them (and never for more than the rest
      // could hold).
      const size_t left = mSize > e.offset ? mSize - e.offset : 0;
      const double perByte = static_cast<double>(mReader.count() - 1) /
                             static_cast<double>(std::max<size_t>(e.offset - mFirst, 1));
      const double most = static_cast<double>(left / layout().minimumBytes);
      mReader.expect(mReader.count() +
                     static_cast<int>(std::min(static_cast<double>(left) * perByte, most)));
    }
  }

  DocumentReader& mReader;
  size_t mSize = 0;
  size_t mFirst = 0;
  std::exception_ptr mFault;
  std::unique_ptr<fw::Dictionary> mDic;
};

}  // namespace

std::unique_ptr<fw::Dictionary> read(const fw::XmlDocument& doc, const QString& absolutePath,
                                     ProgressSheetGuard* progress, const TrackSink& onTrack) {
  const fw::XmlNode root = doc.DocumentElement();
  if (root.isNull()) {
    throw XmlException(QStringLiteral("The playlist document has no root element"));
  }
  DocumentReader reader(absolutePath, progress, onTrack);
  reader.root(root.rawAttribute("name"), root.rawAttribute("id"), root.rawAttribute("columns"));
  reader.expect(root.ChildCount());
  const char* found[TrackLayout::kCount];  // in saved order
  QByteArrayView saved[TrackLayout::kCount];
  for (fw::XmlNode t = root.FirstChild(); !t.isNull(); t = t.NextSibling()) {
    // A document keeps the saved order, so the names are looked for in it.
    t.rawAttributes(layout().savedAttributes, TrackLayout::kCount, found);
    for (int w = 0; w < TrackLayout::kCount; ++w) {
      saved[w] = found[w] ? QByteArrayView(found[w]) : QByteArrayView();
    }
    reader.track(saved);
  }
  return reader.finish();
}

namespace {
// Reads the document through load, which loads doc from the text with a handler.
template <class Load>
std::unique_ptr<fw::Dictionary> readStreamed(DocumentReader& reader, std::exception_ptr* trackFault,
                                             Load&& load) {
  StreamedDocument streamed(reader);
  load(streamed);  // raises only what makes the text no document
  const std::exception_ptr fault = streamed.fault();
  if (fault) {
    if (!trackFault) {
      std::rethrow_exception(fault);
    }
    *trackFault = fault;
  }
  return streamed.takeDictionary();
}
}  // namespace

namespace {
// Set by stopReads (a signal handler's store: lock-free, async-signal-safe).
std::atomic<bool> gStopReads{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// How many StopReadsOnQuit live (the start's, on the GUI thread, and the read ahead's).
std::atomic<int> gStoppable{0};
}  // namespace

void stopReads(bool stop) { gStopReads.store(stop, std::memory_order_relaxed); }

bool readsStopped() { return gStopReads.load(std::memory_order_relaxed); }

StopReadsOnQuit::StopReadsOnQuit() { gStoppable.fetch_add(1); }

StopReadsOnQuit::~StopReadsOnQuit() { gStoppable.fetch_sub(1); }

fw::XmlBounds readBounds() {
  return {kMostDocumentBytes, kMostTagBytes, gStoppable.load() > 0 ? &gStopReads : nullptr};
}

std::unique_ptr<fw::Dictionary> readFile(fw::XmlDocument& doc, const QString& path,
                                         ProgressSheetGuard* progress, const TrackSink& onTrack,
                                         std::exception_ptr* trackFault,
                                         RecordFields recordFields) {
  DocumentReader reader(path, progress, onTrack, recordFields);
  const fw::XmlBounds bounds = readBounds();
  return readStreamed(reader, trackFault,
                      [&](fw::XmlReader::Handler& h) { doc.LoadFile(path, h, bounds); });
}

std::unique_ptr<fw::Dictionary> readText(fw::XmlDocument& doc, const QByteArray& utf8,
                                         const QString& absolutePath, ProgressSheetGuard* progress,
                                         const TrackSink& onTrack) {
  DocumentReader reader(absolutePath, progress, onTrack);
  return readStreamed(reader, nullptr, [&](fw::XmlReader::Handler& h) { doc.LoadXml(utf8, h); });
}

KeyMaker setKeyMaker(KeyMaker maker) {
  const KeyMaker was = keyMaker();
  keyMaker() = maker ? maker : general::getRandomKey;
  return was;
}

fw::XmlNode appendRoot(fw::XmlDocument& doc, const QString& id, const QString& name) {
  fw::XmlNode root = doc.CreateRoot(QStringLiteral("playlist"));
  root.SetAttribute("id", id);
  root.SetAttribute("name", name);
  root.SetAttribute("columns", QString::fromLatin1(playlistKeys::kDocumentColumns));
  return root;
}

void appendTrack(fw::XmlNode root, const fw::Dictionary& dic, const ListedTracks& list, int row,
                 bool exportLayout, const QString& exportPath) {
  fw::XmlNode t = root.AppendChild(QStringLiteral("track"));
  trackAttributes(dic, list, row, exportLayout, exportPath,
                  [&](const char* name, const QString& value) { t.AppendAttribute(name, value); });
}

namespace {

// The document's text into out (see text and write); the root element's start tag, with
// the declaration before it, into *head when given.
void writeText(DocumentText& out, const fw::Dictionary& dic, const ListedTracks& list,
               ProgressSheetGuard* progress, QByteArray* head, const RowHook& between = {}) {
  const int rows = list.trackCount();
  const QByteArray start = documentStart(dic, rows);
  out.raw(start);
  if (head) {
    *head = start;
  }
  if (rows == 0) {
    return;
  }
  if (progress) {
    progress->setMaximum(rows);
  }
  trackBlock(
      dic, list, 0, rows, false, QString(),
      [&](int r) {
        if (progress) {
          progress->step(r + 1);
        }
        if (between) {
          between(r);
        }
      },
      [&](int) { out.raw("\t<track"); },
      [&](const char* attribute, const auto& value) { out.attribute(attribute, value); },
      [&](int) { out.raw(" />\n"); });
  out.raw("</playlist>\n");
}

}  // namespace

QByteArray documentStart(const fw::Dictionary& dic, int rows) {
  DocumentText out(1024);
  out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist");
  out.attribute("id", valueText(dic.Value(QStringLiteral("id")), false));
  out.attribute("name", valueText(dic.Value(QStringLiteral("name")), false));
  out.attribute("columns", QString::fromLatin1(playlistKeys::kDocumentColumns));
  out.raw(rows == 0 ? " />\n" : ">\n");
  QByteArray start = out.utf8();
  start.detach();  // not the buffer kept for the next text
  return start;
}

namespace {

qsizetype expectedSize(const ListedTracks& list) {
  return 1024 + 800 * static_cast<qsizetype>(list.trackCount());
}

}  // namespace

Text text(const fw::Dictionary& dic, const ListedTracks& list, ProgressSheetGuard* progress) {
  DocumentText out(expectedSize(list));
  writeText(out, dic, list, progress, nullptr);
  return {out.utf8()};
}

void write(const fw::Dictionary& dic, const ListedTracks& list, ProgressSheetGuard* progress,
           const TextSink& sink, QByteArray* head, const RowHook& between) {
  DocumentText out(expectedSize(list), &sink);
  writeText(out, dic, list, progress, head, between);
  out.utf8();
}

}  // namespace playlistDocument
