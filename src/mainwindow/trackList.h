#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The track list of the open playlist: one row per listed track. Tag of
// column 0 = track identifier, tag of column 1 = its Media file name, cells 1
// to 10 = title, time, artist, album, type, volume, tempo, semitones, cents,
// balance.
class libPlaylist : public fw::ListBox {
 public:
  explicit libPlaylist(fw::Window& host) : fw::ListBox(host, 11) {}
};

// The library's playlists list: playlist rows (name in column 0, package
// folder name as tag of column 0), heading rows and spacer rows.
class libListbox : public fw::ListBox {
 public:
  static constexpr const char* kHeadingTag = "/#heading#/";
  static constexpr const char* kSpacerTag = "/#spacer#/";
  explicit libListbox(fw::Window& host) : fw::ListBox(host, 1) {}
  // Appends an unselectable heading row showing caption.
  void AddHeading(const QString& caption);
};

// The search field over the track list. Setting its text runs its change
// handler, as the framework's text fields do for code changes too: an empty
// text ends the search and lists every track again.
class SearchField {
 public:
  QString Text() const { return mText; }
  void setText(const QString& text);
  std::function<void()> TextChange;

 private:
  QString mText;
};

// The three lists of the main window that the playlist storage works with.
// Created hidden on first use, on a window of their own that is never shown.
struct MainLists {
  fw::Window host;
  libPlaylist lstNewPlaylist;
  SearchField txtSearch;
  libListbox lstLibrary;
  static MainLists& instance();

 private:
  MainLists();
};

namespace general {
// The dictionary fields (key = track id + "." + field) that a track's row
// shows in cells 2 to 10, then the one kept as tag of column 1. Cell 1 shows
// the value of the track id key itself (the title).
extern const char* const kTrackListFields[10];
// The list row of a track, taking the texts of fields: fields[0] is the value
// of the track key, fields[1 + f] that of kTrackListFields[f].
fw::ListBox::Row trackListRow(const QString& key, QString fields[11]);
// Rebuilds the track list from general::currentPlaylistDic: every track key
// in dictionary order; a missing field of a listed column raises (the list
// is then left empty).
void populateListFromDic();
// The same when the caller has just built the rows of every track of
// general::currentPlaylistDic with trackListRow, in dictionary order.
void populateListFromRows(std::vector<fw::ListBox::Row> rows);
// Empties an active search (refilling the list with every track) so that a
// following save or export sees the whole playlist.
void clearSearch();
}  // namespace general

namespace trackList {
// Appends one playlists-list row per package of the library folder: first in
// the order of the library's `index` file, then the rest; each row shows the
// name read from the package's index.xml.
void populatePlaylistNew();
// Writes the library's `index` file from the playlists list (headings and
// spacers skipped); shows a message when it cannot be written.
void savePlaylistIndexNew();
}  // namespace trackList
