#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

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
// no media. With `onlyNames`, only the tracks whose file is one of those
// names. A file is copied only when it lies inside `working` once its links
// are followed. False (the clipboard unchanged) when a copy failed.
bool keepMediaOf(fw::Dictionary& clipboard, const fw::FolderItem& working,
                 const fw::FolderItem& temp, const QSet<QString>* onlyNames = nullptr);

// The folders under `temp` in which keepMediaOf kept media for `tracks`.
QStringList keptFolders(const fw::Dictionary& tracks, const fw::FolderItem& temp);

// Removes the folders under `temp` in which media were kept for `before`
// (keepMediaOf's) that `after` (when given) does not take its media from: the
// tracks that needed them are gone or pasted.
void releaseKeptMedia(const fw::Dictionary& before, const fw::Dictionary* after,
                      const fw::FolderItem& temp);

// liblistPaste: with general::strLastCopy "playlist" the tracks are pasted
// into the open playlist (paste); otherwise a playlist named cutListName (or
// "Pasted Playlist") replaces the working package, the tracks are pasted into
// it, it becomes general::lastEditedItem and its row of the playlists list
// lib is opened for editing.
void liblistPaste(fw::ListBox& lib, const QString& cutListName, const std::function<void()>& paste);

}  // namespace playlistPaste
