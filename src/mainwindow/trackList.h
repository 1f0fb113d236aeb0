#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "library/trackRows.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The track list of the open playlist: one row per listed track, as
// general::trackListRow makes them.
class libPlaylist : public fw::ListBox {
 public:
  explicit libPlaylist(fw::Window& host) : fw::ListBox(host, 11) {}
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

namespace general {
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

// The holder of the lists, which their users still reach through this header
// until the main window holds the lists itself.
#include "mainwindow/mainLists.h"

namespace trackList {
using playlistsList::populatePlaylistNew;
using playlistsList::savePlaylistIndexNew;
}  // namespace trackList
