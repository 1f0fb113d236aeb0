#include <QFileInfo>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "library/playlistDocument.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/playlistsListModel.h"
#include "library/trackClipboard.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/XmlDocument.h"

namespace playlistPackages {

void markAsPackage(const fw::FolderItem&) {
  // Hidden extension and the bundle bit have no equivalent here; a package is
  // recognised by its ".cvpp" name and its index.xml.
}

}  // namespace playlistPackages

namespace general {

void createNewPlaylist(const QString& name) { createNewPlaylistNew(name); }

void createNewPlaylistNew(const QString& name) {
  if (general::boolDirty) {
    general::clearSearch();
    general::savePlaylist();
  }
  playerModule::unloadTrack();

  general::checkCreateFolders();
  fw::FolderItem pkg = general::fileLibrary.Child(playlistStorage::kWorkingPackage);
  // A link in the working package's place is no package of the library: it is
  // removed as a link, and what it points to is never touched.
  if (QFileInfo(pkg.NativePath()).isSymLink() && general::DeleteEntireFolder(pkg, false) > 0) {
    fw::MessageBox(QStringLiteral("Error removing existing playlist file"));
    return;
  }
  trackClipboard::keepClipboardMedia(pkg);
  if (pkg.Exists() && pkg.IsFolder()) {
    // Only a package that reads is replaced: one that cannot be read (it may
    // be all that is left of the user's playlist) is kept beside it.
    const playlistsListModel::Working w =
        playlistsListModel::keepWorkingIfUnreadable(general::fileLibrary);
    if (w == playlistsListModel::Working::CannotMove ||
        (w == playlistsListModel::Working::Usable && general::DeleteEntireFolder(pkg, false) > 0)) {
      // The old playlist stays open and listed: nothing was cleared yet, so
      // the next save cannot write an empty list over what is left of it.
      fw::MessageBox(QStringLiteral("Error removing existing playlist file"));
      return;
    }
  }
  const QString failed = QStringLiteral("Failed to create playlist. Please try again.");
  if (!pkg.CreateAsFolder()) {
    fw::MessageBox(failed);
    return;
  }
  playlistPackages::markAsPackage(pkg);
  const fw::FolderItem indexXml = pkg.Child(QStringLiteral("index.xml"));
  auto doc = std::make_shared<fw::XmlDocument>();
  const QString folderName = pkg.Name();
  playlistDocument::appendRoot(*doc, folderName.left(folderName.size() - 5), name);
  if (!modReusableMethods::stringToFile(indexXml, doc->ToString())) {
    fw::MessageBox(failed);
    return;
  }
  // The new package is on disk: now the open playlist gives way to it.
  general::currentPlaylist = doc;
  ListsView& lists = listsView::current();
  lists.clearTracks();
  general::currentPlaylistFile = indexXml;
  lists.addPlaylist(name, folderName);
  general::currentPlaylistItem = folderName;
  auto dic = std::make_shared<fw::Dictionary>();
  dic->setValue(QStringLiteral("name"), name);
  dic->setValue(QStringLiteral("id"), general::currentPlaylistItem);
  dic->setValue(QStringLiteral("columns"), QString::fromLatin1(playlistKeys::kNewColumns));
  general::currentPlaylistDic = dic;
  trackList::savePlaylistIndexNew();
}

}  // namespace general
