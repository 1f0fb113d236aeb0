// The main window's life cycle: what its opening restores and sets, the
// deferred start-up step, activation, and what its closing saves and ends.
#include "app/FileTypes.h"
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "library/playlist/PlaylistFixture.h"
#include "library/playlistPackages.h"
#include "library/progressHost.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "windows/frmLibUpdate.h"

#include <gtest/gtest.h>

#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include "Fixtures.h"

#include <sys/stat.h>

namespace {

namespace ssb = securityScopedBookmarks;

const QString kFallback =
    "Unable to access the selected library folder, reverting to the default library location";
const QString kUndefinedKeys =
    "Some of your shortcut keys are undefined.\n\nPlease edit your shortcut keys in the "
    "preferences.";

// The playlist documents and files of the playlist tests.
struct Files : PlaylistFixture {
  using PlaylistFixture::playlistXml;
  using PlaylistFixture::readFile;
  using PlaylistFixture::track;
  using PlaylistFixture::writeFile;
};

// What the program looked like when a message box came up.
struct Shown {
  QString text;
  bool init;
  QString openPlaylist;
  QString library;
};

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    closeWindow();
    if (!FileTypes::Any()) FileTypes::Initialize();
    ssb::resetForTest();
    general::libaccesstoken.reset();
    general::currentPlaylistDic.reset();
    general::currentPlaylistItem.clear();
    general::boolDirty = false;
    general::boolFirstRun = true;
    shown.clear();
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      shown.push_back({r.text, general::boolInit, general::currentPlaylistItem,
                       general::fileLibrary.NativePath()});
      return fw::DialogAnswer{};
    });
  }
  void TearDown() override {
    general::boolDirty = false;
    closeWindow();
    fw::DialogGateway::setResponder({});
  }

  static void closeWindow() {
    if (frmNewMain* w = frmNewMain::existing()) w->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QString lib() const { return mDir.path() + "/Library"; }

  // A library of packages (folder, display name, track ids) and its index.
  void makeLibrary(const QString& path, const std::vector<std::pair<QString, QString>>& packages,
                   const QString& index, const QStringList& tracks = {"t1", "t2"}) {
    QDir().mkpath(path);
    for (const auto& [folder, name] : packages) {
      QDir().mkpath(path + "/" + folder + "/Media");
      QStringList xml;
      for (const QString& t : tracks) xml << Files::track(t);
      Files::writeFile(path + "/" + folder + "/index.xml", Files::playlistXml(name, xml).toUtf8());
    }
    Files::writeFile(path + "/index", index.toUtf8());
  }

  QStringList texts() const {
    QStringList t;
    for (const Shown& s : shown) t << s.text;
    return t;
  }

  std::vector<Shown> shown;

 private:
  QTemporaryDir mDir;
};

TEST_F(MainWindow, OpeningRestoresTheLibraryOpensTheFirstIndexedPlaylistAndSetsTheStartState) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}, {"B.cvpp", "Beta"}}, "B.cvpp\nA.cvpp\n");
  general::fileLibrary = fw::FolderItem();
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  // Whatever the run held before, the opening sets its own values.
  general::boolInit = true;
  general::intCurrentPlay = 3;
  general::intQuality = 1;
  general::intQualityList = {1, 2, 3, 4, 5};
  general::intCurrentTime = 0;
  general::intCurrentPlayPosition = 9;
  general::boolPopulating = general::boolPlaying = true;
  general::intLastWidth = 77;
  general::intRepeat = 2;
  general::loopFill = {};
  general::loopBorder = {};

  frmNewMain& w = frmNewMain::instance();

  EXPECT_EQ(general::fileLibrary.NativePath(), lib());
  ASSERT_NE(general::libaccesstoken, nullptr);
  EXPECT_TRUE(general::libaccesstoken->isOpen());
  EXPECT_EQ(general::currentPlaylistItem, "B.cvpp");
  ASSERT_TRUE(general::currentPlaylistDic);
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Beta");
  EXPECT_EQ(frmNewMain::instance().lstNewPlaylist.RowCount(), 2);
  const libListbox& lists = frmNewMain::instance().lstLibrary;
  ASSERT_EQ(lists.RowCount(), 3);
  EXPECT_EQ(lists.CellTag(0, 0).toString(), libListbox::kHeadingTag);
  EXPECT_EQ(lists.CellTag(1, 0).toString(), "B.cvpp");
  EXPECT_EQ(lists.ListIndex(), 1);
  EXPECT_EQ(Files::readFile(lib() + "/index"), "B.cvpp\nA.cvpp\n");  // the reader never writes it

  EXPECT_FALSE(general::boolInit);
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(general::intCurrentPlay, -1);
  EXPECT_EQ(general::intQuality, 4);
  EXPECT_EQ(general::intQualityList, (std::array<int64_t, 5>{0, 32, 64, 96, 127}));
  EXPECT_EQ(general::intCurrentTime, 348.0);
  EXPECT_EQ(general::intCurrentPlayPosition, 0.0);
  EXPECT_FALSE(general::boolPopulating);
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_EQ(general::intLastWidth, 0);
  EXPECT_EQ(general::intRepeat, 0);
  EXPECT_EQ(general::loopFill[0], QColor(0xC3, 0x00, 0x00));
  EXPECT_EQ(general::loopFill[4], QColor(0xEC, 0x78, 0x24));
  EXPECT_EQ(general::loopBorder[1], QColor(0x0F, 0x29, 0x60));
  EXPECT_EQ(general::loopBorder[4], QColor(0xB2, 0x5A, 0x1C));
  EXPECT_EQ(w.lastClickedRow, -1);
  EXPECT_EQ(w.lastClickedColumn, -1);
  EXPECT_FALSE(w.markersMenuVisible());
  EXPECT_FALSE(w.selectionMenuVisible());
  EXPECT_TRUE(w.tmrInit.IsRunning());
  EXPECT_EQ(w.tmrInit.Period(), 500);
  ASSERT_EQ(w.acceptedFileTypes().size(), 1u);
  EXPECT_EQ(w.acceptedFileTypes()[0], FileTypes::Any());
  EXPECT_TRUE(w.widget()->acceptDrops());

  // The key check comes after the playlist opened and before boolInit clears.
  ASSERT_EQ(texts(), QStringList{kUndefinedKeys});
  EXPECT_TRUE(shown[0].init);
  EXPECT_EQ(shown[0].openPlaylist, "B.cvpp");
}

