#include "mainwindow/frmNewMain.h"

#include "app/FileTypes.h"
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/runningCopy.h"
#include "app/securityScopedBookmarks.h"
#include "app/shortcutKeys.h"
#include "app/shutdown.h"
#include "audio/core/frmPlayer.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "library/playlistDocument.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/playlistsListModel.h"
#include "platform/framework/Application.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/RuntimeException.h"
#include "platform/framework/XmlReader.h"
#include "platform/media/AUPlayerMBS.h"
#include "windows/frmLibUpdate.h"
#include "windows/frmUpdateComplete.h"

#include <optional>

namespace {

// A library folder the playlists list can be read from.
bool libraryReadable() {
  const fw::FolderItem& library = general::fileLibrary;
  return library.IsValid() && library.IsFolder() && library.IsReadable();
}

}  // namespace

frmNewMain::frmNewMain() {
  // The playlist start-up opens is read while the window is being built (start-up has
  // begun that read before, once the preferences named the library: it is kept).
  playlistsListModel::readFirstAhead(general::fileLibrary);
  Layout();
  CreateControls();
}

frmNewMain::~frmNewMain() {
  // The marker caption tags live on the detail view: they go with it.
  cleanMarkers();
  playlistStorage::dropReadAhead();
  playerView::uninstall(this);
  progressHost::uninstall(this);
  listsView::uninstall(this);
  mainWindowView::uninstall(this);
}

// --- activation -------------------------------------------------------------

void frmNewMain::Event_Activate() {
  general::boolHasFocus = true;
  setTheme(general::intActiveTheme);
  Invalidate();
}

// --- opening ----------------------------------------------------------------

void frmNewMain::AcceptFileDrop(const std::shared_ptr<fw::FileType>& type) {
  mAcceptedTypes.push_back(type);
  fw::Window::AcceptFileDrop(type);
}

void frmNewMain::openLibraryFolder() {
  // The token lives in general::libaccesstoken until the window closes; an
  // empty token (a folder that did not come from a security-scoped bookmark)
  // counts as open access.
  general::libaccesstoken.reset();
  // One path for every way the library can be unusable: a bookmark that
  // names nothing or raises, a refused access, a path that is gone or names
  // a file, a folder that cannot be read.
  try {
    const fw::FolderItem library =
        securityScopedBookmarks::restoreFileFromBookmarkData(general::strLibraryBookmark);
    if (library.IsValid() && library.IsFolder() && library.IsReadable()) {
      securityScopedBookmarks::AccessToken token = securityScopedBookmarks::startAccessing(library);
      if (token) {
        general::fileLibrary = library;
        general::libaccesstoken = std::move(token);
        runningCopy::claimLibrary();
        return;
      }
    }
  } catch (const fw::RuntimeException& e) {
    modReusableMethods::debug(QStringLiteral("Library bookmark not restored: ") + e.Message());
  }
  fw::MessageBox(QStringLiteral(
      "Unable to access the selected library folder, reverting to the default library location"));
  general::fileLibrary = general::defaultLibraryFolder();
  general::checkCreateFolders();  // the bookmark is of the folder, as every other one of it
  general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
  runningCopy::claimLibrary();
}

