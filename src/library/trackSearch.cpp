#include "library/trackSearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <QStringMatcher>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/modReusableMethods.h"
#include "app/trackEntry.h"
#include "library/playlistKeys.h"
#include "library/trackListContents.h"
#include "library/trackStore.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/ProcessorsIdle.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/Thread.h"

namespace trackSearch {

namespace {

// The suffixes of the two other fields a search looks in.
const QString kArtist = trackFields::keySuffix(trackFields::Field::artist);
const QString kAlbum = trackFields::keySuffix(trackFields::Field::album);

bool isAscii(QByteArrayView text) {
  const char* p = text.data();
  qsizetype n = text.size();
  uint64_t high = 0;  // eight bytes at a time: any top bit set
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    high |= w;
  }
  for (; n > 0; ++p, --n) {
    high |= static_cast<unsigned char>(*p);
  }
  return (high & 0x8080808080808080ULL) == 0;
}

bool isAscii(QStringView text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) {
      return false;
    }
  }
  return true;
}

// Character i of an all-ASCII text.
char charAt(QByteArrayView text, qsizetype i) { return text[i]; }
char charAt(QStringView text, qsizetype i) { return static_cast<char>(text[i].unicode()); }

// Whether a stored value reads as an empty text.
bool isEmpty(const trackStore::Stored& s) {
  if (!s.value) {
    return s.text.isEmpty();
  }
  return s.value->typeId() == QMetaType::QString
             ? static_cast<const QString*>(s.value->constData())->isEmpty()
             : s.value->toString().isEmpty();
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The search text, prepared once for all the values it is looked for in: whether a
// value contains it, letter case ignored (as QString::contains with
// Qt::CaseInsensitive).
class Needle {
 public:
  explicit Needle(const QString& text) : mMatcher(text, Qt::CaseInsensitive) {
    bool ascii = true;
    for (const QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      mAscii = text.toLatin1();
      for (char& c : mAscii) c = lowerAscii(c);
      // How far a window may move on by the (folded) character under its last
      // place: as far as that character's last place in the needle before its end.
      const qsizetype n = mAscii.size();
      mSkip.fill(n);
      for (qsizetype k = 0; k + 1 < n; ++k) {
        mSkip[static_cast<unsigned char>(mAscii[k])] = n - 1 - k;
      }
    }
  }

  bool in(const QVariant* v) const {
    if (!v) {
      return false;
    }
    if (v->typeId() == QMetaType::QString) {  // no copy of the text
      const QString& text = *static_cast<const QString*>(v->constData());
      if (!mAscii.isNull() && isAscii(text)) {
        return asciiIn(QStringView(text));
      }
      return mMatcher.indexIn(text) >= 0;
    }
    return mMatcher.indexIn(v->toString()) >= 0;
  }

  // A stored value, read as it is kept: a text that was never made a value is
  // looked in as its UTF-8 bytes when the needle is plain ASCII (where ignoring case is
  // folding A-Z), and as its QString when that finds nothing in a text beyond ASCII.
  bool in(const trackStore::Stored& s) const {
    if (!s.found) {
      return false;
    }
    if (s.value) {
      return in(s.value);
    }
    if (!mAscii.isNull()) {
      // Bytes of UTF-8 below 0x80 are those characters and nothing else: the needle's
      // letters found among them are found in the text. Where they are not, a text beyond
      // ASCII is looked in as a QString (one of its letters may fold to an ASCII one).
      if (asciiBytesIn(s.text)) {
        return true;
      }
      if (isAscii(s.text)) {
        return false;
      }
    }
    return mMatcher.indexIn(s.toString()) >= 0;
  }

 private:
  // Whether the bytes of text hold the needle's (A-Z folded), bytes from 0x80 on matching
  // none of its letters. Sixteen places are tried at once for the needle's first and last
  // letters (a title, an artist and an album are each a window or two), and only the
  // places where both are found are compared letter by letter.
  bool asciiBytesIn(QByteArrayView text) const {
#if defined(__SSE2__)
    const qsizetype m = mAscii.size();
    if (m > kWindow) {
      return asciiIn(text);
    }
    const qsizetype n = text.size();
    if (m == 0) {
      return true;
    }
    if (n < m) {
      return false;
    }
    const char* p = text.data();
    const qsizetype last = m - 1;
    const qsizetype starts = n - last;  // the places the needle may start at
    qsizetype i = 0;
    // Windows read where they lie: all they read is inside the text.
    for (; i + kWindow + last <= n; i += kWindow) {
      if (found(p + i, candidates(p + i), last)) {
        return true;
      }
    }
    if (i < starts) {
      // The last places (fewer than a window), their bytes copied into a window of zeros.
      alignas(16) char window[2 * kWindow] = {};
      std::memcpy(window, p + i, static_cast<size_t>(n - i));
      const unsigned places = (1u << (starts - i)) - 1;
      return found(window, candidates(window) & places, last);
    }
    return false;
#else
    return isAscii(text) && asciiIn(text);
#endif
  }

#if defined(__SSE2__)
  static constexpr qsizetype kWindow = 16;
  // A-Z made a-z in 16 bytes (bytes from 0x80 on, negative, are no capitals).
  static __m128i folded(__m128i bytes) {
    const __m128i capital = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                          _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
    return _mm_or_si128(bytes, _mm_and_si128(capital, _mm_set1_epi8(0x20)));
  }
  // The places 0 … 15 from at where the needle's first letter is, and its last one where
  // it would end (bit k for place k); reads kWindow + size - 1 bytes from at.
  unsigned candidates(const char* at) const {
    const qsizetype last = mAscii.size() - 1;
    const __m128i first =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const void*>(at)));
    const __m128i end =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const void*>(at + last)));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(folded(first), _mm_set1_epi8(mAscii[0])),
                                       _mm_cmpeq_epi8(folded(end), _mm_set1_epi8(mAscii[last])));
    return static_cast<unsigned>(_mm_movemask_epi8(both));
  }
  // Whether the needle lies at one of the places of at: the letters between its first and
  // last compared.
  bool found(const char* at, unsigned places, qsizetype last) const {
    const char* needle = mAscii.constData();
    for (; places != 0; places &= places - 1) {
      const char* from = at + __builtin_ctz(places);
      qsizetype k = 1;
      while (k < last && lowerAscii(from[k]) == needle[k]) {
        ++k;
      }
      if (k >= last) {
        return true;
      }
    }
    return false;
  }