TEST_F(MainWindow, AnUnusableLibraryBookmarkFallsBackToTheDefaultLibrary) {
  QDir(general::defaultLibraryFolder().NativePath()).removeRecursively();
  QDir().mkpath(lib());
  const QString refused = ssb::createBookmarkData(fw::FolderItem(lib()));
  QDir(lib()).removeRecursively();  // the folder is gone: the access is refused
  // A refused access, and text that names no folder at all.
  for (const QString& bookmark : {refused, QString()}) {
    SCOPED_TRACE(bookmark.toStdString());
    closeWindow();
    shown.clear();
    general::currentPlaylistItem.clear();
    general::strLibraryBookmark = bookmark;
    frmNewMain::instance();

    const fw::FolderItem def = general::defaultLibraryFolder();
    EXPECT_EQ(general::fileLibrary.NativePath(), def.NativePath());
    EXPECT_TRUE(general::strLibraryBookmark.startsWith(def.URLPath() + "_bookmark:"))
        << general::strLibraryBookmark.toStdString() << " " << def.URLPath().toStdString();
    EXPECT_EQ(general::libaccesstoken, nullptr);
    ASSERT_EQ(texts(), (QStringList{kFallback, kUndefinedKeys}));
    // The library is set before the fallback message goes up; the playlists come after it.
    EXPECT_EQ(shown[0].openPlaylist, "");
    EXPECT_EQ(shown[1].library, def.NativePath());
  }
  // An empty default library gets the default playlist, written to the index once.
  EXPECT_EQ(general::currentPlaylistItem, "playlist.cvpp");
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "My Playlist");
  EXPECT_EQ(Files::readFile(general::fileLibrary.NativePath() + "/index"), "playlist.cvpp\n");
  EXPECT_EQ(frmNewMain::instance().lstLibrary.RowCount(), 2);
}

TEST_F(MainWindow, ADamagedWorkingPackageIsKeptAsideNotDeleted) {
  makeLibrary(lib(), {}, "playlist.cvpp\n");
  QDir().mkpath(lib() + "/playlist.cvpp/Media");
  Files::writeFile(lib() + "/playlist.cvpp/index.xml", "<playlist name=\"Mine\"");  // cut short
  Files::writeFile(lib() + "/playlist.cvpp/Media/take1.mp3", "audio");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain::instance();
  EXPECT_EQ(Files::readFile(lib() + "/playlist.cvpp.damaged/Media/take1.mp3"), "audio");
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "My Playlist");
  EXPECT_TRUE(QFile::exists(lib() + "/playlist.cvpp/index.xml"));
}

