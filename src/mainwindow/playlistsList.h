#pragma once

#include <QString>

#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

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

namespace playlistsList {
// Appends one playlists-list row per package of the library folder, in the
// order of playlistsListModel::packages.
void populatePlaylistNew();
// Writes the library's `index` file from the playlists list (headings and
// spacers skipped); shows a message when it cannot be written.
void savePlaylistIndexNew();
}  // namespace playlistsList
