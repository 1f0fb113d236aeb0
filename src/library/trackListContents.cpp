#include "library/trackListContents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/timecode.h"
#include "app/trackFields.h"
#include "library/playlistKeys.h"
#include "library/trackRows.h"
#include "library/trackStore.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/Memory.h"

namespace trackListContents {

namespace {

// The text a missing field is repaired with: its default, else a value that
// reads back as the neutral setting.
QString repairText(const trackFields::FieldSpec& f) {
  if (f.defaultText) {
    return QString::fromLatin1(f.defaultText);
  }
  switch (f.convert) {
    case trackFields::Convert::Timecode:
      return QStringLiteral("00:00:00.000");
    case trackFields::Convert::BassBands:
    case trackFields::Convert::TrebleBands:
      return QStringLiteral("1200,1200,1200,1200,1200");
    default:
      return QString();
  }
}

// Whether every track has field f under its own key with f's suffix: all fields but its
// key and its title (the track's own key) and its markers, which a track added from an
// audio file or pasted has no entries for until markers are saved for it.
bool everyTrackHas(const trackFields::FieldSpec& f) {
  return f.convert != trackFields::Convert::Key && f.convert != trackFields::Convert::Title &&
         f.field != trackFields::Field::markerlabels && f.field != trackFields::Field::markerlocs;
}

// Adds the fields that track `id` lacks; true when it lacked any.
bool repairTrack(fw::Dictionary& dic, const QString& id, QStringList* problems) {
  QStringList missing;
  for (const trackFields::FieldSpec& f : trackFields::kFields) {
    if (!everyTrackHas(f)) {
      continue;
    }
    const QString key = trackFields::trackKey(id, f.field);
    if (!dic.HasKey(key)) {
      dic.setValue(key, repairText(f));
      missing << QLatin1String(f.attribute);
    }
  }
  if (!missing.isEmpty() && problems) {
    *problems
        << QStringLiteral("Track %1 lacked %2; repaired").arg(id, missing.join(QLatin1Char(',')));
  }
  return !missing.isEmpty();
}

void repairAll(fw::Dictionary& dic, QStringList* problems) {
  QStringList ids;
  for (int i = 0; i < dic.Count(); ++i) {
    if (trackStore::keyHasFullStop(dic, i)) {  // a field's key: its text is not read
      continue;
    }
    const QStringView key = dic.keyView(i);
    if (general::isTrackKey(key)) {
      ids << key.toString();
    }
  }
  for (const QString& id : ids) {
    repairTrack(dic, id, problems);
  }
}

// The field shown in each cell 1 to 10 (cell 1 is the title), and the one kept
// as tag of column 1.
struct Layout {
  std::array<const trackFields::FieldSpec*, 11> cells{};  // [0] unused
  const trackFields::FieldSpec* tag1 = nullptr;
};

const Layout& layout() {
  static const Layout l = [] {
    Layout out;
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (f.listCell >= 1 && f.listCell <= 10) {
        out.cells[static_cast<size_t>(f.listCell)] = &f;
      }
      if (f.listTag == 1) {
        out.tag1 = &f;
      }
    }
    return out;
  }();
  return l;
}

}  // namespace

double lengthSeconds(const QString& time, bool* ok) {
  // The usual "hh:mm:ss.mmm" straight from its digits, to the same double as
  // the general reading (the seconds as one correctly rounded quotient).
  if (time.size() == 12 && time[2] == QLatin1Char(':') && time[5] == QLatin1Char(':') &&
      time[8] == QLatin1Char('.')) {
    int d[9];
    int n = 0;
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
      const char16_t c = time[i].unicode();
      if (c < u'0' || c > u'9') break;
      d[n++] = c - u'0';
    }
    if (n == 9) {
      const double hours = d[0] * 10 + d[1];
      const double minutes = d[2] * 10 + d[3];
      const double secs = ((d[4] * 10 + d[5]) * 1000 + d[6] * 100 + d[7] * 10 + d[8]) / 1000.0;
      *ok = true;
      return minutes * 60.0 + hours * 3600.0 + secs;
    }
  }
  // Any other text as the timecode reader reads it. A length no track can have
  // (below 0, beyond the longest timecode, not finite) is not one: it counts 0.
  try {
    const double s = general::timeToSeconds(time);
    *ok = std::isfinite(s) && s >= 0 && s <= trackFields::kLongestTime;
    return *ok ? s : 0;
  } catch (const fw::RuntimeException&) {
    *ok = false;
    return 0;
  }
}