void frmNewMain::Event_Open() {
  // The audio core and the playlist storage show in this window from here on.
  playerView::install(this);
  progressHost::install(this);
  listsView::install(this);
  mainWindowView::install(this);
  // While a command works with the event loop inside it, Quit (its shortcut or the
  // close box) waits for the command, or cuts it short, through the shutdown.
  fw::BusyCommand::setQuit(this, QString::fromLatin1(menuBarDesign::kQuitName),
                           [] { requestShutdown(); });
  fw::BusyCommand::setRefusedLog([](const QString& what) {
    modReusableMethods::debug(QStringLiteral("Refused while a command works: ") + what);
  });
  fw::BusyCommand::setHeldLog([](const QString& what) { modReusableMethods::debug(what); });
  openLibraryFolder();
  AcceptFileDrop(FileTypes::Any());
  AcceptRawDataDrop(QStringLiteral("itun"));
  setupUI();
  // The update check belongs to the edition that is not sold through a store.
  if (general::boolAppStore) FileCheckforUpdates()->setVisible(false);
  intKeepBar = Width() - 822;
  txtBar.setText(QString());

  setupPlaylistList();
  populatePlaylist();
  general::boolDirty = false;
  general::intCurrentPlay = -1;

  // The playback clock comes into being with the main window; it is never shown.
  frmPlayer::instance();
  general::intQualityList = {0, 32, 64, 96, 127};
  general::intQuality = 4;
  general::boolPopulating = false;
  general::intCurrentTime = 348.0;
  general::intCurrentPlayPosition = 0.0;
  setPlayhead(0.0);
  general::boolPlaying = false;
  general::intLastWidth = 0;

  general::intRepeat = 0;
  lastClickedRow = -1;
  lastClickedColumn = -1;
  general::loopFill = {QColor(0xC3, 0x00, 0x00), QColor(0x20, 0x51, 0xB6), QColor(0x3A, 0xA2, 0x24),
                       QColor(0xF6, 0xCF, 0x2E), QColor(0xEC, 0x78, 0x24)};
  general::loopBorder = {QColor(0x87, 0x01, 0x0B), QColor(0x0F, 0x29, 0x60),
                         QColor(0x28, 0x7A, 0x1A), QColor(0x92, 0x7B, 0x1C),
                         QColor(0xB2, 0x5A, 0x1C)};

  lstLibrary.setRequiresSelection(true);
  disableSettings();  // no track is loaded yet
  tmrInit.setRunMode(fw::Timer::RunModes::Multiple);
  hideMarkerMenus();
  general::checkDupeKeys();
  general::boolInit = false;
  arrangePane(true);
  setWidth(Width() + 1);
}

void frmNewMain::setupUI() {
  titleColour = QColor(0xE3, 0xE3, 0xE3);
  titleShadowColour = QColor(0x37, 0x3F, 0x43);
  endColour = QColor(0x37, 0x3F, 0x43);
  backgroundColour = QColor(0x2C, 0x32, 0x37);
  sidebarBackground = QColor(0x2C, 0x32, 0x37);
  toolbarBorderBottom = QColor(0x1A, 0x1A, 0x1A);
  boolTitleShadow = true;
  createToolbar();
  setWidth(Width() + 1);
  setTheme(general::intActiveTheme);
}

void frmNewMain::tmrInit_Action() {
  tmrInit.setRunMode(fw::Timer::RunModes::Off);  // once
  general::checkCreateFolders();
  QString library = modPrefs::prefsRead(general::kLibraryLayoutTag, general::prefsFile(),
                                        QStringLiteral("old"), QString());
  if (library.isEmpty()) {
    library = QStringLiteral("old");
  }
  // The older layout ("Playlists") is still there and not yet converted.
  if (library.compare(QLatin1String("old"), Qt::CaseInsensitive) == 0 && !general::boolFirstRun) {
    frmLibUpdate& wizard = frmLibUpdate::instance();
    wizard.upgrade = [this] {
      general::libraryUpdate();
      frmUpdateComplete::instance().ShowWithin(*this);
    };
    wizard.ShowModalWithin(*this);
  }
}

// --- the playlists list -----------------------------------------------------

void frmNewMain::setupPlaylistList() {
  clearPlaylists();
  lstLibrary.AddHeading(QStringLiteral("PLAYLISTS"));
  setupTrackListColumns();
}

void frmNewMain::clearPlaylists() {
  lstLibrary.DeleteAllRows();
  lstLibrary.setScrollBarVertical(true);
  lstLibrary.setAutoHideScrollbars(true);
}

