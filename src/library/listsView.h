#pragma once

#include <QString>

#include <vector>

#include "library/listedTracks.h"
#include "platform/framework/ListBox.h"

namespace fw {
class Dictionary;
}

// What the playlist storage, the library index and the transport need of the
// main window's lists: the track list of the open playlist (its rows read
// through ListedTracks, rows shown, the selection), the playlists list, the
// search field over the track list and the total-time label. It offers
// operations, never the controls. The main window implements it and installs
// itself while it is open; tests install a double. With none installed,
// current() shows nothing and lists no rows (app/installedView.h), and a
// playlist is never saved or exported from it. GUI thread only.
class ListsView : public ListedTracks {
 public:
  ~ListsView() override;

  // ---- the track list (`lstNewPlaylist`) ----
  // Empties the list for a rebuild: shown from its top, no heading sorted,
  // and search results not yet shown never reach it.
  virtual void clearTracks() = 0;
  // The same for a rebuild that refills the list at once with about `rows` rows: the
  // rows it had, in their storage, for the new ones to be written over
  // (fw::ListBox::DeleteAllRowsForRefill), or an empty vector.
  virtual std::vector<fw::ListBox::Row> clearTracksForRefill(size_t rows) {
    static_cast<void>(rows);
    clearTracks();
    return {};
  }
  // The rows the list showed when a search began from the whole playlist, kept aside
  // since: when they show `dic` as it is now (the same playlist, unchanged), they take the
  // list's place in one step, emptied first as clearTracks empties it, and true (the list
  // is then what a rebuild would make of it); else they are dropped, and false.
  virtual bool showKeptTracks(const fw::Dictionary& dic) {
    static_cast<void>(dic);
    return false;
  }
  // Appends rows made by trackRows.h, or pending ones that
  // trackListContents makes when they are needed.
  virtual void addTracks(std::vector<fw::ListBox::Row> rows) = 0;
  // The selected row (the first of several), -1 for none; selecting -1
  // selects nothing.
  virtual int selectedTrack() const = 0;
  virtual void selectTrack(int row) = 0;
  // Row `row` shows the length `time` and counts `micros` in the total.
  virtual void setTrackLength(int row, const QString& time, int64_t micros) = 0;

  // ---- the playlists list (`lstLibrary`) ----
  // Playlist rows (the package folder's name as their tag), headings and
  // spacers (the tags kHeadingTag and kSpacerTag below).
  virtual int playlistCount() const = 0;
  virtual QString playlistTag(int row) const = 0;
  virtual void clearPlaylists() = 0;
  virtual void addPlaylist(const QString& title, const QString& folder) = 0;
  // An unselectable row showing `caption`.
  virtual void addPlaylistHeading(const QString& caption) = 0;
  // Selecting a playlist row opens it in the window.
  virtual void selectPlaylist(int row) = 0;

  // ---- `txtSearch` ----
  // Setting an empty text ends a search: the window's change handler calls
  // general::endSearch.
  virtual QString searchText() const = 0;
  virtual void setSearchText(const QString& text) = 0;
  // `labTotalTime`: the track count and total length under the track list.
  virtual void showTotalTime(const QString& text) = 0;
};

namespace listsView {

// Column-0 tags of the playlists list's rows that are not playlists.
inline constexpr const char* kHeadingTag = "/#heading#/";
inline constexpr const char* kSpacerTag = "/#spacer#/";

// The view with no window: it shows nothing and lists no rows. Doubles
// derive from it and override what they need.
class NoLists : public ListsView {
 public:
  int trackCount() const override { return 0; }
  QString trackCell(int, int) const override { return QString(); }
  QString trackTag(int, int) const override { return QString(); }
  void clearTracks() override {}
  void addTracks(std::vector<fw::ListBox::Row>) override {}
  int selectedTrack() const override { return -1; }
  void selectTrack(int) override {}
  void setTrackLength(int, const QString&, int64_t) override {}
  int playlistCount() const override { return 0; }
  QString playlistTag(int) const override { return QString(); }
  void clearPlaylists() override {}
  void addPlaylist(const QString&, const QString&) override {}
  void addPlaylistHeading(const QString&) override {}
  void selectPlaylist(int) override {}
  QString searchText() const override { return QString(); }
  void setSearchText(const QString&) override {}
  void showTotalTime(const QString&) override {}
};

// Makes `view` the installed one / removes it when it is the installed one.
void install(ListsView* view);
void uninstall(ListsView* view);
// The installed view, or the one no window shows.
ListsView& current();
bool installed();

}  // namespace listsView

namespace general {
// Rebuilds the track list from general::currentPlaylistDic: every track key
// in dictionary order (a track lacking a field is repaired and logged, never
// left out), and the total-time label.
void populateListFromDic();
// The total-time label from the rows the track list holds: the total the list
// keeps as rows come and go, or where some row came without its length (search
// results), their count.
void calcTotalTime();
// The same when the caller has just built the rows of every track of
// general::currentPlaylistDic (made with trackListRow, or pending), in
// dictionary order; totalSeconds, when not negative, is the sum of their
// lengths (else it is read from the rows).
void populateListFromRows(std::vector<fw::ListBox::Row> rows, double totalSeconds = -1);
// The length of track `id` is `seconds`, as its audio was decoded: when the
// stored length is off by more than a second (or unreadable), the track's
// entry, its row and the total take the decoded one and the playlist is
// dirty. Whether it was corrected.
bool correctTrackLength(const QString& id, double seconds);
// Rebuilds the track list as populateListFromDic does, a long playlist in slices between
// events: its rows are made aside, a few milliseconds at a time, while the list goes on
// showing what it showed, and take its place in one step once they stand whole (made
// again from the start when the playlist changes meanwhile). A short playlist is listed
// at once. Any rebuild of the list, or a search, supersedes it.
void refillInSlices();
// Whether such a refill is under way: the list does not show the whole playlist yet.
bool refillPending();
// Ends a refill under way now, the rest of it in one step: for whatever reads or changes
// the list's rows as the whole playlist (a save, a command on the rows).
void finishRefill();
// Drops a refill under way (the list is rebuilt otherwise).
void cancelRefill();
// For tests: playlists from `tracks` tracks on are refilled in slices (20,000 unless set; a
// negative count sets that back), each slice walking `microseconds` (at least a batch of
// tracks; 8,000 unless set).
void setRefillInSlicesForTests(int tracks, double microseconds);
// Empties an active search (refilling the list with every track) so that a
// following save or export sees the whole playlist.
void clearSearch();
// The search field went empty: no search string, every track listed again (refillInSlices).
void endSearch();
}  // namespace general

namespace trackList {
// Appends one playlists-list row per package of the library folder, in the
// order of playlistsListModel::packages.
void populatePlaylistNew();
// Writes the library's `index` file from the playlists list (headings and
// spacers skipped); shows a message when it cannot be written.
void savePlaylistIndexNew();
}  // namespace trackList