#endif

  // Whether text (all ASCII, as the needle is) contains the needle, A-Z folded:
  // windows compared from their last character, moved on by mSkip (Horspool).
  template <class Text>
  bool asciiIn(Text text) const {
    const qsizetype n = mAscii.size();
    if (n == 0) {
      return true;
    }
    const char* needle = mAscii.constData();
    const char last = needle[n - 1];
    for (qsizetype end = n - 1; end < text.size();) {
      const char c = lowerAscii(charAt(text, end));
      if (c == last) {
        qsizetype k = n - 2;
        while (k >= 0 && lowerAscii(charAt(text, end - (n - 1) + k)) == needle[k]) {
          --k;
        }
        if (k < 0) {
          return true;
        }
      }
      end += mSkip[static_cast<unsigned char>(c)];
    }
    return false;
  }

  QStringMatcher mMatcher;
  QByteArray mAscii;  // the text in lower case when it is all ASCII, else null
  std::array<qsizetype, 256> mSkip{};
};

// The fields a search looks in besides the title, as a walk reads them.
const QStringView kWalkedFields[2] = {kArtist, kAlbum};
// Tracks read together, between two looks at the clock (some 60 tracks of 33 keys).
constexpr int kBatch = 64;

// Gives each track among the next kBatch keys of a walk (made with kWalkedFields) to
// `each` with its artist and album as stored; the number of keys walked (0 at the end), and
// in *next the index after the last.
template <class Each>
int forEachTrack(trackStore::KeyWalk& walk, int* next, const Each& each) {
  trackStore::KeyWithoutFullStop plain[kBatch];
  trackStore::Stored values[kBatch * 2];
  const int found = walk.next(plain, kBatch, values, nullptr);
  if (found == 0) {
    return 0;
  }
  *next = plain[found - 1].index + 1;
  for (int k = 0; k < found; ++k) {
    if (general::isTrackKeyWithoutFullStop(plain[k].key)) {
      each(plain[k], values[k * 2], values[k * 2 + 1]);
    }
  }
  return found;
}