void frmNewMain::addPlaylistHeading(const QString& caption) {
  lstLibrary.AddHeading(caption);
  lstLibrary.setRowSelectable(lstLibrary.LastIndex(), false);
}

void frmNewMain::addPlaylist(const QString& title, const QString& folder) {
  lstLibrary.AddRow(title);
  lstLibrary.setCellTag(lstLibrary.LastIndex(), 0, folder);
}

void frmNewMain::populatePlaylist() {
  modReusableMethods::debug(QStringLiteral("Populating existing playlists"));
  general::checkCreateFolders();  // sets and makes the default library when none is set
  // A quit asked while the playlists are read (no event loop runs beside the reading)
  // ends the reading: nothing is opened, kept aside or made, and the quit goes ahead
  // once the event loop runs.
  const playlistDocument::StopReadsOnQuit stoppable;
  try {
    trackList::populatePlaylistNew();
  } catch (const fw::XmlReader::Stopped&) {
    modReusableMethods::debug(QStringLiteral("Playlists not read: the program is quitting"));
    return;
  }
  playlistStorage::dropReadAhead();  // when the listing did not take it
  if (!libraryReadable()) {
    return;  // the reader has logged it; nothing to open, nothing to create
  }
  // The working package is the one a new playlist replaces: one that holds
  // something but gets no row (its document does not parse) is moved aside
  // before anything can delete it.
  const fw::FolderItem working = general::fileLibrary.Child(playlistStorage::kWorkingPackage);
  if (working.IsFolder() && working.Count() > 0 && !listsWorkingPackage()) {
    keepWorkingAside(QString());
  }
  // After start-up a playlist is always open: the first one that reads, else
  // a new one. Each is read once, as it opens.
  for (int row = 1; row < lstLibrary.RowCount(); ++row) {
    const bool isWorking =
        lstLibrary.CellTag(row, 0).toString() == playlistStorage::kWorkingPackage &&
        !general::boolLibUpdate;
    mListedOpened = false;
    {
      // The working package's failure is told below, with where it was kept.
      std::optional<playlistStorage::QuietLoadErrors> quiet;
      if (isWorking) quiet.emplace();
      lstLibrary.setListIndex(row);  // its selection handler opens it
    }
    if (mListedOpened || playlistDocument::readsStopped()) {
      return;
    }
    if (isWorking) {
      // A new playlist would replace it: its row goes with it.
      const QString title = lstLibrary.Cell(row, 0);
      lstLibrary.RemoveRow(row--);
      keepWorkingAside(title);
    }
  }
  if (playlistDocument::readsStopped()) {
    return;
  }
  createDefaultPlaylist();
}

bool frmNewMain::listsWorkingPackage() {
  for (int row = 1; row < lstLibrary.RowCount(); ++row) {
    if (lstLibrary.CellTag(row, 0).toString() == playlistStorage::kWorkingPackage) {
      return true;
    }
  }
  return false;
}

// The working package does not read: its folder is moved aside, never
// deleted, and the user is told which playlist it was and where it is now.
void frmNewMain::keepWorkingAside(const QString& title) {
  const fw::FolderItem working = general::fileLibrary.Child(playlistStorage::kWorkingPackage);
  const QString which =
      title.isEmpty() ? QStringLiteral("The playlist in \u201C") +
                            playlistStorage::kWorkingPackage + QStringLiteral("\u201D")
                      : QStringLiteral("The playlist \u201C") + title + QStringLiteral("\u201D");
  const QString aside = playlistStorage::keepAside(working);
  if (aside.isEmpty()) {
    fw::MessageBox(which + QStringLiteral(" could not be read, and its folder \u201C") +
                   working.NativePath() + QStringLiteral("\u201D could not be moved aside."));
    return;
  }
  fw::MessageBox(which + QStringLiteral(" could not be read. Its files were kept in \u201C") +
                 aside + QStringLiteral("\u201D."));
}

