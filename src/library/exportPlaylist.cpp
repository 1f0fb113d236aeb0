#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/securityScopedBookmarks.h"
#include "app/trackEntry.h"
#include "audio/core/playerModule.h"
#include "library/frmProgress.h"
#include "library/listsView.h"
#include "library/packageCopy.h"
#include "library/playlistDocument.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/workingFolders.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/XmlDocument.h"

namespace {

// A target the export must never write: one that is, contains or lies inside
// the open playlist's package or the working package; one that contains the
// library folder; one that would sit directly in the library folder or inside
// one of its packages. Other folders below the library are fine.
bool targetIsUnsafe(const fw::FolderItem& target) {
  std::vector<fw::FolderItem> packages;
  if (general::currentPlaylistFile.IsValid()) {
    packages.push_back(general::currentPlaylistFile.Parent());
  }
  if (general::fileLibrary.IsValid()) {
    packages.push_back(general::fileLibrary.Child(playlistStorage::kWorkingPackage));
  }
  for (const fw::FolderItem& package : packages) {
    if (target.IsSameOrInside(package) || package.IsSameOrInside(target)) {
      return true;
    }
  }
  if (!general::fileLibrary.IsValid()) {
    return false;
  }
  const fw::FolderItem& lib = general::fileLibrary;
  if (lib.IsSameOrInside(target)) {
    return true;
  }
  // The folders from the target up to the library: the one right below the
  // library is the target itself (directly in the library) or a package.
  for (fw::FolderItem f = target; f.IsValid(); f = f.Parent()) {
    const fw::FolderItem parent = f.Parent();
    if (!parent.IsValid()) {
      break;
    }
    if (parent.IsSameOrInside(lib) && lib.IsSameOrInside(parent)) {
      // The library migration writes its packages into the library folder.
      if (f == target) {
        return !general::boolLibUpdate;
      }
      return f.Name().endsWith(QLatin1String(".cvpp"), Qt::CaseInsensitive) ||
             f.Child(QStringLiteral("index.xml")).Exists();
    }
  }
  return false;
}

// True when target is a playlist package as an export writes it, so that
// replacing it whole loses nothing else: a folder of its own (no link) whose
// index.xml reads as a playlist, holding nothing but that document and a
// Media folder of regular files.
bool isReplaceablePackage(const fw::FolderItem& target) {
  if (!playlistStorage::packageReadable(target)) {
    return false;
  }
  const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
  const QFileInfoList entries = QDir(target.NativePath()).entryInfoList(all);
  for (const QFileInfo& e : entries) {
    if (e.fileName() == QLatin1String("index.xml")) {
      continue;  // read above: a regular file
    }
    if (e.fileName() == workingFolders::kMarkName && packageCopy::isRegularFile(e.filePath())) {
      continue;  // a working folder's mark a kill left in it
    }
    if (e.fileName() != QLatin1String("Media") || e.isSymLink() || !e.isDir()) {
      return false;
    }
    const QFileInfoList media = QDir(e.filePath()).entryInfoList(all);
    for (const QFileInfo& m : media) {
      if (!packageCopy::isRegularFile(m.filePath())) {
        return false;
      }
    }
  }
  return true;
}

// A free hidden name beside target for the package being built or replaced.
fw::FolderItem besideTarget(const fw::FolderItem& target, const QString& purpose) {
  const fw::FolderItem parent = target.Parent();
  for (int n = 0;; ++n) {
    const fw::FolderItem f = parent.Child(QStringLiteral(".%1-%2-%3-%4")
                                              .arg(target.Name(), purpose)
                                              .arg(QDateTime::currentMSecsSinceEpoch())
                                              .arg(n));
    if (!f.Exists() && !QFileInfo(f.NativePath()).isSymLink()) {
      return f;
    }
  }
}

// Puts the complete package built at staging in place of target, replacing
// an existing package there only now. False when nothing changed.
// `going` as placeFolder takes it: the flush of a large package gives way to a quit.
bool swapIn(const fw::FolderItem& staging, const fw::FolderItem& target,
            const std::function<bool()>& going) {
  fw::FolderItem old;
  if (target.Exists() || QFileInfo(target.NativePath()).isSymLink()) {
    old = besideTarget(target, QStringLiteral("old"));
  }
  // The package replaced is in the record, marked, before it is moved aside.
  std::optional<workingFolders::Aside> aside;
  if (old.IsValid()) aside.emplace(target, old);
  const packageCopy::Placed placed =
      packageCopy::placeFolder(staging.NativePath(), target.NativePath(),
                               old.IsValid() ? old.NativePath() : QString(), going);
  if (placed == packageCopy::Placed::asideFailed || placed == packageCopy::Placed::notPlaced) {
    return false;
  }
  if (!old.IsValid()) {
    return true;
  }
  if (placed == packageCopy::Placed::placedUnflushed) {
    // Kept on purpose: forgotten by the record, never removed.
    aside->keep();
    modReusableMethods::debug(QStringLiteral("The exported package's name could not be flushed; "
                                             "the replaced one is kept as ") +
                              old.NativePath());
  } else if (!aside->remove()) {
    modReusableMethods::debug(QStringLiteral("Could not remove the replaced package ") +
                              old.NativePath());
  }
  return true;
}

void stopTrackAccess() {
  if (general::accesstoken && general::accesstoken->isOpen()) {
    general::accesstoken->stopAccessing();
    modReusableMethods::debug(QStringLiteral("Access to security bookmark closed"));
  }
}

}  // namespace

