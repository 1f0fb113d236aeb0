#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/framework/FolderItem.h"

// What the library's playlists list shows: the packages of the library folder
// in the order of its `index` file, and that file written back.
namespace playlistsListModel {

struct Entry {
  QString folder;  // the package folder's name
  QString title;   // the name read from its index.xml
};

// The packages of library: first in the order of its `index` file (a name
// twice counts once; only plain names), then every other one; each a
// "*.cvpp" folder (extension in any letter case) holding an index.xml that
// parses and names its playlist. The working package without a name is listed
// under its folder's name, so that it still opens and nothing replaces it;
// another one is left out, as is a document that does not parse (see
// keepWorkingIfUnreadable). Empty (and logged) when library cannot be read.
std::vector<Entry> packages(const fw::FolderItem& library);

// Starts reading ahead (playlistStorage::readAhead) the playlist packages() reads
// whole, when the library's `index` names it: the first of its names that is a package.
void readFirstAhead(const fw::FolderItem& library);

// What start-up and the creation of a playlist do with the working package
// "playlist.cvpp" before anything may replace it: one that holds something
// but does not read whole as a playlist is moved aside (never deleted).
enum class Working { Usable, KeptAside, CannotMove };
Working keepWorkingIfUnreadable(const fw::FolderItem& library);

// The text of the `index` file listing folders, one a line.
QString indexText(const QStringList& folders);

}  // namespace playlistsListModel
