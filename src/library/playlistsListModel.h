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
// "*.cvpp" folder holding an index.xml whose root carries its name. A
// damaged package is left out. Empty (and logged) when library cannot be
// read.
std::vector<Entry> packages(const fw::FolderItem& library);

// The text of the `index` file listing folders, one a line.
QString indexText(const QStringList& folders);

}  // namespace playlistsListModel