// Appends the matching tracks among the next kBatch keys of a walk (made with
// kWalkedFields) to out, and their entry indexes to entries when given; the number of keys
// walked (0 at the end), and in *next the index after the last. Only the tracks' own
// entries are visited (their fields' keys are stepped over); a track's title is its own
// entry's value, tested first, then its artist and album, read straight from the track's
// entry. All are read as they are kept (no value is made of a text). A track that does not
// match is given to missed (its entry index).
template <class Missed>
int scanBatch(trackStore::KeyWalk& walk, const Needle& needle, QStringList& out,
              std::vector<int>* entries, const Missed& missed, int* next) {
  return forEachTrack(walk, next,
                      [&](const trackStore::KeyWithoutFullStop& track,
                          const trackStore::Stored& artist, const trackStore::Stored& album) {
                        if (needle.in(track.value) || needle.in(artist) || needle.in(album)) {
                          out << track.key.toString();
                          if (entries) {
                            entries->push_back(isEmpty(track.value) ? -1 : track.index);
                          }
                        } else {
                          missed(track.index);
                        }
                      });
}

// A miss of a scan whose matches so far are `matches`, kept in misses while they are about
// as few as the matches: past that they go.
void keepMiss(TrackSearch::Misses& misses, int index, qsizetype matches) {
  if (!misses.whole) {
    return;
  }
  if (misses.entries.size() >= std::max<size_t>(4096, static_cast<size_t>(matches))) {
    misses.whole = false;
    std::vector<int>().swap(misses.entries);
  } else {
    misses.entries.push_back(index);
  }
}

// What a helper thread found in one part of the playlist: its matches as scanBatch gives
// them, and (while the scan keeps its misses) each miss with the part's matches before it,
// so that keepMiss sees them in playlist order.
struct Part {
  QStringList ids;
  std::vector<int> entries;
  std::vector<std::pair<int, int>> misses;
};

void scanPart(trackStore::KeyWalk& walk, const Needle& needle, bool keepMisses, Part& part) {
  int next = 0;
  const auto missed = [&](int index) {
    if (keepMisses) {
      part.misses.emplace_back(index, static_cast<int>(part.ids.size()));
    }
  };
  while (scanBatch(walk, needle, part.ids, &part.entries, missed, &next) > 0) {
  }
}

// Appends a character folded as a search compares letters (QString::contains with
// Qt::CaseInsensitive folds each as QChar::toCaseFolded does), in UTF-8. A surrogate, which
// no needle read in the texts holds (textNeedle), matches nothing: it is kept as a NUL.
void appendFolded(std::vector<char>& out, char16_t c) {
  if (c < 0x80) {
    out.push_back(lowerAscii(static_cast<char>(c)));
    return;
  }
  if (QChar::isSurrogate(c)) {
    out.push_back('\0');
    return;
  }
  const auto f = static_cast<char32_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
  if (f < 0x80) {
    out.push_back(static_cast<char>(f));
  } else if (f < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (f >> 6)));
    out.push_back(static_cast<char>(0x80 | (f & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (f >> 12)));
    out.push_back(static_cast<char>(0x80 | ((f >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (f & 0x3F)));
  }
}

// Appends a field's value folded (nothing for a missing one), then a NUL that ends it.
void appendField(std::vector<char>& out, const trackStore::Stored& s) {
  if (s.found) {
    if (!s.value && isAscii(s.text)) {
      for (const char c : s.text) {
        out.push_back(lowerAscii(c));
      }
    } else {
      const QString text = s.toString();
      for (const QChar c : text) {
        appendFolded(out, c.unicode());
      }
    }
  }
  out.push_back('\0');
}

// The needle as the texts hold it (folded, in UTF-8), or nullopt for one they cannot
// answer: one that holds a surrogate (folded with its neighbour, or alone) or a NUL (the
// texts' end of a field).
std::optional<std::string> textNeedle(const QString& text) {
  std::vector<char> folded;
  for (const QChar c : text) {
    if (c.unicode() == 0 || c.isSurrogate()) {
      return std::nullopt;
    }
    appendFolded(folded, c.unicode());
  }
  return std::string(folded.begin(), folded.end());
}

}  // namespace

// Each track's title, artist and album, folded as a search compares them, one after
// another, each ended by a NUL; the tracks in playlist order, one after another. Since a
// needle holds no NUL, it is found in the texts exactly where it is found in one field of
// one track.
struct Texts {
  uint64_t stamp = 0;  // the dictionary's, when they were made
  // Each track's entry index (KeyWithoutFullStop::index), complemented (~index) for a
  // track whose title is empty.
  std::vector<int> entries;
  std::vector<uint32_t> starts;  // where each track's texts begin; one more for the end
  std::vector<char> bytes;
};

