#pragma once

#include <QString>

#include <functional>

namespace fw {
class Dictionary;
class FolderItem;
class ListBox;
}  // namespace fw

// The playlist paste behind "New Playlist from Selection": the clipboard's
// tracks become a new playlist in place of the working package. GUI thread only.
namespace playlistPaste {

// The clipboard's tracks name the package their media files come from. Those
// whose package is `working` (which the new playlist is about to replace) get
// their files copied into a new folder under `temp`, which they then name
// instead, so the paste can still copy them. Tracks held by a bookmark carry
// no media. False (the clipboard unchanged) when a copy failed.
bool keepMediaOf(fw::Dictionary& clipboard, const fw::FolderItem& working,
                 const fw::FolderItem& temp);

// liblistPaste: with general::strLastCopy "playlist" the tracks are pasted
// into the open playlist (paste); otherwise a playlist named cutListName (or
// "Pasted Playlist") replaces the working package, the tracks are pasted into
// it, it becomes general::lastEditedItem and its row of the playlists list
// lib is opened for editing.
void liblistPaste(fw::ListBox& lib, const QString& cutListName, const std::function<void()>& paste);

}  // namespace playlistPaste