namespace {
// Adds the seconds of one row's length to total; an unreadable one counts 0.
void addLength(double& total, const QString& id, const QString& time, QStringList* problems) {
  bool ok = false;
  total += lengthSeconds(time, &ok);
  if (!ok && problems) {
    *problems << QStringLiteral("Track %1 has no readable length: \"%2\"").arg(id, time);
  }
}
}  // namespace

Contents build(fw::Dictionary& dic) {
  Contents out;
  try {
    out.rows = general::trackListRows(dic);
  } catch (const fw::KeyNotFoundException&) {
    repairAll(dic, &out.problems);
    out.rows = general::trackListRows(dic);
  }
  for (const fw::ListBox::Row& r : out.rows) {
    addLength(out.totalSeconds, r.tags[0].toString(), r.cells.value(2), &out.problems);
  }
  return out;
}

namespace {
std::vector<fw::ListBox::Row> rowsOf(fw::Dictionary& dic, const QStringList& ids,
                                     QStringList* problems, bool untitled);
}  // namespace

std::vector<fw::ListBox::Row> rowsFor(fw::Dictionary& dic, const QStringList& ids,
                                      QStringList* problems) {
  return rowsOf(dic, ids, problems, false);
}

namespace {

// The rows of rowsFor; with `untitled`, a track whose title is empty has one too.
std::vector<fw::ListBox::Row> rowsOf(fw::Dictionary& dic, const QStringList& ids,
                                     QStringList* problems, bool untitled) {
  // The fields a track is repaired with when it lacks them: all but its key and title.
  // Its row shows cells 2 to 10 and tag 1 from among them.
  struct Fields {
    std::vector<QString> suffixes;
    std::array<size_t, 10> shown{};  // where cells 2 to 10 and tag 1 stand in suffixes
  };
  static const Fields fields = [] {
    Fields out;
    const Layout& l = layout();
    std::array<const trackFields::FieldSpec*, 10> shown{};
    for (size_t c = 2; c <= 10; ++c) shown[c - 2] = l.cells[c];
    shown[9] = l.tag1;
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (!everyTrackHas(f)) {
        continue;
      }
      for (size_t c = 0; c < shown.size(); ++c) {
        if (shown[c] == &f) out.shown[c] = out.suffixes.size();
      }
      out.suffixes.push_back(trackFields::keySuffix(f.field));
    }
    return out;
  }();
  const size_t perTrack = fields.suffixes.size() + 1;

  // A track's own key (the stem itself), then its fields.
  static const std::vector<QStringView> keySuffixes = [] {
    std::vector<QStringView> out{QStringView(u"", 0)};
    for (const QString& suffix : fields.suffixes) out.emplace_back(suffix);
    return out;
  }();

  std::vector<fw::ListBox::Row> rows;
  rows.reserve(static_cast<size_t>(ids.size()));
  // A batch of tracks at a time: each track's entries are found from its identifier
  // at once (peekFields), the tracks' reads overlapping, and read as they are kept (no
  // value is made of a text).
  constexpr qsizetype kBatch = 16;
  QStringView stems[kBatch];
  std::vector<trackStore::Stored> found(static_cast<size_t>(kBatch) * perTrack);
  qsizetype next = 0;
  while (next < ids.size()) {
    const qsizetype start = next;
    const qsizetype n = std::min(kBatch, ids.size() - start);
    for (qsizetype t = 0; t < n; ++t) {
      stems[t] = ids[start + t];
    }
    trackStore::peekFields(dic, stems, static_cast<int>(n), keySuffixes.data(),
                           static_cast<int>(perTrack), found.data());
    for (qsizetype t = 0; t < n; ++t) {
      next = start + t + 1;
      const QString& id = ids[start + t];
      const trackStore::Stored* track = &found[static_cast<size_t>(t) * perTrack];
      if (!general::isTrackKey(id) || !track[0].found) {
        continue;
      }
      QString texts[11];
      texts[0] = track[0].toString();
      if (texts[0].isEmpty() && !untitled) {
        continue;
      }
      bool complete = true;
      for (size_t f = 1; f < perTrack && complete; ++f) {
        complete = track[f].found;
      }
      if (!complete) {
        // The dictionary changes: the tracks after this one are looked up again.
        repairTrack(dic, id, problems);
        for (size_t c = 0; c < fields.shown.size(); ++c) {
          texts[c + 1] = dic.Value(id + fields.suffixes[fields.shown[c]]).toString();
        }
        rows.push_back(general::trackListRow(id, texts));
        break;
      }
      for (size_t c = 0; c < fields.shown.size(); ++c) {
        texts[c + 1] = track[1 + fields.shown[c]].toString();
      }
      rows.push_back(general::trackListRow(id, texts));
    }
  }
  return rows;
}

}  // namespace

