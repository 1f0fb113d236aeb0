#pragma once

#include <QString>

namespace fw {
class FolderItem;
}

// Replacing, exporting and importing the working playlist package, and the
// conversion of the older library layout. GUI thread only.
namespace general {

// Puts a new, empty working playlist named `name` in place of "playlist.cvpp".
void createNewPlaylist(const QString& name);
void createNewPlaylistNew(const QString& name);

// Writes the open playlist as a self-contained package at target.
void exportCurrentPlaylist(const fw::FolderItem& target);

// Asks for a package and puts it in place of the working package.
void importPlaylist();

// Converts the older "Playlists" layout into packages in the library folder.
void libraryUpdate();

}  // namespace general

namespace playlistPackages {

// The import after the dialog: chosen is the package folder to import.
void importPackage(const fw::FolderItem& chosen);

// Marks a new folder as a playlist package (no Finder information on this
// system; a package is a plain folder with index.xml and Media).
void markAsPackage(const fw::FolderItem& folder);

}  // namespace playlistPackages