namespace {

// Appends the tracks among the next kBatch keys of a walk (made with kWalkedFields) to
// texts; the number of keys walked (0 at the end), and in *next the index after the last.
int textsBatch(trackStore::KeyWalk& walk, Texts& texts, int* next) {
  return forEachTrack(walk, next,
                      [&](const trackStore::KeyWithoutFullStop& track,
                          const trackStore::Stored& artist, const trackStore::Stored& album) {
                        texts.entries.push_back(isEmpty(track.value) ? ~track.index : track.index);
                        texts.starts.push_back(static_cast<uint32_t>(texts.bytes.size()));
                        appendField(texts.bytes, track.value);
                        appendField(texts.bytes, artist);
                        appendField(texts.bytes, album);
                      });
}

// Tracks looked through in the texts between two looks at the clock.
constexpr int kTextTracks = 1024;

// Appends the matches among tracks [from, to) of texts, as scanBatch would append them
// (their identifiers read from dic, for which the texts hold), and gives the others to
// missed.
template <class Missed>
void scanTexts(const fw::Dictionary& dic, const Texts& texts, const std::string& needle, int from,
               int to, QStringList& out, std::vector<int>& entries, const Missed& missed) {
  const std::string_view bytes(texts.bytes.data(), texts.starts[static_cast<size_t>(to)]);
  const auto entryAt = [&](int t) {
    const int e = texts.entries[static_cast<size_t>(t)];
    return e < 0 ? ~e : e;
  };
  std::vector<int> found;
  for (int t = from; t < to;) {
    const size_t at = bytes.find(needle, texts.starts[static_cast<size_t>(t)]);
    // The track the needle was found in (`to` when it was not).
    int hit = to;
    if (at != std::string_view::npos) {
      const auto first = texts.starts.begin() + t + 1;
      hit = static_cast<int>(std::upper_bound(first, texts.starts.begin() + to + 1, at) -
                             texts.starts.begin()) -
            1;
    }
    for (; t < hit; ++t) {
      missed(entryAt(t), found.size());
    }
    if (hit < to) {
      found.push_back(hit);
      ++t;
    }
  }
  // The identifiers, read together.
  std::vector<int> indexes;
  indexes.reserve(found.size());
  for (const int t : found) {
    indexes.push_back(entryAt(t));
  }
  std::vector<trackStore::KeyWithoutFullStop> keys(found.size());
  trackStore::keysWithoutFullStopAt(dic, indexes.data(), static_cast<int>(indexes.size()),
                                    keys.data());
  for (size_t k = 0; k < found.size(); ++k) {
    out << keys[k].key.toString();
    const int e = texts.entries[static_cast<size_t>(found[k])];
    entries.push_back(e < 0 ? -1 : e);
  }
}

}  // namespace

bool matches(const fw::Dictionary& dic, const QString& id, const QString& text) {
  const Needle needle(text);
  const QVariant* title = dic.find(id);
  const TrackEntry track(dic, id);
  return title && (needle.in(title) || needle.in(track.find(trackFields::Field::artist)) ||
                   needle.in(track.find(trackFields::Field::album)));
}

QStringList scan(const fw::Dictionary& dic, const QString& text) {
  QStringList out;
  const Needle needle(text);
  trackStore::KeyWalk walk(dic, 0, kWalkedFields, 2);
  int next = 0;
  while (scanBatch(
             walk, needle, out, nullptr, [](int) {}, &next) > 0) {
  }
  return out;
}

}  // namespace trackSearch

class TrackSearch::Scan : public fw::Thread {
 public:
  Scan(TrackSearch& owner, uint64_t generation, QString text,
       std::shared_ptr<const fw::Dictionary> dic)
      : mOwner(owner),
        mGeneration(generation),
        mText(std::move(text)),
        mDic(std::move(dic)),
        mNeedle(mText),
        mTextNeedle(trackSearch::textNeedle(mText)) {}

  void Run() override {
    try {
      scan();
    } catch (const fw::RuntimeException&) {
      modReusableMethods::debug(QStringLiteral("Error in search thread"));
    }
  }

  uint64_t generation() const { return mGeneration; }