namespace {

// The seconds of a stored length, read as lengthSeconds reads its text; the
// usual "hh:mm:ss.mmm" kept as UTF-8 is read from its bytes.
double storedSeconds(const trackStore::Stored& s, bool* ok) {
  if (!s.value && s.text.size() == 12 && s.text[2] == ':' && s.text[5] == ':' && s.text[8] == '.') {
    int d[9];
    int n = 0;
    for (int i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
      const char c = s.text[i];
      if (c < '0' || c > '9') break;
      d[n++] = c - '0';
    }
    if (n == 9) {
      const double hours = d[0] * 10 + d[1];
      const double minutes = d[2] * 10 + d[3];
      const double secs = ((d[4] * 10 + d[5]) * 1000 + d[6] * 100 + d[7] * 10 + d[8]) / 1000.0;
      *ok = true;
      return minutes * 60.0 + hours * 3600.0 + secs;
    }
  }
  return lengthSeconds(s.toString(), ok);
}

// The suffixes of the fields a complete track has (everyTrackHas).
const std::vector<QStringView>& trackFieldSuffixes() {
  static const std::vector<QString> suffixes = [] {
    std::vector<QString> out;
    for (const trackFields::FieldSpec& f : trackFields::kFields) {
      if (everyTrackHas(f)) {
        out.push_back(trackFields::keySuffix(f.field));
      }
    }
    return out;
  }();
  static const std::vector<QStringView> views(suffixes.begin(), suffixes.end());
  return views;
}

}  // namespace

namespace {

// What a walk for pending rows reads of each track: its length, and whether it has every
// field a complete track has.
const QStringView* timeField() {
  static const QString kTime = trackFields::keySuffix(trackFields::Field::time);
  static const QStringView kTimeField[1] = {kTime};
  return kTimeField;
}

}  // namespace

PendingBuild::PendingBuild(fw::Dictionary& dic, const fw::ListBox::RowMaker& maker,
                           std::vector<fw::ListBox::Row> storage)
    : mDic(dic),
      mMaker(maker),
      // One pass over the tracks' own entries (their fields' keys are stepped over, and so
      // are the entries of tracks removed since, a cut's), a batch at a time: each track's
      // row, its length, and whether it has every field. Nothing here needs an index.
      mWalk(dic, timeField(), 1, trackFieldSuffixes().data(),
            static_cast<int>(trackFieldSuffixes().size())),
      mStamp(dic.stamp()),
      mAtMost(dic.countWithoutFullStopAtMost()) {
  // The rows given are written over, one new row on each (see step).
  mOut.rows = std::move(storage);
  mGiven = mOut.rows.size();
  mMost = static_cast<size_t>(mWalk.atMost());
  mMapped = mOut.rows.capacity();
}

bool PendingBuild::holds() const {
  return mDic.stamp() == mStamp && mDic.countWithoutFullStopAtMost() == mAtMost;
}

void PendingBuild::grow(size_t rows) {
  // Room the rows given lack is had when they run out (the count of keys is a few more
  // than the tracks: the playlist's own keys), for every row the walk may still give;
  // its pages are had from the system in one call for many rows rather than one fault
  // per page, as far ahead as the step needs (`rows`), a piece at a time for a build in
  // slices. The list keeps a sixteenth more room than the walk may give, so that the
  // rows a paste or an import adds next are put after these rather than all of them
  // moved to storage of their own.
  if (mOut.rows.size() == mOut.rows.capacity()) {
    const size_t room = std::max(mMost + mMost / 16, 2 * mOut.rows.size());
    mOut.rows.reserve(room);
    mMapped = mOut.rows.size();
  }
  const size_t want = std::min(mOut.rows.capacity(), mOut.rows.size() + rows);
  if (want > mMapped) {
    fw::MapPagesNow(mOut.rows.data() + mMapped, mOut.rows.data() + want);
    mMapped = want;
  }
}

