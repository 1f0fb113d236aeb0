#include "library/listsView.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/installedView.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/timecode.h"
#include "app/trackEntry.h"
#include "library/playlistsListModel.h"
#include "library/trackListContents.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Timer.h"

#include <cmath>
#include <limits>
#include <memory>

ListsView::~ListsView() = default;

namespace listsView {

namespace {

InstalledView<ListsView, NoLists> gView;

}  // namespace

void install(ListsView* view) { gView.install(view); }
void uninstall(ListsView* view) { gView.uninstall(view); }
bool installed() { return gView.installed(); }
ListsView& current() { return gView.current(); }

}  // namespace listsView

namespace general {

namespace {

// A whole list refilled after a search, made aside in slices (refillInSlices).
struct Refill {
  std::shared_ptr<fw::Dictionary> dic;
  std::unique_ptr<trackListContents::PendingBuild> build;
};
std::unique_ptr<Refill> gRefill;
fw::Timer* gRefillTimer = nullptr;

// Playlists from this many tracks on are refilled in slices.
constexpr int kRefillInSlicesFrom = 20000;
int gRefillInSlicesFrom = kRefillInSlicesFrom;
// How long one slice walks before the window's next turn.
constexpr double kRefillSliceMicroseconds = 8000;
double gRefillSliceMicroseconds = kRefillSliceMicroseconds;

// Empties the list and its play position, ready for a new playlist.
ListsView& resetList() {
  cancelRefill();
  ListsView& view = listsView::current();
  view.clearTracks();
  general::intCurrentPlay = -1;
  return view;
}

void logFilled(int tracks) {
  modReusableMethods::debug(QStringLiteral("Track list filled with %1 tracks").arg(tracks));
}

}  // namespace

namespace {

// The list shows c, the whole playlist, read from it a moment ago.
void showContents(ListsView& view, trackListContents::Contents c) {
  for (const QString& problem : c.problems) {
    modReusableMethods::debug(problem);
  }
  const int count = static_cast<int>(c.rows.size());
  view.addTracks(std::move(c.rows));
  int64_t kept = 0;
  view.showTotalTime(trackListContents::totalTimeText(
      view.trackCount(),
      view.keptLengthTotal(&kept) ? static_cast<double>(kept) / 1e6 : c.totalSeconds));
  logFilled(count);
}

// The refill's rows stand whole: they take the list's place in one step, which the window
// then paints once.
void landRefill() {
  const std::unique_ptr<Refill> refill = std::move(gRefill);
  if (gRefillTimer != nullptr) {
    gRefillTimer->setRunMode(fw::Timer::RunModes::Off);
  }
  trackListContents::Contents c = refill->build->take();
  ListsView& view = listsView::current();
  view.clearTracks();
  general::intCurrentPlay = -1;
  showContents(view, std::move(c));
}

// The rows the list showed when the search began still show the playlist as it is: they
// take the list's place in one step, as the refill's would once made.
bool landKeptRows(ListsView& view) {
  if (!view.showKeptTracks(*general::currentPlaylistDic)) {
    return false;
  }
  general::intCurrentPlay = -1;
  calcTotalTime();
  modReusableMethods::debug(QStringLiteral("Track list put back as the search found it"));
  logFilled(view.trackCount());
  return true;
}

// One slice of the refill; the walk starts over when the playlist changed since the last.
void refillSlice(double microseconds) {
  if (!gRefill) {
    cancelRefill();
    return;
  }
  if (general::currentPlaylistDic != gRefill->dic) {
    // Another playlist is open: its own fill replaced the list.
    cancelRefill();
    return;
  }
  if (!gRefill->build->holds()) {
    gRefill->build.reset();
    gRefill->build = std::make_unique<trackListContents::PendingBuild>(*gRefill->dic);
  }
  if (gRefill->build->step(microseconds)) {
    landRefill();
  }
}

}  // namespace

void populateListFromRows(std::vector<fw::ListBox::Row> rows, double totalSeconds) {
  const int count = static_cast<int>(rows.size());
  ListsView& view = resetList();
  view.addTracks(std::move(rows));
  int64_t kept = 0;
  if (totalSeconds < 0 || view.keptLengthTotal(&kept)) {
    calcTotalTime();
  } else {
    view.showTotalTime(trackListContents::totalTimeText(view.trackCount(), totalSeconds));
  }
  logFilled(count);
}

void populateListFromDic() {
  if (!general::currentPlaylistDic) {
    resetList();
    return;
  }
  cancelRefill();
  // The list refilled at once: its new rows are written over the rows it had.
  ListsView& view = listsView::current();
  std::vector<fw::ListBox::Row> storage = view.clearTracksForRefill(
      static_cast<size_t>(general::currentPlaylistDic->countWithoutFullStopAtMost()));
  general::intCurrentPlay = -1;
  // Only the rows shown are read: the others are made when first needed.
  showContents(view, trackListContents::buildPending(*general::currentPlaylistDic,
                                                     trackListContents::playlistRowMaker(),
                                                     std::move(storage)));
}

void refillInSlices() {
  cancelRefill();
  if (general::currentPlaylistDic && landKeptRows(listsView::current())) {
    return;
  }
  if (!general::currentPlaylistDic || !listsView::installed() ||
      general::currentPlaylistDic->countWithoutFullStopAtMost() < gRefillInSlicesFrom) {
    populateListFromDic();
    return;
  }
  cancelRefill();
  if (gRefillTimer == nullptr) {
    gRefillTimer = new fw::Timer();  // lives as long as the program
    gRefillTimer->setPeriod(0);
    gRefillTimer->Action = [] { refillSlice(gRefillSliceMicroseconds); };
  }
  gRefill = std::make_unique<Refill>();
  gRefill->dic = general::currentPlaylistDic;
  gRefill->build = std::make_unique<trackListContents::PendingBuild>(*gRefill->dic);
  // The first slice in the command's own turn: a playlist walked within it shows at once.
  refillSlice(gRefillSliceMicroseconds);
  if (gRefill) {
    gRefillTimer->setRunMode(fw::Timer::RunModes::Multiple);
  }
}

bool refillPending() { return gRefill != nullptr; }

void finishRefill() {
  while (gRefill) {
    refillSlice(std::numeric_limits<double>::infinity());
  }
}

void setRefillInSlicesForTests(int tracks, double microseconds) {
  gRefillInSlicesFrom = tracks < 0 ? kRefillInSlicesFrom : tracks;
  gRefillSliceMicroseconds = tracks < 0 ? kRefillSliceMicroseconds : microseconds;
}

void cancelRefill() {
  if (gRefillTimer != nullptr) {
    gRefillTimer->setRunMode(fw::Timer::RunModes::Off);
  }
  gRefill.reset();
}

void calcTotalTime() {
  ListsView& view = listsView::current();
  int64_t kept = 0;
  double seconds = 0;
  if (view.keptLengthTotal(&kept)) {
    seconds = static_cast<double>(kept) / 1e6;
  } else {
    // Rows not made yet are not made for it: their lengths are read from the playlist.
    seconds = general::currentPlaylistDic
                  ? trackListContents::totalSecondsOf(view, *general::currentPlaylistDic)
                  : trackListContents::totalSecondsOf(view);
  }
  view.showTotalTime(trackListContents::totalTimeText(view.trackCount(), seconds));
}

bool correctTrackLength(const QString& id, double seconds) {
  if (!general::currentPlaylistDic || !std::isfinite(seconds) || seconds < 0) return false;
  TrackEntry track(*general::currentPlaylistDic, id);
  if (!track.has(trackFields::Field::time)) return false;
  const QString storedText = track.text(trackFields::Field::time);
  bool ok = false;
  const double stored = trackListContents::lengthSeconds(storedText, &ok);
  if (ok && std::abs(stored - seconds) <= 1.0) return false;
  const QString time = general::getTimecode(seconds);
  modReusableMethods::debug(QStringLiteral("Track length corrected from the audio: ") + storedText +
                            QStringLiteral(" to ") + time);
  track.setValue(trackFields::Field::time, time);
  ListsView& view = listsView::current();
  for (int row = 0, n = view.trackCount(); row < n; ++row) {
    if (view.trackID(row) == id) {
      view.setTrackLength(row, time, trackListContents::lengthMicros(seconds));
      break;
    }
  }
  calcTotalTime();
  general::boolDirty = true;
  return true;
}

void clearSearch() {
  ListsView& view = listsView::current();
  if (!view.searchText().isEmpty()) {
    view.setSearchText(QString());
  }
  finishRefill();
}

void endSearch() {
  general::strSearchString.clear();
  refillInSlices();
}

}  // namespace general

namespace trackList {

void populatePlaylistNew() {
  ListsView& view = listsView::current();
  for (const playlistsListModel::Entry& e : playlistsListModel::packages(general::fileLibrary)) {
    view.addPlaylist(e.title, e.folder);
  }
}

void savePlaylistIndexNew() {
  const ListsView& view = listsView::current();
  QStringList folders;
  for (int r = 0; r < view.playlistCount(); ++r) {
    const QString tag = view.playlistTag(r);
    if (tag == QLatin1String(listsView::kHeadingTag) ||
        tag == QLatin1String(listsView::kSpacerTag)) {
      continue;
    }
    folders << tag;
  }
  general::checkCreateFolders();
  if (!modReusableMethods::stringToFile(general::fileLibrary.Child(QStringLiteral("index")),
                                        playlistsListModel::indexText(folders))) {
    fw::MessageBox(QStringLiteral(
        "There was a problem saving the changes to your playlists, please try again."));
  }
}

}  // namespace trackList
