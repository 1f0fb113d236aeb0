#include "library/playlistPaste.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/trackEntry.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"

namespace playlistPaste {

bool keepMediaOf(fw::Dictionary& clipboard, const fw::FolderItem& working,
                 const fw::FolderItem& temp, const QSet<QString>* onlyNames) {
  const QString workingPath = QDir::cleanPath(working.NativePath());
  QStringList moved;  // tracks whose media are copied
  for (const QString& key : clipboard.Keys()) {
    if (key.contains(QLatin1Char('.'))) {
      continue;
    }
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
  const QString keep = temp.NativePath() + QStringLiteral("/clipboard-") +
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
    if (!source.IsValid() || source.IsFolder() || QFile::exists(to)) {
      continue;
    }
    if (!QFile::copy(source.NativePath(), to)) {
      QFile::remove(to);
      modReusableMethods::debug(QStringLiteral("Could not keep ") + from);
      return false;
    }
  }
  for (const QString& key : moved) {
    clipboard.setValue(trackFields::playlistFolderKey(key), keep);
  }
  return true;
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
  if (lib.LastIndex() >= 0) {
    lib.EditCell(lib.LastIndex(), 0);
  }
}

}  // namespace playlistPaste
