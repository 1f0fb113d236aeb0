#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

#include "library/listedTracks.h"
#include "library/trackStore.h"
#include "platform/framework/ListBox.h"

// What the track list shows of the open playlist: the rows of its tracks, the
// total-time label under the list, and finding a track's row. GUI thread only.
//
// A track entry that lacks a field the list shows (or the save writes) is
// repaired, never dropped: the playlist is saved from the list's rows, so a
// track missing from the rows would be missing from the next save.
namespace trackListContents {

// One row per track of dic, in dictionary order, and the sum of their lengths.
struct Contents {
  std::vector<fw::ListBox::Row> rows;
  double totalSeconds = 0;
  // One line per repaired entry or unreadable length, for the log.
  QStringList problems;
};

// Every track of dic in dictionary order. A field missing from a track is
// added to dic (the field's default, or an empty text), so that the row and
// the next save have it; a length that is no timecode counts as 0 seconds.
Contents build(fw::Dictionary& dic);

// Makes pending track rows (fw::ListBox::Row) with makeRow from the dictionary
// that `dic` gives at the time (none: the row stays empty), each repair told
// to `note` when given.
class TrackRowMaker : public fw::ListBox::RowMaker {
 public:
  explicit TrackRowMaker(std::function<fw::Dictionary*()> dic,
                         std::function<void(const QString&)> note = {})
      : mDic(std::move(dic)), mNote(std::move(note)) {}
  void make(fw::ListBox::Row& row) const override;
  // A cell's text read from the track's one field (the title for cell 1); a track that
  // lacks it is left to make, which repairs it.
  void cellTexts(const fw::ListBox::Row* const* rows, int count, int column, QString* texts,
                 bool* given) const override;
  // cellTexts reads the rows' identifiers and the dictionary (Dictionary::peekFields without
  // places) and changes nothing.
  bool cellTextsOnThreads() const override { return true; }

 private:
  std::function<fw::Dictionary*()> mDic;
  std::function<void(const QString&)> mNote;
};

// The open playlist's: rows made from general::currentPlaylistDic, repairs
// written to the log. Lives as long as the program.
const fw::ListBox::RowMaker& playlistRowMaker();

// The same contents with every row pending (fw::ListBox::Row): a row holds only
// its track's identifier (tag 0) until the list makes it with `maker`, so only
// the rows shown are ever read. The total time is read as build reads it.
// Where a track lacks fields, the contents are build's (every row made, tracks
// repaired as build repairs them). No index of the dictionary is asked for, so
// the entries of tracks removed before (a cut's) are stepped over, not
// squeezed out here.
// The rows are written over those of `storage` when it is given (fw::ListBox::Row::
// reuseAsPending), then into its room: a list's own rows, handed over as the list is
// emptied for them (fw::ListBox::DeleteAllRowsForRefill), so that a long list refilled
// neither allocates nor frees a row's memory. Rows of it beyond the tracks' are dropped.
Contents buildPending(fw::Dictionary& dic, const fw::ListBox::RowMaker& maker = playlistRowMaker(),
                      std::vector<fw::ListBox::Row> storage = {});

// buildPending in steps, for a long playlist refilled between events: each step walks
// on for about the time given (at least one batch of tracks), and take gives what
// buildPending gives once a step has returned true. The walk stands only while the
// dictionary stays as it was (holds): after any change it must be made again. Rows
// written aside in slices are mapped a piece ahead of the walk, not all at once.
class PendingBuild {
 public:
  PendingBuild(fw::Dictionary& dic, const fw::ListBox::RowMaker& maker = playlistRowMaker(),
               std::vector<fw::ListBox::Row> storage = {});
  PendingBuild(const PendingBuild&) = delete;
  PendingBuild& operator=(const PendingBuild&) = delete;
  // True once every track has its row.
  bool step(double microseconds);
  bool done() const { return mDone; }
  // Whether the dictionary is still the one the walk began on, unchanged.
  bool holds() const;
  // The contents, once done (a dictionary in which a track lacks fields is built whole by
  // build, which repairs it).
  Contents take();

 private:
  void grow(size_t rows);
  fw::Dictionary& mDic;
  const fw::ListBox::RowMaker& mMaker;
  trackStore::KeyWalk mWalk;
  uint64_t mStamp;
  int mAtMost;
  Contents mOut;
  size_t mGiven = 0;
  size_t mCount = 0;
  size_t mMost = 0;
  size_t mMapped = 0;  // rows of mOut.rows' storage mapped (or given)
  bool mAllComplete = true;
  bool mDone = false;
};

// Pending rows (fw::ListBox::Row) of the tracks `ids`, in that order: an id
// that is no longer a track of dic, or whose title is empty, gets no row.
// `entries` (may be null) gives for each id the entry index where it stood: an
// id still found there is read there, without a lookup.
std::vector<fw::ListBox::Row> pendingRowsFor(
    const fw::Dictionary& dic, const QStringList& ids, const int* entries = nullptr,
    const fw::ListBox::RowMaker& maker = playlistRowMaker());
// The same for ids[0 … count), appended to rows.
void appendPendingRows(const fw::Dictionary& dic, const QString* ids, qsizetype count,
                       const int* entries, std::vector<fw::ListBox::Row>& rows,
                       const fw::ListBox::RowMaker& maker = playlistRowMaker());

// Makes a pending row of dic's track (its tag 0): its cells and tag 1 as
// build gives them, the track repaired as rowsFor repairs it. A row whose
// track is gone keeps empty cells.
void makeRow(fw::Dictionary& dic, fw::ListBox::Row& row, QStringList* problems);

// The rows of the tracks `ids`, in that order, repaired as build does. An id
// that is no longer a track of dic, or whose title is empty, gets no row.
std::vector<fw::ListBox::Row> rowsFor(fw::Dictionary& dic, const QStringList& ids,
                                      QStringList* problems);

// The seconds of a length text "hh:mm:ss.mmm" (read as general::timeToSeconds
// reads it: "1:2:5" is 3725); 0 and *ok false when the text has fewer than
// three fields or gives no length a track can have (below 0, above
// trackFields::kLongestTime, not finite). The text itself is left as it is.
double lengthSeconds(const QString& time, bool* ok);

// A length in whole microseconds, as the track list keeps it with each row
// (fw::ListBox::Row::amount) and adds it up: sums of these are exact, so a
// total kept as rows come and go equals a count over the rows. A length that
// is not finite counts 0; one beyond ±10^7 seconds counts as that.
int64_t lengthMicros(double seconds);

// "N track(s), hh:mm:ss total time": "track" for one, "tracks" otherwise;
// the fraction of a second is dropped.
QString totalTimeText(int tracks, double seconds);

// The sum of the lengths (lengthMicros) of dic's tracks whose own entries stand at
// indexes[0 … count) (a track's title entry, as a search hands them over), read there
// without a lookup; and of the tracks `ids` (a track dic lacks counts 0).
int64_t lengthMicrosAt(const fw::Dictionary& dic, const int* indexes, int count);
int64_t lengthMicrosOf(const fw::Dictionary& dic, const QStringView* ids, int count);

// The sum of the lengths in column 2 of the list's rows, each taken in whole
// microseconds (unreadable ones count 0, each noted in problems when given).
double totalSecondsOf(const ListedTracks& list, QStringList* problems = nullptr);
// The same, the lengths of rows not made yet read from dic (a track it lacks
// counts 0), so that no row is made for it.
double totalSecondsOf(const ListedTracks& list, const fw::Dictionary& dic);

}  // namespace trackListContents
