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

// Converts the older "Playlists" layout into packages in the library folder;
// what went wrong is listed in general::strUpdateErrors. The caller shows the
// completion notice.
void libraryUpdate();

}  // namespace general

namespace playlistPackages {

// The import after the dialog: chosen is the package folder to import.
void importPackage(const fw::FolderItem& chosen);

// A free name beside the working package in the library, for a folder on its
// way in or out ("." first: the library lists no such folder).
fw::FolderItem asideFolder(const QString& purpose);

// Puts the complete package `incoming` (a folder in the library) in place of
// the working package: the player's track unloaded, the clipboard's media
// kept, the old package moved aside and removed only once the new one stands
// in its place and is on the disk (see packageCopy::placeFolder). On failure
// `incoming` is removed and the old package is back.
enum class Replaced { done, oldNotRemoved, newNotMoved };
Replaced replaceWorking(const fw::FolderItem& incoming);

// Refills the playlists list and opens the working package.
void openWorking();

// Marks a new folder as a playlist package (no Finder information on this
// system; a package is a plain folder with index.xml and Media).
void markAsPackage(const fw::FolderItem& folder);

}  // namespace playlistPackages