 private:
  void scan() {
    const fw::Dictionary& dic = *mDic;
    modReusableMethods::debug(QStringLiteral("Searching for: ") + mText);
    modReusableMethods::debug(QStringLiteral("Searching ") + QString::number(dic.Count() - 1) +
                              QStringLiteral(" tracks"));
    if (textScan(dic)) {
      return;
    }
    QStringList ids;
    std::vector<int> entries;
    Misses misses;
    const uint64_t stamp = dic.stamp();
    double sliceStart = fw::Microseconds();
    // A walk for each turn: the tracks may come and go while the scan gives way. It goes
    // on from the index after the last track read; no entry is read across a yield.
    int next = 0;
    for (;;) {
      bool more = true;
      if (helpers(dic) > 0) {
        more = parallelTurn(dic, sliceStart, ids, entries, misses, &next);
      } else {
        trackStore::KeyWalk walk(dic, next, trackSearch::kWalkedFields, 2);
        const auto missed = [&](int index) { trackSearch::keepMiss(misses, index, ids.size()); };
        do {
          more = trackSearch::scanBatch(walk, mNeedle, ids, &entries, missed, &next) > 0;
        } while (more && fw::Microseconds() - sliceStart < mOwner.mSliceMicroseconds);
      }
      if (!more) {
        break;
      }
      fw::Thread::YieldToNext();
      if (mOwner.mGeneration != mGeneration) {
        modReusableMethods::debug(
            QStringLiteral("Exiting this search thread - another in progress"));
        return;
      }
      sliceStart = fw::Microseconds();
    }
    if (mOwner.mGeneration == mGeneration) {
      mOwner.finished(mGeneration, std::move(ids), std::move(entries), std::move(misses),
                      dic.stamp() == stamp ? stamp : 0);
    }
  }

  // The scan over the texts made ahead (prepare), while they hold for the dictionary as it
  // stands: they are read in sequence, a part of some kTextTracks tracks at a time, in turns
  // as the dictionary's scan, and each match's identifier from the dictionary. False when
  // they do not hold (or cannot answer for the needle, or stop holding while the scan gives
  // way): the dictionary is scanned then, from its start.
  bool textScan(const fw::Dictionary& dic) {
    const std::shared_ptr<const trackSearch::Texts> texts = mOwner.mTexts;
    if (texts && texts->stamp != dic.stamp()) {
      mOwner.mTexts.reset();  // a stamp never comes back: they will not hold again
      return false;
    }
    if (!texts || !mTextNeedle) {
      return false;
    }
    modReusableMethods::debug(QStringLiteral("Search reads the texts made ahead"));
    QStringList ids;
    std::vector<int> entries;
    Misses misses;
    const auto missed = [&](int index, size_t matches) {
      trackSearch::keepMiss(misses, index, ids.size() + static_cast<qsizetype>(matches));
    };
    const int tracks = static_cast<int>(texts->entries.size());
    double sliceStart = fw::Microseconds();
    for (int t = 0; t < tracks;) {
      const int to = std::min(tracks, t + trackSearch::kTextTracks);
      trackSearch::scanTexts(dic, *texts, *mTextNeedle, t, to, ids, entries, missed);
      t = to;
      if (t < tracks && fw::Microseconds() - sliceStart >= mOwner.mSliceMicroseconds) {
        fw::Thread::YieldToNext();
        if (mOwner.mGeneration != mGeneration) {
          modReusableMethods::debug(
              QStringLiteral("Exiting this search thread - another in progress"));
          return true;
        }
        if (dic.stamp() != texts->stamp) {
          return false;
        }
        sliceStart = fw::Microseconds();
      }
    }
    mOwner.finished(mGeneration, std::move(ids), std::move(entries), std::move(misses),
                    texts->stamp);
    return true;
  }

  // The helper threads a turn of the scan has: none for a short playlist, else as many
  // processors as are idle, at most the owner's limit.
  int helpers(const fw::Dictionary& dic) const {
    if (mOwner.mHelpers == 0 || trackStore::countWithoutFullStop(dic) < mOwner.mParallelFrom) {
      return 0;
    }
    return mOwner.mHelpers > 0 ? mOwner.mHelpers
                               : std::min(kMostHelpers, std::max(0, fw::ProcessorsIdle()));
  }