TEST_F(MainWindow, StartUpOverDamagedPackagesAlwaysOpensAPlaylistAndDeletesNone) {
  const QString kLoadError = "There was an error loading the playlist. Please try again.";
  const QString good = Files::playlistXml("Band", {Files::track("t1")});
  const QString missing = Files::playlistXml("Mine", {Files::track("t1", {}, {"artist"})});
  const QString hostile =
      Files::playlistXml("Mine", {Files::track("t1", {{"path", "../../../prefs"}})});
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> packages;  // folder, index.xml ("FIFO": a FIFO)
    QString open;                                       // name of the open playlist
    QStringList messages;
    QStringList onDisk;  // the library's folders afterwards
  };
  const std::vector<Case> cases = {
      {"damaged working package alone",
       {{"playlist.cvpp", "<playlist name=\"Mine\""}},
       "My Playlist",
       {kLoadError, kUndefinedKeys},
       {"playlist.cvpp", "playlist.cvpp.damaged"}},
      {"damaged working package and another",
       {{"playlist.cvpp", "<playlist name=\"Mine\""}, {"band.cvpp", good}},
       "Band",
       {kLoadError, kUndefinedKeys},
       {"band.cvpp", "playlist.cvpp.damaged"}},
      {"working package missing an attribute",
       {{"playlist.cvpp", missing}},
       "My Playlist",
       {kLoadError, kUndefinedKeys},
       {"playlist.cvpp", "playlist.cvpp.damaged"}},
      {"another package with a hostile path",
       {{"band.cvpp", hostile}},
       "My Playlist",
       {kLoadError, kUndefinedKeys},
       {"band.cvpp", "playlist.cvpp"}},
      {"hostile package first, a good one after",
       {{"a.cvpp", hostile}, {"band.cvpp", good}},
       "Band",
       {kLoadError, kUndefinedKeys},
       {"a.cvpp", "band.cvpp"}},
      {"FIFO as the working package's document",
       {{"playlist.cvpp", "FIFO"}, {"band.cvpp", good}},
       "Band",
       {kLoadError, kUndefinedKeys},
       {"band.cvpp", "playlist.cvpp.damaged"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closeWindow();
    shown.clear();
    general::currentPlaylistDic.reset();
    general::currentPlaylistItem.clear();
    const QString library = lib() + "/" + QString(c.what).replace(' ', '_');
    QDir().mkpath(library);
    for (const auto& [folder, xml] : c.packages) {
      QDir().mkpath(library + "/" + folder + "/Media");
      Files::writeFile(library + "/" + folder + "/Media/take.mp3", "audio");
      if (xml == "FIFO") {
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(library + "/" + folder + "/index.xml").constData(), 0600),
            0);
      } else {
        Files::writeFile(library + "/" + folder + "/index.xml", xml.toUtf8());
      }
    }
    general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(library));
    frmNewMain::instance();

    ASSERT_TRUE(general::currentPlaylistDic);
    EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), c.open);
    EXPECT_TRUE(general::currentPlaylistFile.Exists());
    EXPECT_EQ(texts(), c.messages);
    EXPECT_EQ(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot), c.onDisk);
    // Every package that was there keeps its media, wherever it now is (a
    // "playlist.cvpp" still there is the new one).
    for (const QString& folder : c.onDisk) {
      if (folder != "playlist.cvpp") {
        EXPECT_EQ(Files::readFile(library + "/" + folder + "/Media/take.mp3"), "audio")
            << folder.toStdString();
      }
    }
    // A new playlist now replaces only what reads: nothing kept aside goes.
    shown.clear();
    general::createNewPlaylist("Next");
    EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Next");
    QStringList after = c.onDisk;
    if (!after.contains("playlist.cvpp")) after << "playlist.cvpp";
    after.sort();
    EXPECT_EQ(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot), after);
  }
}

TEST_F(MainWindow, TheDeferredStepOpensTheUpgradeWizardOnlyForTheOlderLibrary) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  modPrefs::closePrefsDB();
  QFile::remove(general::prefsFile().NativePath());

  struct Case {
    const char* stored;  // nullptr: no such preference
    bool firstRun;
    bool wizard;
  };
  const Case cases[] = {
      {nullptr, false, true}, {nullptr, true, false}, {"", false, true},     {"old", false, true},
      {"OLD", false, true},   {"old", true, false},   {"new", false, false}, {"new", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored ? c.stored : "(missing)") + (c.firstRun ? " first run" : ""));
    if (c.stored) {
      ASSERT_TRUE(modPrefs::prefsWrite("library", c.stored, general::prefsFile(), QString()));
    }
    QDir(general::tempFolder().NativePath()).removeRecursively();
    general::boolFirstRun = c.firstRun;
    w.tmrInit.setRunMode(fw::Timer::RunModes::Multiple);  // as the opening leaves it
    w.tmrInit.Fire();
    EXPECT_FALSE(w.tmrInit.IsRunning());  // once only
    EXPECT_TRUE(general::tempFolder().Exists());
    EXPECT_EQ(frmLibUpdate::instance().Visible(), c.wizard);
    frmLibUpdate::instance().Hide();
  }
  EXPECT_TRUE(shown.size() == 1);  // only the opening's key warning
}

