#include "mainwindow/frmNewMain.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/securityScopedBookmarks.h"
#include "app/shortcutKeys.h"
#include "audio/core/frmPlayer.h"
#include "audio/core/playerModule.h"
#include "library/dataFolders.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "mainwindow/trackList.h"
#include "platform/framework/Application.h"
#include "platform/framework/DialogGateway.h"
#include "platform/media/AUPlayerMBS.h"
#include "windows/frmLibUpdate.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

frmNewMain* gInstance = nullptr;

const QString kWorkingPackage = QStringLiteral("playlist.cvpp");

// A library folder the playlists list can be read from.
bool libraryReadable() {
  const fw::FolderItem& library = general::fileLibrary;
  return library.IsValid() && library.IsFolder() && library.IsReadable();
}

}  // namespace

frmNewMain::frmNewMain() {
  setTitle(QStringLiteral("Cantavo 2"));
  widget()->resize(1100, 700);
  tmrInit.setPeriod(500);
  tmrInit.Action = [this] { tmrInit_Action(); };
}

frmNewMain& frmNewMain::instance() {
  if (gInstance == nullptr) {
    auto* window = new frmNewMain;  // deletes itself after closing
    gInstance = window;             // the opening reaches the window through here
    window->setOnClosed([window] {
      if (gInstance == window) gInstance = nullptr;
    });
    window->Open();
    return *window;
  }
  return *gInstance;
}

frmNewMain* frmNewMain::existing() { return gInstance; }

// --- palettes ---------------------------------------------------------------

void frmNewMain::resetImageCaches() {
  // The toolbar's borderless buttons (butFF, butLoop, butPlay, butRW,
  // butShuffle, butZoomIn, butZoomOut) keep rendered pictures keyed by theme
  // and focus; they are emptied here once the toolbar holds them.
}

void frmNewMain::setTheme(int64_t) {
  // boolThemeSet stays False while the colours change, so no control caches
  // a picture painted half in the old palette.
  general::boolThemeSet = false;
  general::intFocus = 1;
  resetImageCaches();
  general::libListboxColor = general::boolIsDarkMode ? QColor(0xE4, 0xE8, 0xED) : QColor(0xF2, 0xF1, 0xF3);
  general::boolThemeSet = true;
}

void frmNewMain::setThemeNoFocus(int64_t) {
  general::boolThemeSet = false;
  general::intFocus = 0;
  resetImageCaches();
  general::libListboxColor = QColor(0xEB, 0xEB, 0xEB);
  general::boolThemeSet = true;
}

void frmNewMain::Event_Activate() {
  general::boolHasFocus = true;
  setTheme(general::intActiveTheme);
  Invalidate();
}

// --- opening ----------------------------------------------------------------

void frmNewMain::AcceptFileDrop(const std::shared_ptr<fw::FileType>& type) {
  mAcceptedTypes.push_back(type);
  widget()->setAcceptDrops(true);
}

void frmNewMain::openLibraryFolder() {
  // The token lives in general::libaccesstoken until the window closes; an
  // empty token (a folder that did not come from a security-scoped bookmark)
  // counts as open access.
  general::libaccesstoken.reset();
  const fw::FolderItem library = securityScopedBookmarks::restoreFileFromBookmarkData(general::strLibraryBookmark);
  if (!library.IsNull()) {
    general::fileLibrary = library;
    general::libaccesstoken = securityScopedBookmarks::startAccessing(library);
  }
  // A bookmark that names no folder at all is as unusable as a refused one:
  // the rest of the program needs a library folder once the window is open.
  if (!general::libaccesstoken) {
    fw::MessageBox(
        QStringLiteral("Unable to access the selected library folder, reverting to the default library location"));
    general::fileLibrary = general::defaultLibraryFolder();
    general::checkCreateFolders();  // the bookmark is of the folder, as every other one of it
    general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(general::fileLibrary);
  }
}

void frmNewMain::Event_Open() {
  openLibraryFolder();
  AcceptFileDrop(FileTypes::Any());
  setTheme(general::intActiveTheme);

  setupPlaylistList();
  populatePlaylist();
  general::boolDirty = false;
  general::intCurrentPlay = -1;

  // The playback clock comes into being with the main window; it is never shown.
  frmPlayer& clock = frmPlayer::instance();
  general::intQualityList = {0, 32, 64, 96, 127};
  general::intQuality = 4;
  general::boolPopulating = false;
  general::intCurrentTime = 348.0;
  general::intCurrentPlayPosition = 0.0;
  setPlayhead(0.0);
  general::boolPlaying = false;
  general::intLastWidth = 0;
  clock.setVisible(false);

  general::intRepeat = 0;
  lastClickedRow = -1;
  lastClickedColumn = -1;
  general::loopFill = {QColor(0xC3, 0x00, 0x00), QColor(0x20, 0x51, 0xB6), QColor(0x3A, 0xA2, 0x24),
                       QColor(0xF6, 0xCF, 0x2E), QColor(0xEC, 0x78, 0x24)};
  general::loopBorder = {QColor(0x87, 0x01, 0x0B), QColor(0x0F, 0x29, 0x60), QColor(0x28, 0x7A, 0x1A),
                         QColor(0x92, 0x7B, 0x1C), QColor(0xB2, 0x5A, 0x1C)};

  disableSettings();  // no track is loaded yet
  tmrInit.setRunMode(fw::Timer::RunModes::Multiple);
  MarkersMenu.setVisible(false);
  SelectionMenu.setVisible(false);
  general::checkDupeKeys();
  general::boolInit = false;
}