namespace general {

void exportCurrentPlaylist(const fw::FolderItem& target) {
  if (!target.IsValid()) {
    return;
  }
  if (targetIsUnsafe(target)) {
    fw::MessageBox(QStringLiteral(
        "The playlist cannot be exported into its own library. Please choose another location."));
    return;
  }
  // The exported tracks are the track list's rows: nothing without a window.
  if (!general::currentPlaylistDic || !listsView::installed()) {
    return;
  }
  // Only a playlist package is replaced; anything else already there is kept:
  // a folder that merely holds a file named index.xml may hold the user's
  // own documents beside it.
  if ((target.Exists() || QFileInfo(target.NativePath()).isSymLink()) &&
      !isReplaceablePackage(target)) {
    fw::MessageBox(
        QStringLiteral("There is already a file or folder with this name that is not a playlist. "
                       "Please choose another location."));
    return;
  }
  // The export covers the whole playlist, not the rows a search shows.
  general::clearSearch();
  // The rows are read by their places while the sheet lets the event loop run: nothing
  // moves them or the dictionary until the export has ended.
  const fw::LateWriters::Hold hold;
  const bool quiet = general::intQuietSave;
  ProgressSheetGuard sheet(QStringLiteral("Exporting playlist..."), quiet);
  playerModule::unloadTrack();

  QString report;
  const QString nl = QStringLiteral("\n");
  // Built beside the target; it takes the target's place only when whole. Noted in the
  // program's record before it is made, so that a kill leaves nothing the next start
  // does not remove.
  workingFolders::WorkingFolder staging(besideTarget(target, QStringLiteral("export")));
  const fw::FolderItem& pkg = staging.folder();
  fw::FolderItem media = pkg.Child(QStringLiteral("Media"));
  bool failed = !staging.make() || !media.CreateAsFolder();
  playlistPackages::markAsPackage(pkg);
  // A quit stops the export after the file in hand, and the package built so far goes.
  // When the display has gone the loop never comes back from its turn: the package goes
  // from the hook.
  bool stopped = false;
  fw::BusyCommand command;
  command.setStop([&stopped] { stopped = true; }, [&staging] { staging.remove(); });

  const fw::Dictionary& dic = *general::currentPlaylistDic;
  auto doc = std::make_shared<fw::XmlDocument>();
  general::currentPlaylist = doc;
  fw::XmlNode root = playlistDocument::appendRoot(*doc, dic.Value(QStringLiteral("id")).toString(),
                                                  dic.Value(QStringLiteral("name")).toString());
  const ListsView& list = listsView::current();
  sheet.setMaximum(list.trackCount());
  const fw::FolderItem sourceMedia =
      general::currentPlaylistFile.Parent().Child(QStringLiteral("Media"));

  QSet<QString> copiedNames;
  for (int i = 0; i < list.trackCount() && !failed && !stopped; ++i) {
    bool good = true;
    sheet.step(i + 1);
    const QString tid = list.trackID(i);
    const TrackEntry track(dic, tid);
    const QString pathValue = track.value(trackFields::Field::path, QString()).toString();
    QString bookmark;
    if (track.has(trackFields::Field::bookmark)) {
      stopTrackAccess();
      bookmark = track.value(trackFields::Field::bookmark).toString();
    }
    fw::FolderItem source;
    fw::FolderItem dest;
    QString destName;
    if (!bookmark.isEmpty()) {
      modReusableMethods::debug(QStringLiteral("We have a bookmark so use it"));
      source = securityScopedBookmarks::restoreFileFromBookmarkData(bookmark);
      if (source.IsValid()) {
        destName = tid + QLatin1Char('.') + modReusableMethods::returnExtension(source.Name());
      }
    } else {
      const QString fileName = list.trackTag(i, 1);
      if (playlistKeys::isPlainFileName(fileName)) {
        source = sourceMedia.Child(fileName);
        destName = fileName;
      }
    }
    if (!destName.isEmpty() && playlistKeys::isPlainFileName(destName)) {
      dest = media.Child(destName);
    } else {
      source = fw::FolderItem();
    }
    if (!source.IsValid() || !source.Exists()) {
      report += QStringLiteral("Could not find source file") + nl + pathValue + nl;
      good = false;
    } else {
      modReusableMethods::debug(QStringLiteral("Accessing security token"));
      general::accesstoken = securityScopedBookmarks::startAccessing(source);
      if (!general::accesstoken) {
        report += QStringLiteral("Could not access bookmark") + nl;
        good = false;
      }
    }
    bool copied = false;
    if (good) {
      modReusableMethods::debug(QStringLiteral("Copying audio file to new playlist: ") + pathValue);
      // Two rows naming one Media file share one copy.
      // A large file gives the window its turns as it is copied: a quit stops it.
      const int code =
          copiedNames.contains(destName)
              ? 0
              : packageCopy::copyFile(source.NativePath(), dest.NativePath(), nullptr, [&] {
                  sheet.step(i + 1);
                  return !stopped;
                });
      if (code == packageCopy::kStopped) {
        break;
      }
      copied = code == 0;
      if (copied) {
        copiedNames.insert(destName);
      }
      // The source is there but the copy could not be written (a full
      // disk): the export fails whole rather than leave tracks out.
      failed = code != 0 && code != 101 && packageCopy::isRegularFile(source.NativePath());
    }
    stopTrackAccess();
    if (good && copied) {
      playlistDocument::appendTrack(root, dic, list, i, true, destName);
    } else {
      report += QStringLiteral("Could not copy file: ") + nl + pathValue + nl;
    }
  }

  const auto stop = [&] {
    staging.remove();
    sheet.close();
    modReusableMethods::debug(QStringLiteral("Export stopped; its package removed"));
  };
  if (stopped) {
    stop();
    return;
  }
  const fw::FolderItem indexXml = pkg.Child(QStringLiteral("index.xml"));
  modReusableMethods::debug(QStringLiteral("Saving to playlist file: ") + indexXml.URLPath());
  // The copies are put on the disk before the package takes its name: for a large export
  // some seconds, during which the window has its turns and a quit stops the export.
  const int tracks = list.trackCount();
  const auto going = [&] {
    sheet.step(tracks);
    return !stopped;
  };
  const bool placed = !failed && modReusableMethods::stringToFile(indexXml, doc->ToString()) &&
                      swapIn(pkg, target, going);
  if (stopped && !placed) {
    stop();
    return;
  }
  if (placed) {
    staging.placed(target);
    if (!report.isEmpty()) {
      if (general::boolLibUpdate) {
        general::strUpdateErrors += report + nl;
      } else {
        fw::MessageBox(report);
      }
    }
    sheet.close();
  } else {
    staging.remove();
    sheet.close();
    fw::MessageBox(QStringLiteral("Failed to save playlist. Please try again."));
  }
}

}  // namespace general