TEST_F(MainWindow, ClosingSavesADirtyPlaylistWithEveryTrackAndEndsTheLibraryAccess) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n", {"t1", "t2", "t3"});
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& main = frmNewMain::instance();
  ASSERT_EQ(general::currentPlaylistItem, "A.cvpp");
  // While open, the window is what the audio core and the sheets show in.
  EXPECT_EQ(&playerView::current(), static_cast<PlayerView*>(&main));
  EXPECT_EQ(progressHost::mainWindow(), &main);
  const ssb::AccessToken token = general::libaccesstoken;
  ASSERT_TRUE(token && token->isOpen());
  Files::writeFile(general::tempFolder().NativePath() + "/leftover.wav", "x");

  // A search shows one track; the edit is in the dictionary.
  frmNewMain& lists = frmNewMain::instance();
  lists.txtSearch.setText("Song t2");
  ASSERT_TRUE(waitFor([&] { return lists.lstNewPlaylist.RowCount() == 1; }));
  general::currentPlaylistDic->setValue("t3", "Renamed");
  general::boolDirty = true;

  frmNewMain::existing()->Close();
  const QByteArray saved = Files::readFile(lib() + "/A.cvpp/index.xml");
  for (const char* id : {"id=\"t1\"", "id=\"t2\"", "id=\"t3\"", "Renamed"}) {
    EXPECT_TRUE(saved.contains(id)) << id;
  }
  EXPECT_TRUE(lists.txtSearch.Text().isEmpty());
  EXPECT_FALSE(QFile::exists(general::tempFolder().NativePath() + "/leftover.wav"));
  EXPECT_FALSE(token->isOpen());
  EXPECT_EQ(frmNewMain::existing(), nullptr);
  // Closed, it is no longer installed: nothing shows in it any more.
  EXPECT_FALSE(playerView::installed());
  EXPECT_EQ(progressHost::mainWindow(), nullptr);
}

TEST_F(MainWindow, ClosingACleanPlaylistWritesNothing) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain::instance();
  const QByteArray before = Files::readFile(lib() + "/A.cvpp/index.xml");
  general::currentPlaylistDic->setValue("name", "Changed but not dirty");
  frmNewMain::existing()->Close();
  EXPECT_EQ(Files::readFile(lib() + "/A.cvpp/index.xml"), before);
}

TEST_F(MainWindow, ClosingWhilePlayingStopsThePlayerAndReleasesIt) {
  qputenv("CANTAVO_AUDIO", "null");
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  Files::writeFile(
      lib() + "/A.cvpp/index.xml",
      Files::playlistXml("Alpha", {Files::track("t1", {{"path", "t1.wav"}})}).toUtf8());
  ASSERT_EQ(fixtures::makeTone(lib() + "/A.cvpp/Media/t1.wav", 1), QString());
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain::instance();
  ASSERT_TRUE(playerModule::loadTrack("t1"));
  playerModule::playTrack();
  ASSERT_TRUE(playerModule::player->IsPlaying());
  ASSERT_TRUE(general::boolPlaying);

  frmNewMain::existing()->Close();
  EXPECT_EQ(playerModule::player, nullptr);
  EXPECT_FALSE(playerModule::playerReady);
  EXPECT_FALSE(general::boolPlaying);  // the clock stopped with the sound
}

TEST_F(MainWindow, ActivationAndThePalettesSetTheThemeFlags) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  for (const bool dark : {true, false}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    general::boolIsDarkMode = dark;
    general::boolHasFocus = false;
    general::boolThemeSet = false;
    w.Event_Activate();
    EXPECT_TRUE(general::boolHasFocus);
    EXPECT_EQ(general::intFocus, 1);
    EXPECT_TRUE(general::boolThemeSet);
    EXPECT_EQ(general::libListboxColor, dark ? QColor(0xE4, 0xE8, 0xED) : QColor(0xF2, 0xF1, 0xF3));
    general::boolThemeSet = false;
    w.setThemeNoFocus(general::intActiveTheme);
    EXPECT_EQ(general::intFocus, 0);
    EXPECT_TRUE(general::boolThemeSet);
    EXPECT_EQ(general::libListboxColor, QColor(0xEB, 0xEB, 0xEB));
  }
}

}  // namespace