void frmNewMain::createDefaultPlaylist() {
  general::createNewPlaylist(QStringLiteral("My Playlist"));
  if (lstLibrary.RowCount() > 1) {
    lstLibrary.setListIndex(lstLibrary.LastIndex());  // the new playlist is the open one
  }
  // It is open without having been read: its list is filled, empty, as an opened
  // playlist's is, and its label shows no tracks and no time.
  if (general::currentPlaylistDic) {
    general::populateListFromDic();
  }
}

void frmNewMain::lstLibrary_SelectedChanged() {
  mListedOpened = openListedPlaylist(lstLibrary.ListIndex());
}

bool frmNewMain::openListedPlaylist(int row) {
  if (row < 0 || row >= lstLibrary.RowCount()) {
    return false;
  }
  const QString item = lstLibrary.CellTag(row, 0).toString();
  if (item == general::currentPlaylistItem && general::currentPlaylistDic) {
    return true;  // already open
  }
  // The save writes the track list's rows: every track must be a row again.
  general::clearSearch();
  playerModule::unloadTrack();
  if (general::boolDirty) {
    general::savePlaylist();
  }
  if (!general::loadPlaylist(item)) {
    return false;
  }
  general::currentPlaylistItem = item;
  return true;
}

// --- closing ----------------------------------------------------------------

// A dirty playlist is saved before the window may close. When the save fails
// the edits would be lost with the quit: the user chooses between keeping the
// window open (the playlist still dirty, nothing released) and quitting
// without saving.
bool frmNewMain::Event_CancelClose() {
  // The window closes as the program quits (Quit, the close box): keys and clicks a wait
  // still holds are not carried out during the close.
  fw::BusyCommand::quitAsked();
  // With the document on disk as the playlist stands, the files that only the
  // clipboard still took (cut tracks') go with it.
  if (!general::boolDirty) {
    playlistStorage::settleJournal(false);
    return false;
  }
  general::clearSearch();  // a search lists only some tracks; the save writes the rows
  if (general::savePlaylist()) {
    general::boolDirty = false;
    playlistStorage::settleJournal(false);
    return false;
  }
  // Cancel is the default and the safe answer: Return, Escape and the box's
  // close button all keep the edits.
  constexpr int kCancel = 0;
  constexpr int kQuit = 1;
  const int choice = fw::MessageBox(
      QString(), QStringLiteral("The playlist could not be saved. Quit without saving it?"),
      {QStringLiteral("Cancel"), QStringLiteral("Quit Without Saving")}, widget(), kCancel,
      kCancel);
  if (choice != kQuit) {
    return true;  // stays open, the edits kept in memory
  }
  general::boolDirty = false;
  return false;
}

void frmNewMain::Event_Close() {
  // The application quits whatever happens on the way: with the window gone,
  // a process left running would have nothing to show and no way to end it.
  struct QuitAtEnd {
    ~QuitAtEnd() {
      if (fw::Application* application = fw::Application::registered()) {
        application->Quit();
      }
    }
  } quitAtEnd;
  // Nothing that runs after the close shows in this window.
  struct UninstallAtEnd {
    frmNewMain* window;
    ~UninstallAtEnd() {
      fw::BusyCommand::setQuit(nullptr, QString(), {});
      fw::BusyCommand::setRefusedLog({});
      fw::BusyCommand::setHeldLog({});
      playerView::uninstall(window);
      progressHost::uninstall(window);
      listsView::uninstall(window);
      mainWindowView::uninstall(window);
    }
  } uninstallAtEnd{this};

  modReusableMethods::cleanTemp();
  if (playerModule::playerReady && playerModule::player && playerModule::player->IsPlaying()) {
    playerModule::player->Pause();
    frmPlayer::instance().stopTimer();
  }
  playerModule::releasePlayers();
  if (general::libaccesstoken) {
    general::libaccesstoken->stopAccessing();
    modReusableMethods::debug(QStringLiteral("Access to library security bookmark closed"));
  }
}
