#pragma once

#include <QString>

namespace fw {
class FolderItem;
}

// Opening and saving the working playlist. GUI thread only; each call runs to
// its end, showing the progress sheet, and tells failures in message boxes.
namespace general {

// Opens a playlist: a package folder name of the library, or while the
// library migration runs, a file name in the older "Playlists" folder.
void loadPlaylist(const QString& name);
// Opens index.xml of package `name` in the library folder.
void loadPlaylistNew(const QString& name);
// Saves the open playlist to general::currentPlaylistFile (sheet shown).
void savePlaylist();
// Writes the track list and the dictionary to target as index.xml.
void savePlaylistNew(const fw::FolderItem& target);

}  // namespace general

namespace playlistStorage {
// Opens the document f as the working playlist. The document is read into a
// fresh dictionary and committed (document, file, dictionary, track list,
// clean flag) only after the whole read succeeded; on any failure the open
// playlist stays exactly as it was and the message is shown. True on success.
bool openDocument(const class fw::FolderItem& f);
}  // namespace playlistStorage