bool PendingBuild::step(double microseconds) {
  if (mDone) {
    return true;
  }
  const double began = fw::Microseconds();
  // Rows mapped ahead at a time: some 300 KiB, a millisecond or two of faults.
  constexpr size_t kMapAhead = 4096;
  constexpr int kBatch = 64;
  trackStore::KeyWithoutFullStop keys[kBatch];
  trackStore::Stored times[kBatch];
  bool complete[kBatch];
  for (;;) {
    const int n = mWalk.next(keys, kBatch, times, complete);
    if (n == 0) {
      mDone = true;
      return true;
    }
    for (int k = 0; k < n; ++k) {
      if (!general::isTrackKeyWithoutFullStop(keys[k].key)) {
        continue;
      }
      mAllComplete = mAllComplete && complete[k];
      bool ok = false;
      const double seconds = times[k].found ? storedSeconds(times[k], &ok) : 0;
      mOut.totalSeconds += seconds;
      // A row given (the list's own, which it held before) is written over in place: its
      // memory is neither freed nor had afresh, the id goes into its first tag's text.
      if (mCount == mOut.rows.size()) {
        if (mCount == mMapped) {
          grow(std::isfinite(microseconds) ? kMapAhead : mMost);
        }
        mOut.rows.emplace_back();
      }
      // The rows given lie in the order they are written over, but the texts they hold are
      // spread over the heap: each is asked for some rows ahead, so that it has come by the
      // time its row is reached (a refill of 200,000 rows took a fifth less time).
      constexpr size_t kAhead = 16;
      if (mCount + kAhead < mOut.rows.size()) {
        mOut.rows[mCount + kAhead].prefetchForReuse();
      }
      mOut.rows[mCount++].reuseAsPending(mMaker, keys[k].key, lengthMicros(seconds));
      if (!ok) {
        mOut.problems << QStringLiteral("Track %1 has no readable length: \"%2\"")
                             .arg(keys[k].key.toString(), times[k].toString());
      }
    }
    if (fw::Microseconds() - began >= microseconds) {
      return false;
    }
  }
}

Contents PendingBuild::take() {
  // A track that lacks a field is repaired by build, with every row made.
  if (!mAllComplete) {
    return build(mDic);
  }
  // Rows given beyond the tracks (a list that held more rows than the playlist has now).
  if (mCount < mGiven) {
    mOut.rows.erase(mOut.rows.begin() + static_cast<std::ptrdiff_t>(mCount), mOut.rows.end());
  }
  return std::move(mOut);
}

Contents buildPending(fw::Dictionary& dic, const fw::ListBox::RowMaker& maker,
                      std::vector<fw::ListBox::Row> storage) {
  PendingBuild build(dic, maker, std::move(storage));
  build.step(std::numeric_limits<double>::infinity());
  return build.take();
}

std::vector<fw::ListBox::Row> pendingRowsFor(const fw::Dictionary& dic, const QStringList& ids,
                                             const int* entries,
                                             const fw::ListBox::RowMaker& maker) {
  std::vector<fw::ListBox::Row> rows;
  rows.reserve(static_cast<size_t>(ids.size()));
  appendPendingRows(dic, ids.constData(), ids.size(), entries, rows, maker);
  return rows;
}

