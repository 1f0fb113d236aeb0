// The File and Help menus' commands: the other windows, the playlist's import
// and export, new playlists and the help page.
#include "mainwindow/frmNewMain.h"
#include "windows/frmPrefs.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "export/trackExport.h"
#include "library/playlistPackages.h"
#include "library/playlistPaste.h"
#include "library/trackClipboard.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FileType.h"
#include "transfer/frmImportOld.h"
#include "windows/frmAbout.h"
#include "windows/frmImporterDetails.h"
#include "windows/frmIntro.h"
#include "windows/frmUpdate.h"
#include "windows/makersWebServer.h"

namespace {

// The version-1 playlist's file type, made for its open dialog only (it is
// none of the program's registered types).
fw::FileType oldPlaylistType() {
  fw::FileType type;
  type.Name = QStringLiteral("Cantavo Old Playlist");
  type.MacType = QStringLiteral("CVPL");
  type.Extensions = QStringLiteral("cvplaylist");
  return type;
}

}  // namespace

bool frmNewMain::_FileAboutCantavoPlus_Action() {
  frmAbout::instance().ShowModal();
  return true;
}

bool frmNewMain::_FileCheckforUpdates_Action() {
  frmUpdate::instance().ShowModal();
  return true;
}

bool frmNewMain::_FilePreferences_Action() {
  frmPrefs::instance().ShowModal();
  return true;
}

bool frmNewMain::_FileExportPlaylist_Action() {
  // The dialog names the package so that Import Playlist takes it back (".cvpp"
  // added when the name lacks it), and takes an existing package as the target.
  const fw::FolderItem target = fw::showSaveFileDialog(
      QStringLiteral("*.cvpp"), QStringLiteral("Playlist.cvpp"), QString(), QStringLiteral("cvpp"));
  if (!target.IsValid()) {
    return true;  // cancelled
  }
  const fw::BusyCommand command;
  general::exportCurrentPlaylist(target);
  return true;
}

bool frmNewMain::confirmPlaylistImport() {
  const QString text = QStringLiteral(
      "Importing a new playlist will overwrite the contents of your current playlist.\n\nIf "
      "you wish to keep any of the tracks you currently have in your playlist, please export the "
      "playlist before importing a new one.\n\nAre you sure you want to import a new playlist?");
  // Yes and No with the stop icon, and neither button the default: Return
  // alone must not replace the playlist.
  constexpr int kStyle =
      fw::MsgBoxStyle::YesNo + fw::MsgBoxStyle::Stop + fw::MsgBoxStyle::NoDefault;
  static_assert(kStyle == 788);
  return fw::MsgBox(text, kStyle, QString(), widget()) == fw::MsgBoxAnswer::Yes;
}

bool frmNewMain::_fileImportPlaylist_Action() {
  const fw::BusyCommand command;
  if (!confirmPlaylistImport()) {
    return true;
  }
  general::importPlaylist();
  return true;
}

bool frmNewMain::_FileImportOldCantavoPlaylist_Action() {
  // The store edition imports no version-1 playlist: its notice says why and where to
  // find the importer, and the command ends once it has closed.
  if (general::boolAppStore) {
    frmImporterDetails::instance().ShowModal();
    return true;
  }
  const fw::BusyCommand command;
  if (!confirmPlaylistImport()) {
    return true;
  }
  const fw::FolderItem chosen = fw::showOpenFileDialog({oldPlaylistType()});
  if (!chosen.IsValid() || !chosen.Exists()) {
    return true;  // cancelled, or the file went away meanwhile: nothing to say
  }
  general::fileImportOldPlaylist = chosen;
  frmImportOld::instance().ShowModalWithin(*this);
  return true;
}

bool frmNewMain::_FileExportasM4A_Action() {
  playerModule::exportM4ATrack();
  return true;
}

bool frmNewMain::_newPlaylist_Action() {
  const int rowsBefore = lstLibrary.RowCount();
  general::createNewPlaylist(QStringLiteral("New Playlist"));
  // A refused new playlist has said why and added no row: the index and the
  // other playlists' rows stay as they are.
  if (lstLibrary.RowCount() == rowsBefore) {
    return true;
  }
  trackList::savePlaylistIndexNew();
  lstLibrary.EditCell(lstLibrary.LastIndex(), 0);
  return true;
}

bool frmNewMain::_NewPlaylistfromSelection_Action() {
  createNewFromSelection();
  return true;
}

void frmNewMain::createNewFromSelection() {
  if (!general::currentPlaylistDic || lstNewPlaylist.ListIndex() == -1) {
    return;
  }
  const fw::BusyCommand command;
  const std::shared_ptr<fw::Dictionary> tracks = trackClipboard::copy(
      lstNewPlaylist, *general::currentPlaylistDic, trackClipboard::openPackageFolder());
  if (!tracks) {
    return;
  }
  // The working package goes when the new one is made: the selection's audio
  // files wait in Temp until they are copied into the new package.
  general::checkCreateFolders();
  if (!playlistPaste::keepMediaOf(*tracks, general::currentPlaylistFile.Parent(),
                                  general::tempFolder())) {
    fw::MessageBox(QString(),
                   QStringLiteral("The selected tracks' audio files could not be copied. The "
                                  "playlist was not changed."),
                   {QStringLiteral("OK")}, widget());
    return;
  }
  // Once pasted (or refused), the files kept for the selection are needed no more.
  struct ReleaseAtEnd {
    const fw::Dictionary& tracks;
    ~ReleaseAtEnd() { playlistPaste::releaseKeptMedia(tracks, nullptr, general::tempFolder()); }
  } releaseAtEnd{*tracks};
  const int rowsBefore = lstLibrary.RowCount();
  general::createNewPlaylist(QStringLiteral("New From Selection"));
  if (lstLibrary.RowCount() == rowsBefore) {
    return;  // refused, and said why
  }
  pasteTracks(tracks);
  lstLibrary.EditCell(lstLibrary.LastIndex(), 0);
}

bool frmNewMain::_HelpCantavoPlusHelp_Action() {
  makersWebServer::showPage(makersWebServer::Page::help, QStringLiteral("help page"), widget());
  return true;
}

bool frmNewMain::_HelpShowIntroWindow_Action() {
  // Read by the welcome window while it opens: set first.
  general::boolManualShow = true;
  frmIntro::instance().ShowModal();
  return true;
}