void frmNewMain::tmrInit_Action() {
  tmrInit.setRunMode(fw::Timer::RunModes::Off);  // once
  general::checkCreateFolders();
  QString library =
      modPrefs::prefsRead(QStringLiteral("library"), general::prefsFile(), QStringLiteral("old"), QString());
  if (library.isEmpty()) {
    library = QStringLiteral("old");
  }
  // The older layout ("Playlists") is still there and not yet converted.
  if (library.compare(QLatin1String("old"), Qt::CaseInsensitive) == 0 && !general::boolFirstRun) {
    frmLibUpdate::instance().ShowModalWithin(*this);
  }
}

// --- the playlists list -----------------------------------------------------

void frmNewMain::setupPlaylistList() {
  // The lists outlive a closed main window: a new window starts from a list
  // that holds only its heading.
  libListbox& lib = MainLists::instance().lstLibrary;
  lib.DeleteAllRows();
  lib.setScrollBarVertical(true);
  lib.setAutoHideScrollbars(true);
  lib.AddHeading(QStringLiteral("PLAYLISTS"));
}

void frmNewMain::populatePlaylist() {
  modReusableMethods::debug(QStringLiteral("Populating existing playlists"));
  general::checkCreateFolders();  // sets and makes the default library when none is set
  trackList::populatePlaylistNew();
  if (!libraryReadable()) {
    return;  // the reader has logged it; nothing to open, nothing to create
  }
  libListbox& lib = MainLists::instance().lstLibrary;
  if (lib.RowCount() > 1) {
    lib.setListIndex(1);
    lstLibrary_SelectedChanged();
  } else {
    createDefaultPlaylist();
  }
}

void frmNewMain::createDefaultPlaylist() {
  // The working package is here but unusable (its document is damaged or
  // gone): creating the default playlist would delete it with its media, so
  // it is kept aside under a name that is no package.
  fw::FolderItem working = general::fileLibrary.Child(kWorkingPackage);
  if (working.Exists() && working.IsFolder() && working.Count() > 0) {
    QString aside = working.NativePath() + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside); ++n) {
      aside = working.NativePath() + QStringLiteral(".damaged ") + QString::number(n);
    }
    if (QDir().rename(working.NativePath(), aside)) {
      modReusableMethods::debug(QStringLiteral("Unusable playlist package kept as ") + aside);
    }
  }
  general::createNewPlaylist(QStringLiteral("My Playlist"));
  libListbox& lib = MainLists::instance().lstLibrary;
  if (lib.RowCount() > 1) {
    lib.setListIndex(1);
    lstLibrary_SelectedChanged();  // the new playlist is the open one: nothing more
  }
}

void frmNewMain::lstLibrary_SelectedChanged() {
  libListbox& lib = MainLists::instance().lstLibrary;
  const int row = lib.ListIndex();
  if (row < 0 || row >= lib.RowCount()) {
    return;
  }
  const QString item = lib.CellTag(row, 0).toString();
  if (item == general::currentPlaylistItem) {
    return;  // already open
  }
  // The save writes the track list's rows: every track must be a row again.
  general::clearSearch();
  playerModule::unloadTrack();
  if (general::boolDirty) {
    general::savePlaylist();
  }
  general::currentPlaylistItem = item;
  general::loadPlaylist(item);
}

// --- closing ----------------------------------------------------------------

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

  if (general::boolDirty) {
    general::clearSearch();  // a search lists only some tracks; the save writes the rows
    general::savePlaylist();
  }
  modReusableMethods::cleanTemp();
  if (playerModule::playerReady && playerModule::player && playerModule::player->IsPlaying()) {
    playerModule::player->Pause();
    frmPlayer::instance().stopTimer();
  }
  if (playerModule::player) {
    playerModule::playerReady = false;
    playerModule::player.reset();
  }
  if (general::libaccesstoken) {
    general::libaccesstoken->stopAccessing();
    modReusableMethods::debug(QStringLiteral("Access to library security bookmark closed"));
  }
}
