#include <QSet>

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/dataFolders.h"
#include "app/securityScopedBookmarks.h"
#include "audio/playerModule_unload.h"
#include "library/frmProgress.h"
#include "library/packageCopy.h"
#include "library/playlistDocument.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "mainwindow/trackList.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/XmlDocument.h"

namespace {

// A target that is, contains or lies inside the open playlist's package or
// the library folder would have the export delete what it is about to copy
// (or the whole library): refuse it.
bool targetIsUnsafe(const fw::FolderItem& target) {
  const QString t = target.NativePath();
  if (general::currentPlaylistFile.IsValid()) {
    const QString open = general::currentPlaylistFile.Parent().NativePath();
    if (packageCopy::isSameOrInside(t, open) || packageCopy::isSameOrInside(open, t)) {
      return true;
    }
  }
  if (general::fileLibrary.IsValid()) {
    const QString lib = general::fileLibrary.NativePath();
    if (packageCopy::isSameOrInside(lib, t)) {
      return true;
    }
    // The library migration writes its packages into the library folder.
    if (!general::boolLibUpdate && packageCopy::isSameOrInside(t, lib)) {
      return true;
    }
  }
  return false;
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
  if (!general::currentPlaylistDic) {
    return;
  }
  // The export covers the whole playlist, not the rows a search shows.
  general::clearSearch();
  const bool quiet = general::intQuietSave;
  ProgressSheetGuard sheet(QStringLiteral("Exporting playlist..."), quiet);
  playerModule::unloadTrack();

  QString report;
  const QString nl = QStringLiteral("\n");
  fw::FolderItem pkg = target;
  if (pkg.Exists()) {
    if (pkg.IsFolder()) {
      if (general::DeleteEntireFolder(pkg, false) > 0) {
        report += QStringLiteral("Error removing existing playlist file") + nl;
      }
    } else {
      pkg.Delete();
    }
  }
  pkg.CreateAsFolder();
  playlistPackages::markAsPackage(pkg);
  fw::FolderItem media = pkg.Child(QStringLiteral("Media"));
  media.CreateAsFolder();

  const fw::Dictionary& dic = *general::currentPlaylistDic;
  auto doc = std::make_shared<fw::XmlDocument>();
  general::currentPlaylist = doc;
  fw::XmlNode root = playlistDocument::appendRoot(*doc, dic.Value(QStringLiteral("id")).toString(),
                                                  dic.Value(QStringLiteral("name")).toString());
  const libPlaylist& list = MainLists::instance().lstNewPlaylist;
  sheet.setMaximum(list.RowCount());
  const fw::FolderItem sourceMedia =
      general::currentPlaylistFile.Parent().Child(QStringLiteral("Media"));

  QSet<QString> copiedNames;
  for (int i = 0; i < list.RowCount(); ++i) {
    bool good = true;
    sheet.step(i + 1);
    const QString tid = list.CellTag(i, 0).toString();
    const QString pathValue =
        dic.Lookup(tid + QStringLiteral(".path"), QString()).toString();
    QString bookmark;
    if (dic.HasKey(tid + QStringLiteral(".bookmark"))) {
      stopTrackAccess();
      bookmark = dic.Value(tid + QStringLiteral(".bookmark")).toString();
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
      const QString fileName = list.CellTag(i, 1).toString();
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
      copied = copiedNames.contains(destName) ||
               packageCopy::copyFile(source.NativePath(), dest.NativePath()) == 0;
      if (copied) {
        copiedNames.insert(destName);
      }
    }
    stopTrackAccess();
    if (good && copied) {
      playlistDocument::appendTrack(root, dic, list, i, true, destName);
    } else {
      report += QStringLiteral("Could not copy file: ") + nl + pathValue + nl;
    }
  }

  const fw::FolderItem indexXml = pkg.Child(QStringLiteral("index.xml"));
  modReusableMethods::debug(QStringLiteral("Saving to playlist file: ") + indexXml.URLPath());
  if (modReusableMethods::stringToFile(indexXml, doc->ToString())) {
    if (!report.isEmpty()) {
      if (general::boolLibUpdate) {
        general::strUpdateErrors += report + nl;
      } else {
        fw::MessageBox(report);
      }
    }
    sheet.close();
  } else {
    sheet.close();
    fw::MessageBox(QStringLiteral("Failed to save playlist. Please try again."));
  }
}

}  // namespace general
