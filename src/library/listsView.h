#pragma once

#include <QString>

#include <vector>

#include "platform/framework/ListBox.h"

// What the playlist storage and the library index need of the main window's
// lists: the track list of the open playlist (rows in, rows out, selection),
// the playlists list, and the search field over the track list. The main
// window implements it and installs itself while it is open; tests install a
// double. With none installed, current() is a view of two lists no window
// shows (app/installedView.h): what is put there is shown nowhere, and a
// playlist is never saved or exported from it. GUI thread only.
class ListsView {
 public:
  virtual ~ListsView();
  // `lstNewPlaylist`: one row per listed track, the track identifier as the
  // tag of column 0.
  virtual fw::ListBox& trackList() = 0;
  // `lstLibrary`: playlist rows (package folder name as the tag of column 0),
  // heading rows and spacer rows.
  virtual fw::ListBox& playlistsList() = 0;
  // `txtSearch`. Setting an empty text ends a search: the window's change
  // handler calls general::endSearch.
  virtual QString searchText() const = 0;
  virtual void setSearchText(const QString& text) = 0;
  // `labTotalTime`: the track count and total length under the track list.
  virtual void showTotalTime(const QString& text) { (void)text; }
  // The track list was emptied for a rebuild: search results not yet shown
  // never reach it.
  virtual void trackListRebuilt() {}
};

namespace listsView {

// Column-0 tags of the playlists list's rows that are not playlists.
inline constexpr const char* kHeadingTag = "/#heading#/";
inline constexpr const char* kSpacerTag = "/#spacer#/";

// Makes `view` the installed one / removes it when it is the installed one.
void install(ListsView* view);
void uninstall(ListsView* view);
// The installed view, or the one no window shows.
ListsView& current();
bool installed();

// Appends an unselectable heading row showing `caption`.
void addHeading(fw::ListBox& list, const QString& caption);

}  // namespace listsView

namespace general {
// Rebuilds the track list from general::currentPlaylistDic: every track key
// in dictionary order (a track lacking a field is repaired and logged, never
// left out), and the total-time label.
void populateListFromDic();
// Has list make its pending track rows from the open playlist's dictionary
// (repairs go to the log).
void makeTrackRowsOnDemand(fw::ListBox& list);
// The total-time label from the rows the track list holds.
void calcTotalTime();
// The same when the caller has just built the rows of every track of
// general::currentPlaylistDic (made with trackListRow, or pending), in
// dictionary order; totalSeconds, when not negative, is the sum of their
// lengths (else it is read from the rows).
void populateListFromRows(std::vector<fw::ListBox::Row> rows, double totalSeconds = -1);
// Empties an active search (refilling the list with every track) so that a
// following save or export sees the whole playlist.
void clearSearch();
// The search field went empty: no search string, every track listed again.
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