void appendPendingRows(const fw::Dictionary& dic, const QString* ids, qsizetype count,
                       const int* entries, std::vector<fw::ListBox::Row>& rows,
                       const fw::ListBox::RowMaker& maker) {
  constexpr qsizetype kBatch = 64;
  QStringView views[kBatch];
  qsizetype asked[kBatch];
  int at[kBatch];
  trackStore::KeyWithoutFullStop there[kBatch];
  trackStore::Stored titles[kBatch];
  trackStore::Stored found[kBatch];
  for (qsizetype start = 0; start < count; start += kBatch) {
    const qsizetype n = std::min(kBatch, count - start);
    // Where the ids stood, read for the batch at once (the entries lie far apart).
    for (qsizetype k = 0; k < n; ++k) {
      at[k] = entries ? entries[start + k] : -1;
    }
    trackStore::keysWithoutFullStopAt(dic, at, static_cast<int>(n), there);
    int lookups = 0;
    for (qsizetype k = 0; k < n; ++k) {
      const QString& id = ids[start + k];
      if (there[k].index >= 0 && there[k].key == id) {
        titles[k] = there[k].value;
        continue;
      }
      titles[k] = {};
      views[lookups] = id;
      asked[lookups++] = k;
    }
    if (lookups > 0) {
      trackStore::peekMany(dic, views, lookups, found);
      for (int l = 0; l < lookups; ++l) {
        titles[asked[l]] = found[l];
      }
    }
    for (qsizetype k = 0; k < n; ++k) {
      const trackStore::Stored& title = titles[k];
      const QString& id = ids[start + k];
      // An id found at its entry is a key without a full stop.
      if (!title.found || !(there[k].index >= 0 ? general::isTrackKeyWithoutFullStop(id)
                                                : general::isTrackKey(id))) {
        continue;
      }
      const bool empty = !title.value ? title.text.isEmpty()
                         : title.value->typeId() == QMetaType::QString
                             ? static_cast<const QString*>(title.value->constData())->isEmpty()
                             : title.value->toString().isEmpty();
      if (empty) {
        continue;
      }
      fw::ListBox::Row& r = rows.emplace_back();
      r.maker = &maker;
      r.tags.emplace_back(id);
    }
  }
}

void makeRow(fw::Dictionary& dic, fw::ListBox::Row& row, QStringList* problems) {
  if (row.tags.empty()) {
    return;
  }
  std::vector<fw::ListBox::Row> made =
      rowsOf(dic, QStringList{row.tags[0].toString()}, problems, true);
  if (made.empty()) {
    return;
  }
  fw::ListBox::Row& m = made.front();
  row.cells = std::move(m.cells);
  if (row.tags.size() < m.tags.size()) {
    row.tags.resize(m.tags.size());
  }
  for (size_t t = 1; t < m.tags.size(); ++t) {  // the tags given stand
    if (!row.tags[t].isValid()) {
      row.tags[t] = std::move(m.tags[t]);
    }
  }
}

void TrackRowMaker::make(fw::ListBox::Row& row) const {
  fw::Dictionary* dic = mDic ? mDic() : nullptr;
  if (!dic) {
    return;
  }
  QStringList problems;
  makeRow(*dic, row, &problems);
  if (mNote) {
    for (const QString& p : problems) {
      mNote(p);
    }
  }
}

void TrackRowMaker::cellTexts(const fw::ListBox::Row* const* rows, int count, int column,
                              QString* texts, bool* given) const {
  // Cell 0 is empty; a row without a dictionary, without an identifier or of a key that is
  // no track's is made empty.
  fw::Dictionary* dic = mDic ? mDic() : nullptr;
  const bool shown = column >= 1 && column <= 10;
  for (int k = 0; k < count; ++k) {
    if (!dic || !shown || rows[k]->tags.empty()) {
      texts[k] = QString();
      given[k] = true;
    }
  }
  if (!dic || !shown) {
    return;
  }
  // The track key itself (its title), and the field the cell shows.
  static const std::array<QString, 11> suffixes = [] {
    std::array<QString, 11> out;
    for (size_t c = 2; c <= 10; ++c) {
      out[c] = trackFields::keySuffix(layout().cells[c]->field);
    }
    return out;
  }();
  const QStringView fields[2] = {QStringView(u"", 0), suffixes[static_cast<size_t>(column)]};
  const int asked = column == 1 ? 1 : 2;
  constexpr int kBatch = 64;
  QString ids[kBatch];
  QStringView stems[kBatch];
  int of[kBatch];
  trackStore::Stored found[kBatch * 2];
  for (int start = 0; start < count; start += kBatch) {
    int n = 0;
    for (int k = start; k < std::min(count, start + kBatch); ++k) {
      if (rows[k]->tags.empty()) {
        continue;
      }
      ids[n] = rows[k]->tags[0].toString();
      stems[n] = ids[n];
      of[n++] = k;
    }
    trackStore::peekFields(*dic, stems, n, fields, asked, found);
    for (int i = 0; i < n; ++i) {
      const trackStore::Stored* track = &found[i * asked];
      const int k = of[i];
      if (!general::isTrackKey(ids[i]) || !track[0].found) {
        texts[k] = QString();  // no row is made of it
        given[k] = true;
      } else if (track[asked - 1].found) {
        texts[k] = track[asked - 1].toString();
        given[k] = true;
      }
    }
  }
}

