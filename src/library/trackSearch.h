#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/framework/ListBox.h"

namespace fw {
class Dictionary;
}

// The track search: the tracks of the open playlist whose title, artist or
// album contains a text, letter case ignored.
namespace trackSearch {

// Whether track `id` of dic matches text: its title, else its artist, else
// its album contains it. The artist and album are read only when needed; a
// missing one does not match.
bool matches(const fw::Dictionary& dic, const QString& id, const QString& text);

// Every matching track of dic, in playlist order (the whole scan at once).
QStringList scan(const fw::Dictionary& dic, const QString& text);

// The search texts of a playlist's tracks, made ahead of a search (TrackSearch::prepare)
// so that a long playlist's scan reads them in sequence rather than each track's values
// where they lie in memory (scattered once the playlist has been sorted). They hold for
// the dictionary's stamp they were made at, and are never read for another.
struct Texts;

}  // namespace trackSearch

// One search at a time over the playlist dictionary, scanned by a cooperative
// framework thread on the GUI thread: it reads the live dictionary and gives
// way every few milliseconds, so typing stays responsive on large playlists,
// and between two of its turns nothing it reads can change. On a long playlist
// each turn is shared with helper threads (setHelpers), which read parts of it
// while this thread waits for them at the turn's end: nothing changes it then.
//
// A long playlist's texts can be made ahead (prepare): a scan that finds them holding for
// the dictionary as it stands reads them instead of the dictionary, with the same results.
//
// Each start or cancel begins a new generation. A scan of an older generation
// is stopped and its results never reach takeResults, so a cleared or
// superseded search adds nothing to the list.
//
//   start(text) ──> scan runs, yielding ──> hand-over: results kept,
//                                           ResultsReady raised
//   takeResults() <── the caller's timer, on the GUI stack
//
// GUI thread only.
class TrackSearch {
 public:
  TrackSearch();
  ~TrackSearch();
  TrackSearch(const TrackSearch&) = delete;
  TrackSearch& operator=(const TrackSearch&) = delete;

  // Starts a scan of dic for text (not empty), superseding any earlier one
  // and any results not yet taken.
  void start(const QString& text, std::shared_ptr<const fw::Dictionary> dic);
  // Ends the running scan and drops results not yet taken.
  void cancel();
  // True while a scan of the current generation runs.
  bool running() const;
  // The current generation's results once handed over, in playlist order;
  // taking them empties the hand-over. False when there are none. `entries`
  // (when given) gets each result's entry index in the dictionary at the
  // hand-over (-1 for a track whose title is empty), and `stamp` the
  // dictionary's stamp (fw::Dictionary::stamp) for which they all hold, or 0
  // when it changed while the scan gave way: for SearchRowFeed.
  // The tracks a scan found no match in, while they are about as few as the matches:
  // their entry indexes (as `entries` gives them), and whether that is all of them.
  struct Misses {
    std::vector<int> entries;
    bool whole = true;
  };
  // `misses` (when given) gets the results' Misses.
  bool takeResults(QStringList* ids, std::vector<int>* entries = nullptr, uint64_t* stamp = nullptr,
                   Misses* misses = nullptr);
  uint64_t generation() const { return mGeneration; }

  // Has the search texts of dic's tracks made ahead of a search, in turns on a cooperative
  // thread like a scan's, when the playlist is long (setTextsFrom) and the texts made last
  // do not hold for it as it stands: for a moment when a search is about to be typed (the
  // field takes the focus) or typed on. Nothing is made while a scan runs; a scan started
  // meanwhile stops the making, and a change of the playlist while it gives way drops
  // what was made. The scans' results are the same with the texts or without.
  void prepare(std::shared_ptr<const fw::Dictionary> dic);
  // Whether the texts made hold for dic as it stands; while they are being made.
  bool textsReady(const fw::Dictionary& dic) const;
  bool preparing() const;
  // The playlists whose texts prepare makes: `tracks` tracks or more (20,000 unless set).
  void setTextsFrom(int tracks) { mTextsFrom = tracks; }

  // Raised (from the scan, on the GUI thread) when results are handed over.
  std::function<void()> ResultsReady;

  // How long a scan runs before it gives way (it looks at the clock every 64
  // tracks); 4 ms unless set.
  void setSliceMicroseconds(double us) { mSliceMicroseconds = us; }
  // A playlist of `fromTracks` tracks or more is scanned by this thread and helper
  // threads at once, in parts of about `partTracks` tracks: `helpers` of them, or with -1
  // as many as processors are idle (up to seven); 0 has this thread scan alone. The
  // results are the same either way. -1, 20,000 and 1,024 unless set.
  void setHelpers(int helpers, int fromTracks, int partTracks) {
    mHelpers = helpers;
    mParallelFrom = fromTracks;
    mPartTracks = std::max(1, partTracks);
  }

 private:
  class Scan;
  class Build;
  void finished(uint64_t generation, QStringList ids, std::vector<int> entries, Misses misses,
                uint64_t stamp);

  std::unique_ptr<Scan> mScan;
  uint64_t mGeneration = 0;
  double mSliceMicroseconds = 4000;
  int mHelpers = -1;
  int mParallelFrom = 20000;
  int mPartTracks = 1024;
  bool mHaveResults = false;
  QStringList mResults;
  std::vector<int> mResultEntries;
  Misses mResultMisses;
  uint64_t mResultStamp = 0;
  std::unique_ptr<Build> mBuild;
  std::shared_ptr<const trackSearch::Texts> mTexts;
  int mTextsFrom = 20000;
};

// The rows of a search's results, made a batch at a time: a search that most
// tracks of a large playlist match shows its first rows at once, and the
// window answers between two batches. GUI thread only.
class SearchRowFeed {
 public:
  // Starts on the identifiers ids (in list order), dropping any not yet made.
  // `entries` (may be empty) are where each stood in the dictionary, as
  // TrackSearch hands them over: an id still found there is not looked up; and
  // while the dictionary keeps the `stamp` they were handed over with, an id
  // with an entry is not read at all.
  void start(QStringList ids, std::vector<int> entries = {}, uint64_t stamp = 0);
  void clear();
  bool pending() const { return mNext < mIds.size(); }
  // The rows of the next identifiers, for about `microseconds` (at least one
  // batch), pending as trackListContents::pendingRowsFor gives them: the list
  // makes those it shows, and tells of a track's repairs then (`problems`
  // gets none here).
  std::vector<fw::ListBox::Row> next(fw::Dictionary& dic, double microseconds,
                                     QStringList* problems);
  // The rows made since start.
  int made() const { return mMade; }

 private:
  QStringList mIds;
  std::vector<int> mEntries;
  uint64_t mStamp = 0;
  qsizetype mNext = 0;
  int mMade = 0;
  qsizetype mLastBatch = 0;  // rows the last call gave
};
