#include "library/trackClipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistKeys.h"
#include "library/playlistPaste.h"
#include "library/trackFields.h"
#include "library/trackRows.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Thread.h"

namespace trackClipboard {

using trackFields::Field;

const std::array<Field, 28> kRecordFields = {
    Field::artist,    Field::album,     Field::semi,      Field::cent,      Field::tempo,
    Field::volume,    Field::path,      Field::type,      Field::time,      Field::loop1name,
    Field::loop1in,   Field::loop1out,  Field::loop2name, Field::loop2in,   Field::loop2out,
    Field::loop3name, Field::loop3in,   Field::loop3out,  Field::loop4name, Field::loop4in,
    Field::loop4out,  Field::loop5name, Field::loop5in,   Field::loop5out,  Field::bass,
    Field::treble,    Field::balance,   Field::bookmark};

namespace {

QString fieldKey(const QString& id, Field f) { return trackFields::trackKey(id, f); }

// The fields shown in the list's cells 1 to 10 (the title as nullptr) and
// kept as the tag of column 1, as general::trackListRow takes them.
constexpr Field kListed[11] = {Field::name, Field::time,    Field::artist, Field::album,
                               Field::type, Field::volume,  Field::tempo,  Field::semi,
                               Field::cent, Field::balance, Field::path};

// Removes the title and the 28 field entries of track id that are there.
void removeEntries(fw::Dictionary& dic, const QString& id) {
  if (dic.HasKey(id)) {
    dic.Remove(id);
  }
  for (Field f : kRecordFields) {
    const QString key = fieldKey(id, f);
    if (dic.HasKey(key)) {
      dic.Remove(key);
    }
  }
}

QStringList idsOfRows(const fw::ListBox& list, const std::vector<int>& rows) {
  QStringList ids;
  ids.reserve(static_cast<qsizetype>(rows.size()));
  for (int r : rows) {
    ids << list.CellTag(r, 0).toString();
  }
  return ids;
}

// The Media folder of a package, provided it stays inside the package once
// its links are followed; an invalid item otherwise. Not created here.
fw::FolderItem mediaWithin(const fw::FolderItem& package) {
  const fw::FolderItem media = package.Child(QStringLiteral("Media"));
  return media.ResolvedWithin(package);
}

// Copies source to dest, a new file; on failure nothing stays at dest.
bool copyWhole(const QString& source, const QString& dest) {
  if (QFile::copy(source, dest)) {
    return true;
  }
  QFile::remove(dest);
  return false;
}

}  // namespace

std::vector<int> selectedRows(const fw::ListBox& list) {
  std::vector<int> rows;
  if (list.ListIndex() < 0) {
    return rows;
  }
  rows.reserve(static_cast<size_t>(list.SelCount()));
  for (int r = list.ListIndex(); r < list.RowCount(); ++r) {
    if (list.Selected(r)) {
      rows.push_back(r);
    }
  }
  return rows;
}

std::shared_ptr<fw::Dictionary> record(const fw::Dictionary& dic, const QStringList& ids,
                                       const QString& packageFolder) {
  auto clip = std::make_shared<fw::Dictionary>();
  clip->reserve(static_cast<int>(ids.size()) * (2 + static_cast<int>(kRecordFields.size())));
  for (const QString& id : ids) {
    QString key = general::getRandomKey();
    while (clip->HasKey(key)) {
      fw::Thread::YieldToNext();
      key = general::getRandomKey();
    }
    // The title first, so a missing track fails before it is half recorded.
    QVariant title = dic.Value(id);
    clip->setValue(trackFields::playlistFolderKey(key), packageFolder);
    clip->setValue(key, std::move(title));
    for (Field f : kRecordFields) {
      clip->setValue(fieldKey(key, f), dic.Value(fieldKey(id, f)));
    }
    fw::Thread::YieldToNext();
  }
  return clip;
}

std::shared_ptr<fw::Dictionary> copy(const fw::ListBox& list, const fw::Dictionary& dic,
                                     const QString& packageFolder) {
  const std::vector<int> rows = selectedRows(list);
  if (rows.empty()) {
    return nullptr;
  }
  return record(dic, idsOfRows(list, rows), packageFolder);
}

std::shared_ptr<fw::Dictionary> cut(fw::ListBox& list, fw::Dictionary& dic,
                                    const QString& packageFolder) {
  const std::vector<int> rows = selectedRows(list);
  if (rows.empty()) {
    return nullptr;
  }
  const QStringList ids = idsOfRows(list, rows);
  // Everything is recorded before anything goes: a track that cannot be
  // recorded leaves the playlist as it was.
  std::shared_ptr<fw::Dictionary> clip = record(dic, ids, packageFolder);
  list.RemoveRows(rows);
  for (const QString& id : ids) {
    removeEntries(dic, id);
  }
  return clip;
}

PasteResult paste(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
                  const fw::Dictionary& clipboard) {
  PasteResult result;
  if (clipboard.Count() == 0) {
    return result;
  }
  result.ran = true;
  const fw::FolderItem package(packageFolder);
  std::vector<fw::ListBox::Row> rows;
  // The rows go in once, also when a failure ends the paste: a track in the
  // dictionary always has its row, so the next save keeps it.
  struct AddRows {
    fw::ListBox& list;
    std::vector<fw::ListBox::Row>& rows;
    ~AddRows() {
      if (!rows.empty()) {
        list.setSortedColumn(-1);
        list.AddRows(std::move(rows));
      }
    }
  } addRows{list, rows};
  try {
    fw::FolderItem target;  // the open package's Media folder, once a file goes there
    const QStringList keys = clipboard.Keys();
    for (const QString& key : keys) {
      if (key.contains(QLatin1Char('.'))) {
        continue;
      }
      QString id = general::getRandomKey();
      while (dic.HasKey(id)) {
        fw::Thread::YieldToNext();
        id = general::getRandomKey();
      }
      const QString title = clipboard.Value(key).toString();
      const QString source = clipboard.Value(trackFields::playlistFolderKey(key)).toString();
      QString path = clipboard.Value(fieldKey(key, Field::path)).toString();
      if (clipboard.Value(fieldKey(key, Field::bookmark)).toString().isEmpty()) {
        if (!target.IsValid()) {
          fw::FolderItem media = package.Child(QStringLiteral("Media"));
          if (!media.Exists()) {
            media.CreateAsFolder();
          }
          target = mediaWithin(package);
        }
        const fw::FolderItem sourcePackage(source);
        const fw::FolderItem file = playlistKeys::isPlainFileName(path)
                                        ? sourcePackage.Child(QStringLiteral("Media")).Child(path)
                                        : fw::FolderItem();
        const QString shown =
            file.IsValid() ? file.NativePath() : source + QStringLiteral("/Media/") + path;
        // Followed only as far as its package reaches.
        const fw::FolderItem resolved = file.ResolvedWithin(sourcePackage);
        bool good = false;
        if (!resolved.IsValid() || resolved.IsFolder()) {
          modReusableMethods::debug(QStringLiteral("Paste failed. File ") + shown +
                                    QStringLiteral(" does not exist"));
        } else if (target.IsValid()) {
          const fw::FolderItem dest =
              modReusableMethods::getUniqueFile(target, modReusableMethods::returnExtension(path));
          if (dest.IsValid() && copyWhole(resolved.NativePath(), dest.NativePath())) {
            path = dest.Name();
            good = true;
          }
        }
        if (!good && resolved.IsValid() && !resolved.IsFolder()) {
          modReusableMethods::debug(QStringLiteral("Paste failed. Could not copy ") + shown +
                                    QStringLiteral("."));
        }
        if (!good) {
          result.skipped << title;
          fw::Thread::YieldToNext();
          continue;
        }
      }
      dic.setValue(id, clipboard.Value(key));
      for (Field f : kRecordFields) {
        if (f == Field::path) {
          dic.setValue(fieldKey(id, f), path);
        } else {
          dic.setValue(fieldKey(id, f), clipboard.Value(fieldKey(key, f)));
        }
      }
      QString fields[11];
      fields[0] = title;
      for (int c = 1; c < 11; ++c) {
        fields[c] = dic.Value(fieldKey(id, kListed[c])).toString();
      }
      rows.push_back(general::trackListRow(id, fields));
      ++result.appended;
      fw::Thread::YieldToNext();
    }
    result.completed = true;
  } catch (const std::exception& e) {
    modReusableMethods::debug(QStringLiteral("Paste stopped: ") + QString::fromUtf8(e.what()));
  } catch (...) {
    modReusableMethods::debug(QStringLiteral("Paste stopped"));
  }
  return result;
}

int remove(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
           fw::Dictionary* clipboard, const fw::FolderItem& temp) {
  const std::vector<int> rows = selectedRows(list);
  if (rows.empty()) {
    return 0;
  }
  const QStringList ids = idsOfRows(list, rows);
  const QSet<QString> going(ids.begin(), ids.end());

  // The package's files of the deleted tracks, and those that tracks staying
  // in the playlist still name.
  QSet<QString> files;
  for (const QString& id : ids) {
    if (dic.Lookup(fieldKey(id, Field::bookmark), QString()).toString().isEmpty()) {
      files.insert(dic.Lookup(fieldKey(id, Field::path), QString()).toString());
    }
  }
  files.remove(QString());
  if (!files.isEmpty()) {
    for (int i = 0, n = dic.Count(); i < n; ++i) {
      const QStringView key = dic.keyView(i);
      if (!general::isTrackKey(key) || going.contains(key.toString())) {
        continue;
      }
      const QString id = key.toString();
      if (dic.Lookup(fieldKey(id, Field::bookmark), QString()).toString().isEmpty()) {
        files.remove(dic.Lookup(fieldKey(id, Field::path), QString()).toString());
      }
    }
  }
  // What the clipboard takes from this package goes on living in Temp; when
  // that fails, the file stays where it is.
  if (clipboard != nullptr && !files.isEmpty() &&
      !playlistPaste::keepMediaOf(*clipboard, fw::FolderItem(packageFolder), temp, &files)) {
    for (int i = 0, n = clipboard->Count(); i < n; ++i) {
      const QString key = clipboard->Key(i);
      if (general::isTrackKey(key) &&
          QDir::cleanPath(
              clipboard->Lookup(trackFields::playlistFolderKey(key), QString()).toString()) ==
              QDir::cleanPath(packageFolder)) {
        files.remove(clipboard->Lookup(fieldKey(key, Field::path), QString()).toString());
      }
    }
  }

  const fw::FolderItem package(packageFolder);
  const fw::FolderItem media = package.Child(QStringLiteral("Media"));
  const bool mediaInside = !media.Exists() || mediaWithin(package).IsValid();
  QSet<QString> deleted;
  for (auto it = ids.crbegin(); it != ids.crend(); ++it) {
    if (!dic.Lookup(fieldKey(*it, Field::bookmark), QString()).toString().isEmpty()) {
      continue;
    }
    const QString name = dic.Lookup(fieldKey(*it, Field::path), QString()).toString();
    if (!playlistKeys::isPlainFileName(name)) {
      continue;
    }
    fw::FolderItem file = media.Child(name);
    if (deleted.contains(name)) {
      continue;
    }
    if (!files.contains(name)) {
      modReusableMethods::debug(QStringLiteral("Media file still in use: ") + file.URLPath());
      continue;
    }
    modReusableMethods::debug(QStringLiteral("Deleting media file: ") + file.URLPath());
    if (!mediaInside) {
      modReusableMethods::debug(QStringLiteral("Media folder leads out of the playlist: kept ") +
                                file.NativePath());
      continue;
    }
    // A link goes itself; what it names is never touched.
    const QFileInfo info(file.NativePath());
    if (info.exists() || info.isSymLink()) {
      file.Delete();
    }
    deleted.insert(name);
  }
  list.RemoveRows(rows);
  for (const QString& id : ids) {
    removeEntries(dic, id);
  }
  return static_cast<int>(ids.size());
}

void selectAll(fw::ListBox& list) {
  for (int r = 0; r < list.RowCount(); ++r) {
    list.setSelected(r, true);
    fw::Thread::YieldToNext();
  }
}

void keepClipboardMedia(const fw::FolderItem& working) {
  if (!general::clipboardPlaylist || general::clipboardPlaylist->Count() == 0) {
    return;
  }
  general::checkCreateFolders();
  if (!playlistPaste::keepMediaOf(*general::clipboardPlaylist, working, general::tempFolder())) {
    modReusableMethods::debug(QStringLiteral("The clipboard's media could not all be kept"));
  }
}

QString openPackageFolder() {
  return QDir::cleanPath(general::currentPlaylistFile.Parent().NativePath());
}

}  // namespace trackClipboard