const fw::ListBox::RowMaker& playlistRowMaker() {
  static const TrackRowMaker maker([] { return general::currentPlaylistDic.get(); },
                                   [](const QString& p) { modReusableMethods::debug(p); });
  return maker;
}

QString totalTimeText(int tracks, double seconds) {
  // Minutes and seconds as the timecode gives them; the hours whole, of two digits at
  // least: the timecode keeps their last two digits only, and a long playlist's total
  // (from a hundred hours on: some 1,500 songs) would read as a few hours.
  const QString time = general::getTimecode(seconds);
  const double hours = std::floor(std::floor(seconds) / 3600.0);
  const QString hoursText = hours >= 100 ? QString::number(hours, 'f', 0) : time.left(2);
  return QString::number(tracks) +
         (tracks == 1 ? QStringLiteral(" track, ") : QStringLiteral(" tracks, ")) + hoursText +
         time.mid(2, time.size() - 6) + QStringLiteral(" total time");
}

int64_t lengthMicros(double seconds) {
  constexpr double kLimit = 1e13;  // microseconds: 50,000 tracks this long still add up
  if (!std::isfinite(seconds)) {
    return 0;
  }
  return std::llround(std::clamp(seconds * 1e6, -kLimit, kLimit));
}

namespace {

// The lengths of `count` tracks added up, read 64 at a time: peek(start, n, times) reads
// the time fields of the tracks start … start + n into times.
template <typename Peek>
int64_t addedLengthMicros(int count, const Peek& peek) {
  constexpr int kBatch = 64;
  trackStore::Stored times[kBatch];
  int64_t total = 0;
  for (int start = 0; start < count; start += kBatch) {
    const int n = std::min(kBatch, count - start);
    peek(start, n, times);
    for (int k = 0; k < n; ++k) {
      bool ok = false;
      total += times[k].found ? lengthMicros(storedSeconds(times[k], &ok)) : 0;
    }
  }
  return total;
}

const QString& timeSuffix() {
  static const QString kTime = trackFields::keySuffix(trackFields::Field::time);
  return kTime;
}

}  // namespace

int64_t lengthMicrosAt(const fw::Dictionary& dic, const int* indexes, int count) {
  const QStringView time(timeSuffix());
  return addedLengthMicros(count, [&](int start, int n, trackStore::Stored* times) {
    trackStore::peekFieldsAt(dic, indexes + start, n, &time, 1, times);
  });
}

int64_t lengthMicrosOf(const fw::Dictionary& dic, const QStringView* ids, int count) {
  const QStringView time(timeSuffix());
  return addedLengthMicros(count, [&](int start, int n, trackStore::Stored* times) {
    trackStore::peekFields(dic, ids + start, n, &time, 1, times);
  });
}

double totalSecondsOf(const ListedTracks& list, QStringList* problems) {
  int64_t total = 0;
  for (int r = 0; r < list.trackCount(); ++r) {
    const QString time = list.trackCell(r, 2);
    bool ok = false;
    total += lengthMicros(lengthSeconds(time, &ok));
    if (!ok && problems) {
      *problems
          << QStringLiteral("Track %1 has no readable length: \"%2\"").arg(list.trackID(r), time);
    }
  }
  return static_cast<double>(total) / 1e6;
}

double totalSecondsOf(const ListedTracks& list, const fw::Dictionary& dic) {
  static const QString kTime = trackFields::keySuffix(trackFields::Field::time);
  const QStringView time(kTime);
  int64_t total = 0;
  QStringList ids;
  for (int r = 0; r < list.trackCount(); ++r) {
    if (list.trackMade(r)) {
      bool ok = false;
      total += lengthMicros(lengthSeconds(list.trackCell(r, 2), &ok));
    } else {
      ids << list.trackID(r);
    }
  }
  const std::vector<QStringView> stems(ids.cbegin(), ids.cend());
  std::vector<trackStore::Stored> times(stems.size());
  trackStore::peekFields(dic, stems.data(), static_cast<int>(stems.size()), &time, 1, times.data());
  for (const trackStore::Stored& t : times) {
    bool ok = false;
    total += t.found ? lengthMicros(storedSeconds(t, &ok)) : 0;
  }
  return static_cast<double>(total) / 1e6;
}

}  // namespace trackListContents
