// The File and Help menus' commands: the other windows, the playlist's import
// and export, new playlists and the help page.
#include "mainwindow/frmNewMain.h"
#include "windows/frmPrefs.h"

bool frmNewMain::_FileAboutCantavoPlus_Action() {
  return true;  // not yet built
}

bool frmNewMain::_FileCheckforUpdates_Action() {
  return true;  // not yet built
}

bool frmNewMain::_FilePreferences_Action() {
  frmPrefs::instance().ShowModal();
  return true;
}

bool frmNewMain::_FileExportPlaylist_Action() {
  return true;  // not yet built
}

bool frmNewMain::_fileImportPlaylist_Action() {
  return true;  // not yet built
}

bool frmNewMain::_FileImportOldCantavoPlaylist_Action() {
  return true;  // not yet built
}

bool frmNewMain::_FileExportasM4A_Action() {
  return true;  // not yet built
}

bool frmNewMain::_newPlaylist_Action() {
  return true;  // not yet built
}

bool frmNewMain::_NewPlaylistfromSelection_Action() {
  return true;  // not yet built
}

bool frmNewMain::_HelpCantavoPlusHelp_Action() {
  return true;  // not yet built
}

bool frmNewMain::_HelpShowIntroWindow_Action() {
  return true;  // not yet built
}