  // One turn of the scan shared with helper threads: the tracks from index *next on, in
  // parts of some mPartTracks tracks, each walked whole by one thread; this thread and the
  // helpers take parts until the turn is up, then this one waits for the parts the helpers
  // are in (nothing changes the dictionary meanwhile: no other work runs on this thread,
  // and the walks, made here, read and change nothing of it). The parts taken are a run
  // from the first: their results join the scan's in playlist order, and *next is where
  // the first part not taken begins. False once every track has been read.
  bool parallelTurn(const fw::Dictionary& dic, double sliceStart, QStringList& ids,
                    std::vector<int>& entries, Misses& misses, int* next) {
    // The first walk squeezes out removed entries: the indexes are then 0 … Count()-1,
    // the tracks spread over them about evenly (each with its fields).
    std::vector<std::unique_ptr<trackStore::KeyWalk>> walks;
    walks.push_back(
        std::make_unique<trackStore::KeyWalk>(dic, *next, trackSearch::kWalkedFields, 2));
    const int count = dic.Count();
    const int tracks = std::max(1, trackStore::countWithoutFullStop(dic));
    const int step = static_cast<int>(
        std::max<int64_t>(1, static_cast<int64_t>(count) * mOwner.mPartTracks / tracks));
    std::vector<int> bounds{*next};
    while (bounds.back() < count) {
      bounds.push_back(static_cast<int>(std::min<int64_t>(count, int64_t{bounds.back()} + step)));
    }
    if (bounds.size() < 2) {
      return false;
    }
    const size_t parts = bounds.size() - 1;
    walks.front() = std::make_unique<trackStore::KeyWalk>(dic, bounds[0],
                                                          trackSearch::kWalkedFields, 2, bounds[1]);
    for (size_t p = 1; p < parts; ++p) {
      walks.push_back(std::make_unique<trackStore::KeyWalk>(
          dic, bounds[p], trackSearch::kWalkedFields, 2, bounds[p + 1]));
    }
    std::vector<trackSearch::Part> found(parts);
    const bool keepMisses = misses.whole;
    std::atomic<size_t> taken{0};
    std::atomic<bool> over{false};
    std::vector<std::exception_ptr> errors;
    std::mutex errorsLock;
    // Each thread takes parts until the turn is up; this one takes a first part whatever
    // the clock says, so that every turn moves on.
    const auto work = [&](bool first) {
      try {
        for (; !over.load(std::memory_order_relaxed); first = false) {
          if (!first && fw::Microseconds() - sliceStart >= mOwner.mSliceMicroseconds) {
            return;
          }
          const size_t p = taken.fetch_add(1);
          if (p >= parts) {
            return;
          }
          trackSearch::scanPart(*walks[p], mNeedle, keepMisses, found[p]);
        }
      } catch (...) {
        over.store(true);
        const std::lock_guard<std::mutex> lock(errorsLock);
        errors.push_back(std::current_exception());
      }
    };
    std::vector<std::thread> threads;
    const int wanted = helpers(dic);
    for (int h = 0; h < wanted && static_cast<size_t>(h + 1) < parts; ++h) {
      try {
        threads.emplace_back(work, false);
      } catch (const std::system_error&) {
        break;  // this thread does the parts alone
      }
    }
    work(true);
    for (std::thread& t : threads) {
      t.join();
    }
    if (!errors.empty()) {
      std::rethrow_exception(errors.front());
    }
    const size_t done = std::min(taken.load(), parts);
    for (size_t p = 0; p < done; ++p) {
      trackSearch::Part& part = found[p];
      const qsizetype before = ids.size();
      for (const auto& [index, matches] : part.misses) {
        trackSearch::keepMiss(misses, index, before + matches);
      }
      ids.append(std::move(part.ids));
      entries.insert(entries.end(), part.entries.begin(), part.entries.end());
    }
    *next = bounds[done];
    return done < parts;
  }

  static constexpr int kMostHelpers = 7;

  TrackSearch& mOwner;
  const uint64_t mGeneration;
  const QString mText;
  const std::shared_ptr<const fw::Dictionary> mDic;
  const trackSearch::Needle mNeedle;
  const std::optional<std::string> mTextNeedle;
};

// The making of a playlist's search texts (TrackSearch::prepare): in turns as a scan's,
// each reading on from the index after the last track read. A change of the dictionary
// while it gives way ends it, nothing handed over.
class TrackSearch::Build : public fw::Thread {
 public:
  Build(TrackSearch& owner, std::shared_ptr<const fw::Dictionary> dic)
      : mOwner(owner), mDic(std::move(dic)) {}

