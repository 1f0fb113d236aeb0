/*
 * Saves the clipboard's media files when the package they come from is about to be replaced, and
 * turns the clipboard's tracks into a new playlist. The clipboard is a flat dictionary in which
 * each track names its source folder, and that entry links the steps: keepMediaOf copies files
 * into a marked folder under temp and points the entry there, keptFolders finds such folders again
 * from the entries, and releaseKeptMedia deletes those no longer named. The copying has to come
 * before the old package goes, the release after the last paste that reads from the folder.
 */
#include "library/playlistPaste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/trackEntry.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/trackStore.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"

namespace playlistPaste {

namespace {

// Marks a folder as one made by keepMediaOf. keptFolders goes by it, so folders without it are not
// released.
const QString kKeptPrefix = QStringLiteral("clipboard-");

}  // namespace

bool keepMediaOf(fw::Dictionary& clipboard, const fw::FolderItem& working,
                 const fw::FolderItem& temp, const QSet<QString>* onlyNames) {
  // Both sides of the later comparison are cleaned, so "/lib/a.cvpp/" and "/lib/a.cvpp" count as
  // the same package.
  const QString workingPath = QDir::cleanPath(working.NativePath());
  QStringList moved;  // tracks whose media are copied
  // The tracks' own keys only (no copy of every key): a field's key holds a full stop.
  for (int i = 0, n = clipboard.Count(); i < n; ++i) {
    if (trackStore::keyHasFullStop(clipboard, i)) {
      continue;
    }
    const QString key = clipboard.Key(i);
    const QString folder =
        clipboard.Lookup(trackFields::playlistFolderKey(key), QString()).toString();
    const TrackEntry track(clipboard, key);
    const bool bookmarked = !track.text(trackFields::Field::bookmark).isEmpty();
    if (!bookmarked && QDir::cleanPath(folder) == workingPath &&
        (onlyNames == nullptr || onlyNames->contains(track.text(trackFields::Field::path)))) {
      moved << key;
    }
  }
  if (moved.isEmpty()) {
    return true;
  }
  // The folder is named by the current time in milliseconds, as in "clipboard-1700000000000", to
  // set one keep apart from earlier ones.
  const QString keep = temp.NativePath() + QLatin1Char('/') + kKeptPrefix +
                       QString::number(QDateTime::currentMSecsSinceEpoch());
  if (!QDir().mkpath(keep + QStringLiteral("/Media"))) {
    return false;
  }
  for (const QString& key : moved) {
    const QString name = TrackEntry(clipboard, key).text(trackFields::Field::path);
    if (!playlistKeys::isPlainFileName(name)) {
      continue;  // the paste leaves such a track out
    }
    const QString from = workingPath + QStringLiteral("/Media/") + name;
    const QString to = keep + QStringLiteral("/Media/") + name;
    // A link is followed only as far as the package reaches: a file outside
    // it is no media of the package (the paste then reports it missing).
    const fw::FolderItem source = fw::FolderItem(from).ResolvedWithin(working);
    // Two tracks may share one file: the first copies it, the second finds it there and goes on.
    if (!source.IsValid() || source.IsFolder() || QFile::exists(to)) {
      continue;
    }
    if (!QFile::copy(source.NativePath(), to)) {
      QFile::remove(to);
      modReusableMethods::debug(QStringLiteral("Could not keep ") + from);
      return false;
    }
  }
  // The entries change only after the last copy has succeeded, since a failure above must leave
  // the clipboard naming the working package.
  for (const QString& key : moved) {
    clipboard.setValue(trackFields::playlistFolderKey(key), keep);
  }
  return true;
}

QStringList keptFolders(const fw::Dictionary& tracks, const fw::FolderItem& temp) {
  const QString tempPath = QDir::cleanPath(temp.NativePath());
  QStringList folders;
  for (int i = 0, n = tracks.Count(); i < n; ++i) {
    if (trackStore::keyHasFullStop(tracks, i)) {
      continue;
    }
    const QString key = tracks.Key(i);
    const QString folder =
        QDir::cleanPath(tracks.Lookup(trackFields::playlistFolderKey(key), QString()).toString());
    const QFileInfo info(folder);
    // Name and parent must both match, because releaseKeptMedia deletes what is returned: with
    // temp "/t", "/t/clipboard-17" passes, but "/t/clipboard-17/Media" and a package in the
    // library do not. Tracks kept together share a folder, which is listed once.
    if (!folder.isEmpty() && info.fileName().startsWith(kKeptPrefix) &&
        QDir::cleanPath(info.path()) == tempPath && !folders.contains(folder)) {
      folders << folder;
    }
  }
  return folders;
}

void releaseKeptMedia(const fw::Dictionary& before, const fw::Dictionary* after,
                      const fw::FolderItem& temp) {
  // Without after, nothing counts as used and every folder kept for before goes.
  const QStringList used = after != nullptr ? keptFolders(*after, temp) : QStringList();
  for (const QString& folder : keptFolders(before, temp)) {
    if (used.contains(folder)) {
      continue;
    }
    int code = 0;
    if (modReusableMethods::removeTree(fw::FolderItem(folder), &code)) {
      modReusableMethods::debug(QStringLiteral("Kept media released: ") + folder);
    } else {
      // A folder that cannot be removed is only logged, and the loop goes on to the next.
      modReusableMethods::debug(QStringLiteral("Could not release kept media: %1 (%2)")
                                    .arg(folder, QString::number(code)));
    }
  }
}

void liblistPaste(fw::ListBox& lib, const QString& cutListName,
                  const std::function<void()>& paste) {
  if (general::strLastCopy == QLatin1String("playlist")) {
    paste();
    return;
  }
  const QString name = cutListName.isEmpty() ? QStringLiteral("Pasted Playlist") : cutListName;
  // The new playlist keeps the clipboard's media of the package it replaces.
  general::createNewPlaylist(name);
  paste();
  general::lastEditedItem = general::currentPlaylistItem;
  // The last row is taken as the new playlist's; an empty list has no cell to edit.
  if (lib.LastIndex() >= 0) {
    lib.EditCell(lib.LastIndex(), 0);
  }
}

}  // namespace playlistPaste
