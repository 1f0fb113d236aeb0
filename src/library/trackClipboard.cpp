#include "library/trackClipboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/KeyNotFoundException.h"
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

// The title key and the 28 record keys of each of many tracks, made in one
// buffer: the dictionary reads and removes them in batches.
class TrackKeys {
 public:
  static constexpr int kPerTrack = 1 + static_cast<int>(kRecordFields.size());

  explicit TrackKeys(const QStringList& ids) {
    static const std::array<QString, kRecordFields.size()> suffixes = [] {
      std::array<QString, kRecordFields.size()> out;
      for (size_t i = 0; i < kRecordFields.size(); ++i) {
        out[i] = trackFields::keySuffix(kRecordFields[i]);
      }
      return out;
    }();
    qsizetype suffixChars = 0;
    for (const QString& sfx : suffixes) {
      suffixChars += sfx.size();
    }
    qsizetype total = 0;
    for (const QString& id : ids) {
      total += id.size() * kPerTrack + suffixChars;
    }
    mText.reserve(total);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    spans.reserve(static_cast<size_t>(ids.size()) * kPerTrack);
    for (const QString& id : ids) {
      spans.emplace_back(mText.size(), id.size());
      mText += id;
      for (const QString& sfx : suffixes) {
        spans.emplace_back(mText.size(), id.size() + sfx.size());
        mText += id;
        mText += sfx;
      }
    }
    mViews.reserve(spans.size());
    const QStringView all(mText);
    for (const auto& [start, size] : spans) {
      mViews.push_back(all.sliced(start, size));
    }
  }
  int count() const { return static_cast<int>(mViews.size()); }
  const QStringView* data() const { return mViews.data(); }

 private:
  QString mText;
  std::vector<QStringView> mViews;
};

// Lets cooperative threads run every few milliseconds of a long loop.
class Pace {
 public:
  void step() {
    if (fw::Microseconds() - mLast >= 2000) {
      fw::Thread::YieldToNext();
      mLast = fw::Microseconds();
    }
  }

 private:
  double mLast = fw::Microseconds();
};

// A record of the tracks whose keys are `keys`, under fresh keys (14 digits
// of now and a number from 0 to 99999, unique in the record).
std::shared_ptr<fw::Dictionary> recordKeys(const fw::Dictionary& dic, const TrackKeys& keys,
                                           const QString& packageFolder) {
  std::vector<const QVariant*> values(static_cast<size_t>(keys.count()));
  dic.findMany(keys.data(), keys.count(), values.data());
  for (int i = 0; i < keys.count(); ++i) {
    if (values[static_cast<size_t>(i)] == nullptr) {
      throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") + keys.data()[i].toString());
    }
  }
  const int tracks = keys.count() / TrackKeys::kPerTrack;
  QStringList fresh;
  fresh.reserve(tracks);
  {
    QSet<QString> used;
    used.reserve(tracks);
    QString stamp = general::getRandomKey().left(14);
    QRandomGenerator random(QRandomGenerator::system()->generate());
    Pace pace;
    int misses = 0;
    while (fresh.size() < tracks) {
      QString key = stamp + QString::number(random.bounded(100000u));
      if (used.contains(key)) {
        // Numbers of this second running out: the next second's stamp.
        if (++misses % 1000 == 0) {
          stamp = general::getRandomKey().left(14);
        }
        pace.step();
        continue;
      }
      used.insert(key);
      fresh << std::move(key);
      pace.step();
    }
  }
  const QStringList ids(fresh);
  const TrackKeys target(ids);
  auto clip = std::make_shared<fw::Dictionary>();
  clip->reserve(tracks * (TrackKeys::kPerTrack + 1));
  Pace pace;
  std::array<QStringView, TrackKeys::kPerTrack + 1> k;
  std::array<QVariant, TrackKeys::kPerTrack + 1> v;
  for (int t = 0; t < tracks; ++t) {
    const QString folderKey = trackFields::playlistFolderKey(ids[t]);
    k[0] = folderKey;
    v[0] = packageFolder;
    for (int j = 0; j < TrackKeys::kPerTrack; ++j) {
      const int i = t * TrackKeys::kPerTrack + j;
      k[static_cast<size_t>(j) + 1] = target.data()[i];
      v[static_cast<size_t>(j) + 1] = *values[static_cast<size_t>(i)];
    }
    clip->setValues(k.data(), v.data(), static_cast<int>(k.size()));
    pace.step();
  }
  return clip;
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
  return recordKeys(dic, TrackKeys(ids), packageFolder);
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
  const TrackKeys keys(idsOfRows(list, rows));
  // Everything is recorded before anything goes: a track that cannot be
  // recorded leaves the playlist as it was.
  std::shared_ptr<fw::Dictionary> clip = recordKeys(dic, keys, packageFolder);
  list.RemoveRows(rows);
  dic.RemoveMany(keys.data(), keys.count());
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
  const TrackKeys keys(ids);
  dic.RemoveMany(keys.data(), keys.count());
  return static_cast<int>(ids.size());
}

void selectAll(fw::ListBox& list) {
  Pace pace;
  for (int r = 0; r < list.RowCount(); ++r) {
    list.setSelected(r, true);
    pace.step();
  }
}

int rowAfterRemoval(int row, const std::vector<int>& removed) {
  const auto at = std::lower_bound(removed.begin(), removed.end(), row);
  if (at != removed.end() && *at == row) {
    return -1;
  }
  return row - static_cast<int>(at - removed.begin());
}

void keepClipboardMedia(const fw::FolderItem& working) {
  // A link in the package's place leads out of the library: nothing is read through it.
  if (!general::clipboardPlaylist || general::clipboardPlaylist->Count() == 0 ||
      QFileInfo(working.NativePath()).isSymLink()) {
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