  void Run() override {
    try {
      build();
    } catch (const fw::RuntimeException&) {
      modReusableMethods::debug(QStringLiteral("Error in search thread"));
    }
  }

  const fw::Dictionary* dictionary() const { return mDic.get(); }
  uint64_t stamp() const { return mStamp; }

 private:
  void build() {
    const fw::Dictionary& dic = *mDic;
    auto texts = std::make_shared<trackSearch::Texts>();
    texts->stamp = mStamp;
    const int tracks = dic.countWithoutFullStopAtMost();
    texts->entries.reserve(static_cast<size_t>(tracks));
    texts->starts.reserve(static_cast<size_t>(tracks) + 1);
    int next = 0;
    bool reserved = false;
    int turns = 1;
    double sliceStart = fw::Microseconds();
    const double began = sliceStart;
    for (;;) {
      trackStore::KeyWalk walk(dic, next, trackSearch::kWalkedFields, 2);
      bool more = true;
      do {
        more = trackSearch::textsBatch(walk, *texts, &next) > 0;
        if (!reserved && texts->entries.size() >= 1024) {
          // Room for all, from the first tracks' lengths (and a little more).
          texts->bytes.reserve(texts->bytes.size() / texts->entries.size() *
                               static_cast<size_t>(tracks) * 9 / 8);
          reserved = true;
        }
      } while (more && fw::Microseconds() - sliceStart < mOwner.mSliceMicroseconds);
      if (texts->bytes.size() > UINT32_MAX / 2) {
        return;  // beyond what the texts' places count (some 40 million tracks)
      }
      if (!more) {
        break;
      }
      fw::Thread::YieldToNext();
      if (dic.stamp() != mStamp) {
        return;
      }
      ++turns;
      sliceStart = fw::Microseconds();
    }
    texts->starts.push_back(static_cast<uint32_t>(texts->bytes.size()));
    modReusableMethods::debug(
        QStringLiteral("Search texts made: %1 tracks, %2 bytes, in %3 turns over %4 ms")
            .arg(texts->entries.size())
            .arg(texts->bytes.size())
            .arg(turns)
            .arg((fw::Microseconds() - began) / 1000.0, 0, 'f', 1));
    mOwner.mTexts = std::move(texts);
  }

  TrackSearch& mOwner;
  const std::shared_ptr<const fw::Dictionary> mDic;
  const uint64_t mStamp = mDic->stamp();
};

TrackSearch::TrackSearch() = default;

TrackSearch::~TrackSearch() {
  cancel();
  mBuild.reset();
}

void TrackSearch::start(const QString& text, std::shared_ptr<const fw::Dictionary> dic) {
  cancel();
  // Texts still being made are not for this scan: its turns go to the scan alone.
  if (mBuild && fw::Thread::Current() != mBuild.get()) {
    mBuild.reset();
  }
  if (!dic) {
    return;
  }
  mScan = std::make_unique<Scan>(*this, mGeneration, text, std::move(dic));
  mScan->Start();
}

void TrackSearch::cancel() {
  ++mGeneration;
  mHaveResults = false;
  mResults.clear();
  mResultEntries.clear();
  mResultMisses = {};
  // A scan that is the current thread (cancel from its own hand-over handler)
  // ends by itself: it sees the new generation.
  if (mScan && fw::Thread::Current() != mScan.get()) {
    if (mScan->State() != fw::Thread::NotRunning) {
      modReusableMethods::debug(QStringLiteral("Exiting this search thread - another in progress"));
    }
    mScan.reset();  // stops it: its stack unwinds now
  }
}

void TrackSearch::prepare(std::shared_ptr<const fw::Dictionary> dic) {
  if (!dic || running() || textsReady(*dic) || dic->countWithoutFullStopAtMost() < mTextsFrom) {
    return;
  }
  if (preparing() && mBuild->dictionary() == dic.get() && mBuild->stamp() == dic->stamp()) {
    return;
  }
  mTexts.reset();  // they hold no more: their memory goes before the new ones are made
  mBuild = std::make_unique<Build>(*this, std::move(dic));
  mBuild->Start();
}

bool TrackSearch::textsReady(const fw::Dictionary& dic) const {
  return mTexts && mTexts->stamp == dic.stamp();
}

bool TrackSearch::preparing() const { return mBuild && mBuild->State() != fw::Thread::NotRunning; }

bool TrackSearch::running() const {
  return mScan && mScan->generation() == mGeneration && mScan->State() != fw::Thread::NotRunning;
}

void TrackSearch::finished(uint64_t generation, QStringList ids, std::vector<int> entries,
                           Misses misses, uint64_t stamp) {
  if (generation != mGeneration) {
    return;
  }
  mResults = std::move(ids);
  mResultEntries = std::move(entries);
  mResultMisses = std::move(misses);
  mResultStamp = stamp;
  mHaveResults = true;
  if (ResultsReady) {
    ResultsReady();
  }
}

bool TrackSearch::takeResults(QStringList* ids, std::vector<int>* entries, uint64_t* stamp,
                              Misses* misses) {
  if (!mHaveResults) {
    return false;
  }
  *ids = std::move(mResults);
  mResults.clear();
  if (entries) {
    *entries = std::move(mResultEntries);
  }
  if (stamp) {
    *stamp = mResultStamp;
  }
  if (misses) {
    *misses = std::move(mResultMisses);
  }
  mResultMisses = {};
  mResultEntries.clear();
  mHaveResults = false;
  return true;
}

void SearchRowFeed::start(QStringList ids, std::vector<int> entries, uint64_t stamp) {
  mIds = std::move(ids);
  mEntries = std::move(entries);
  mStamp = stamp;
  if (mEntries.size() != static_cast<size_t>(mIds.size())) {
    mEntries.clear();
    mStamp = 0;
  }
  mNext = 0;
  mMade = 0;
  mLastBatch = 0;
}

void SearchRowFeed::clear() { start(QStringList()); }

std::vector<fw::ListBox::Row> SearchRowFeed::next(fw::Dictionary& dic, double microseconds,
                                                  QStringList* problems) {
  // Some 64 pending rows take a few microseconds: the clock is read per batch.
  constexpr qsizetype kBatch = 64;
  static_cast<void>(problems);  // the list's maker tells of repairs
  // The first batch has room for every row to come (fw::ListBox::RowStorage): the list
  // takes this vector as its own when it is empty, and then the later batches join it
  // without moving the rows again. A later batch, which the list moves its rows from, has
  // room for about as many rows as the one before: room it never fills would be fresh
  // pages faulted in for nothing
  // (tens of megabytes at 200,000 tracks).
  std::vector<fw::ListBox::Row> rows;
  if (mNext == 0) {
    rows = fw::ListBox::RowStorage(static_cast<size_t>(mIds.size()));
  } else {
    rows.reserve(std::min(static_cast<size_t>(mIds.size() - mNext),
                          2 * static_cast<size_t>(std::max<qsizetype>(mLastBatch, kBatch))));
  }
  const double begin = fw::Microseconds();
  do {
    const qsizetype n = std::min(kBatch, mIds.size() - mNext);
    const size_t before = rows.size();
    if (mStamp != 0 && dic.stamp() == mStamp) {
      // The dictionary is as the scan left it: a track with an entry is listed as
      // found, the others (an empty title) are read.
      for (qsizetype k = mNext; k < mNext + n; ++k) {
        if (mEntries[static_cast<size_t>(k)] >= 0) {
          fw::ListBox::Row& r = rows.emplace_back();
          r.maker = &trackListContents::playlistRowMaker();
          // The identifier moves into the row's tag: its text is not touched again.
          QVariant& tag = r.tags.emplace_back(QMetaType::fromType<QString>());
          static_cast<QString*>(tag.data())->swap(mIds[k]);
        } else {
          trackListContents::appendPendingRows(dic, mIds.constData() + k, 1, nullptr, rows);
        }
      }
    } else {
      trackListContents::appendPendingRows(
          dic, mIds.constData() + mNext, n,
          mEntries.empty() ? nullptr : mEntries.data() + static_cast<size_t>(mNext), rows);
    }
    mNext += n;
    mMade += static_cast<int>(rows.size() - before);
  } while (pending() && fw::Microseconds() - begin < microseconds);
  mLastBatch = static_cast<qsizetype>(rows.size());
  if (!pending()) {
    mIds.clear();
    mEntries.clear();
    mNext = 0;
  }
  return rows;
}
