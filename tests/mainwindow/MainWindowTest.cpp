// The main window's life cycle: what its opening restores and sets, the
// deferred start-up step, activation, and what its closing saves and ends.
#include "app/FileTypes.h"
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "app/securityScopedBookmarks.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "controls/drawingKit.h"
#include "library/playlist/PlaylistFixture.h"
#include "library/playlistDocument.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/playlistsListModel.h"
#include "library/progressHost.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Memory.h"
#include "platform/system/SystemLog.h"
#include "windows/frmLibUpdate.h"

#include <gtest/gtest.h>

#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QWidget>
#include "Fixtures.h"

#include <sys/stat.h>

#include <functional>

namespace {

namespace ssb = securityScopedBookmarks;

const QString kFallback =
    "Unable to access the selected library folder, reverting to the default library location";
const QString kUndefinedKeys =
    "Some of your shortcut keys are undefined.\n\nPlease edit your shortcut keys in the "
    "preferences.";

// The playlist documents and files of the playlist tests.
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

  // The window closed, and what it showed and the playlist it held forgotten: the next
  // start is a first one.
  void startAfresh() {
    closeWindow();
    shown.clear();
    general::currentPlaylistDic.reset();
    general::currentPlaylistItem.clear();
  }

  QString lib() const { return mDir.path() + "/Library"; }

  // A library of packages (folder, display name, track ids) and its index.
  void makeLibrary(const QString& path, const std::vector<std::pair<QString, QString>>& packages,
                   const QString& index, const QStringList& tracks = {"t1", "t2"}) {
    QDir().mkpath(path);
    for (const auto& [folder, name] : packages) {
      QDir().mkpath(path + "/" + folder + "/Media");
      QStringList xml;
      for (const QString& t : tracks) xml << LibraryFixture::track(t);
      fixtures::writeFile(path + "/" + folder + "/index.xml",
                          LibraryFixture::playlistXml(name, xml).toUtf8());
    }
    fixtures::writeFile(path + "/index", index.toUtf8());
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
  EXPECT_EQ(fixtures::readFile(lib() + "/index"),
            "B.cvpp\nA.cvpp\n");  // the reader never writes it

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

namespace {
QStringList gLog;
}  // namespace

TEST_F(MainWindow, StartUpReadsOnlyThePlaylistThatOpensAndOnce) {
  // The index names another package before the working one, and a package
  // without a name before both: only the named one that comes first is read.
  makeLibrary(lib(), {{"playlist.cvpp", "Working"}, {"band.cvpp", "Band"}, {"blank.cvpp", ""}},
              "blank.cvpp\nband.cvpp\nplaylist.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  gLog.clear();
  sys::SystemLog::setSink([](const QString& line) { gLog << line; });
  modReusableMethods::doDebug = 1;
  frmNewMain& w = frmNewMain::instance();
  modReusableMethods::doDebug = 0;
  sys::SystemLog::setSink(nullptr);

  EXPECT_EQ(general::currentPlaylistItem, "band.cvpp");
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Band");
  ASSERT_EQ(w.lstLibrary.RowCount(), 3);  // the heading, Band, Working
  EXPECT_EQ(w.lstLibrary.CellTag(2, 0).toString(), "playlist.cvpp");
  // Rows dragged within the track list show no line where they would go.
  EXPECT_TRUE(w.lstNewPlaylist.EnableDragReorder());
  EXPECT_FALSE(w.lstNewPlaylist.ShowDropIndicator());
  EXPECT_EQ(gLog.filter("Opening playlist: "), QStringList{"Opening playlist: band.cvpp"});
  EXPECT_EQ(gLog.filter("Library location: "),
            QStringList{"Library location: " + fw::FolderItem(lib()).URLPath()});
  EXPECT_EQ(gLog.filter("Exiting playlists: "), QStringList{"Exiting playlists: 4"});
  EXPECT_EQ(gLog.filter("Check for playlist index: ").size(), 3);
  EXPECT_EQ(texts(), QStringList{kUndefinedKeys});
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
  EXPECT_EQ(fixtures::readFile(general::fileLibrary.NativePath() + "/index"), "playlist.cvpp\n");
  EXPECT_EQ(frmNewMain::instance().lstLibrary.RowCount(), 2);
}

TEST_F(MainWindow, ADamagedWorkingPackageIsKeptAsideNotDeleted) {
  makeLibrary(lib(), {}, "playlist.cvpp\n");
  QDir().mkpath(lib() + "/playlist.cvpp/Media");
  fixtures::writeFile(lib() + "/playlist.cvpp/index.xml", "<playlist name=\"Mine\"");  // cut short
  fixtures::writeFile(lib() + "/playlist.cvpp/Media/take1.mp3", "audio");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain::instance();
  EXPECT_EQ(fixtures::readFile(lib() + "/playlist.cvpp.damaged/Media/take1.mp3"), "audio");
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "My Playlist");
  EXPECT_TRUE(QFile::exists(lib() + "/playlist.cvpp/index.xml"));
}

TEST_F(MainWindow, StartUpOverDamagedPackagesAlwaysOpensAPlaylistAndDeletesNone) {
  const QString good = LibraryFixture::playlistXml("Band", {LibraryFixture::track("t1")});
  const QString missing =
      LibraryFixture::playlistXml("Mine", {LibraryFixture::track("t1", {}, {"artist"})});
  const QString hostile = LibraryFixture::playlistXml(
      "Mine", {LibraryFixture::track("t1", {{"path", "../../../prefs"}})});
  struct Case {
    const char* what;
    std::vector<std::pair<QString, QString>> packages;  // folder, index.xml ("FIFO": a FIFO)
    QString open;                                       // name of the open playlist
    QStringList messages;
    QStringList onDisk;  // the library's folders afterwards
  };
  // A working package that cannot be read is named, and where it was kept
  // ("LIB" stands for the library folder).
  const QString keptUnnamed =
      "The playlist in \u201Cplaylist.cvpp\u201D could not be read. Its files were kept in "
      "\u201CLIB/playlist.cvpp.damaged\u201D.";
  const QString keptMine =
      "The playlist \u201CMine\u201D could not be read. Its files were kept in "
      "\u201CLIB/playlist.cvpp.damaged\u201D.";
  const std::vector<Case> cases = {
      {"damaged working package alone",
       {{"playlist.cvpp", "<playlist name=\"Mine\""}},
       "My Playlist",
       {keptUnnamed, kUndefinedKeys},
       {"playlist.cvpp", "playlist.cvpp.damaged"}},
      {"damaged working package and another",
       {{"playlist.cvpp", "<playlist name=\"Mine\""}, {"band.cvpp", good}},
       "Band",
       {keptUnnamed, kUndefinedKeys},
       {"band.cvpp", "playlist.cvpp.damaged"}},
      {"working package missing an attribute",
       {{"playlist.cvpp", missing}},
       "My Playlist",
       {keptMine, kUndefinedKeys},
       {"playlist.cvpp", "playlist.cvpp.damaged"}},
      // A track path that leads out of Media costs that track its file, never
      // the playlist: the path is kept as text and refused where a file is opened.
      {"another package with a hostile path",
       {{"band.cvpp", hostile}},
       "Mine",
       {kUndefinedKeys},
       {"band.cvpp"}},
      {"hostile package first, a good one after",
       {{"a.cvpp", hostile}, {"band.cvpp", good}},
       "Mine",
       {kUndefinedKeys},
       {"a.cvpp", "band.cvpp"}},
      {"FIFO as the working package's document",
       {{"playlist.cvpp", "FIFO"}, {"band.cvpp", good}},
       "Band",
       {keptUnnamed, kUndefinedKeys},
       {"band.cvpp", "playlist.cvpp.damaged"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    const QString library = lib() + "/" + QString(c.what).replace(' ', '_');
    QDir().mkpath(library);
    for (const auto& [folder, xml] : c.packages) {
      QDir().mkpath(library + "/" + folder + "/Media");
      fixtures::writeFile(library + "/" + folder + "/Media/take.mp3", "audio");
      if (xml == "FIFO") {
        ASSERT_EQ(
            ::mkfifo(QFile::encodeName(library + "/" + folder + "/index.xml").constData(), 0600),
            0);
      } else {
        fixtures::writeFile(library + "/" + folder + "/index.xml", xml.toUtf8());
      }
    }
    general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(library));
    frmNewMain::instance();

    ASSERT_TRUE(general::currentPlaylistDic);
    EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), c.open);
    EXPECT_TRUE(general::currentPlaylistFile.Exists());
    EXPECT_EQ(texts(), QStringList(c.messages).replaceInStrings("LIB", library));
    EXPECT_EQ(QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot), c.onDisk);
    // Every package that was there keeps its media, wherever it now is (a
    // "playlist.cvpp" still there is the new one).
    for (const QString& folder : c.onDisk) {
      if (folder != "playlist.cvpp") {
        EXPECT_EQ(fixtures::readFile(library + "/" + folder + "/Media/take.mp3"), "audio")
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

// A working package whose document is far larger than any playlist (a gigabyte), or holds
// a tag that never ends, or ends early in a long run of zero bytes (as a disk can leave a
// file), is told at once and in bounded memory: kept aside with its files, a new playlist
// open, the start's memory as over a small package. The large files are holes, written in
// no time.
TEST_F(MainWindow, AHugeOrHostileWorkingDocumentIsToldAtOnceInBoundedMemory) {
  const QByteArray open = "<playlist name=\"Mine\" id=\"p\"><track id=\"t1\" name=\"";
  const struct {
    const char* what;
    QByteArray text;
    qint64 size;  // with a hole to it
  } cases[] = {
      {"a document over the bound", open + "x\"/></playlist>",
       static_cast<qint64>(playlistDocument::kMostDocumentBytes) + 1},
      {"a tag longer than the bound",
       open + QByteArray(static_cast<qsizetype>(playlistDocument::kMostTagBytes), 'v') +
           "\"/></playlist>",
       -1},
      {"an attribute ended by a run of zero bytes", open, qint64{400} << 20},
  };
  // The start over a small package, for the memory a start takes.
  makeLibrary(lib(), {{"playlist.cvpp", "Small"}}, "playlist.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  qint64 before = fixtures::peakKiB(true);
  frmNewMain::instance();
  const qint64 small = fixtures::peakKiB(false) - before;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAfresh();
    const QString library = lib() + "/" + QString(c.what).replace(' ', '_');
    QDir().mkpath(library + "/playlist.cvpp/Media");
    fixtures::writeFile(library + "/playlist.cvpp/Media/take.mp3", "audio");
    fixtures::writeFile(library + "/playlist.cvpp/index.xml", c.text);
    if (c.size >= 0) ASSERT_TRUE(QFile::resize(library + "/playlist.cvpp/index.xml", c.size));
    fixtures::writeFile(library + "/index", "playlist.cvpp\n");
    general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(library));
    before = fixtures::peakKiB(true);
    frmNewMain::instance();
    const qint64 grew = fixtures::peakKiB(false) - before;

    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(texts()[0],
              "The playlist in \u201Cplaylist.cvpp\u201D could not be read. Its files "
              "were kept in \u201C" +
                  library + "/playlist.cvpp.damaged\u201D.");
    EXPECT_EQ(fixtures::readFile(library + "/playlist.cvpp.damaged/Media/take.mp3"), "audio");
    EXPECT_EQ(QFileInfo(library + "/playlist.cvpp.damaged/index.xml").size(),
              c.size >= 0 ? c.size : c.text.size());
    ASSERT_TRUE(general::currentPlaylistDic);
    EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "My Playlist");
    EXPECT_LT(grew, small + (32 << 10)) << "a start over a small package took " << small << " KiB";
  }
}

// A quit asked while the start reads its playlists (the signal handler's stop) ends the
// reading: the document is not taken for damaged, nothing is kept aside, made or opened,
// and the window closes as for any quit, the package as it was.
TEST_F(MainWindow, AQuitDuringTheStartsReadingOpensNothingAndKeepsThePackageAsItWas) {
  makeLibrary(lib(), {{"playlist.cvpp", "Mine"}, {"B.cvpp", "Beta"}}, "playlist.cvpp\nB.cvpp\n");
  const QByteArray document = fixtures::readFile(lib() + "/playlist.cvpp/index.xml");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "read ahead too" : "read by the window");
    startAfresh();
    playlistDocument::stopReads();
    if (ahead) playlistsListModel::readFirstAhead(fw::FolderItem(lib()));
    frmNewMain& w = frmNewMain::instance();
    playlistDocument::stopReads(false);
    EXPECT_EQ(general::currentPlaylistDic, nullptr);
    EXPECT_EQ(general::currentPlaylistItem, "");
    EXPECT_FALSE(texts().join("\n").contains("could not be read"))
        << texts().join("\n").toStdString();
    EXPECT_EQ(QDir(lib()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              (QStringList{"B.cvpp", "playlist.cvpp"}));
    w.Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmNewMain::existing(), nullptr);
    EXPECT_EQ(fixtures::readFile(lib() + "/playlist.cvpp/index.xml"), document);
    EXPECT_EQ(fixtures::readFile(lib() + "/index"), "playlist.cvpp\nB.cvpp\n");
  }
  // Without the stop the same start opens the working playlist.
  frmNewMain::instance();
  ASSERT_TRUE(general::currentPlaylistDic);
  EXPECT_EQ(general::currentPlaylistDic->Value("name").toString(), "Mine");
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
    // The wizard runs the main window's upgrade, which shows the completion notice.
    if (c.wizard) {
      EXPECT_TRUE(frmLibUpdate::instance().upgrade);
    }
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
  EXPECT_EQ(progressHost::current().sheetParent(), &main);
  const ssb::AccessToken token = general::libaccesstoken;
  ASSERT_TRUE(token && token->isOpen());
  fixtures::writeFile(general::tempFolder().NativePath() + "/leftover.wav", "x");

  // A search shows one track; the edit is in the dictionary.
  frmNewMain& lists = frmNewMain::instance();
  lists.txtSearch.setText("Song t2");
  ASSERT_TRUE(waitFor([&] { return lists.lstNewPlaylist.RowCount() == 1; }));
  general::currentPlaylistDic->setValue("t3", "Renamed");
  general::boolDirty = true;

  frmNewMain::existing()->Close();
  const QByteArray saved = fixtures::readFile(lib() + "/A.cvpp/index.xml");
  for (const char* id : {"id=\"t1\"", "id=\"t2\"", "id=\"t3\"", "Renamed"}) {
    EXPECT_TRUE(saved.contains(id)) << id;
  }
  EXPECT_TRUE(lists.txtSearch.Text().isEmpty());
  EXPECT_FALSE(QFile::exists(general::tempFolder().NativePath() + "/leftover.wav"));
  EXPECT_FALSE(token->isOpen());
  EXPECT_EQ(frmNewMain::existing(), nullptr);
  // Closed, it is no longer installed: nothing shows in it any more.
  EXPECT_FALSE(playerView::installed());
  EXPECT_EQ(progressHost::current().sheetParent(), nullptr);
}

// While a search shows, the memory the whole list held is kept for its return: no idle
// release gives it back meanwhile. Once the search is cleared, the release comes.
TEST_F(MainWindow, ASearchKeepsTheListsMemoryUntilItIsCleared) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n", {"t1", "t2", "t3"});
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  ASSERT_TRUE(waitFor([&] { return w.lstNewPlaylist.RowCount() == 3; }));
  w.txtSearch.setText("Song t2");
  ASSERT_TRUE(waitFor([&] { return w.lstNewPlaylist.RowCount() == 1; }));
  const int before = fw::IdleReleasesDone();
  fw::ReleaseFreeMemoryWhenIdle();
  // Twice the idle wait, the search still shown.
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 2 * fw::kIdleReleaseMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(fw::IdleReleasesDone(), before);
  w.txtSearch.setText("");
  ASSERT_TRUE(waitFor([&] { return w.lstNewPlaylist.RowCount() == 3; }));
  EXPECT_TRUE(waitFor([&] { return fw::IdleReleasesDone() > before; }, 20000));
}

// A click on a heading sorts the list, and the new order becomes the playlist's: each track
// with its fields, in the order the rows show, both ways.
TEST_F(MainWindow, AHeadingClickGivesThePlaylistTheOrderOfTheSortedRows) {
  QDir().mkpath(lib() + "/A.cvpp/Media");
  const QStringList names = {"Take 10", "angel", "Take 9", "Angel", "Zebra"};
  QStringList xml;
  for (int i = 0; i < names.size(); ++i) {
    xml << LibraryFixture::track(QString("t%1").arg(i), {{"name", names[i]}});
  }
  fixtures::writeFile(lib() + "/A.cvpp/index.xml",
                      LibraryFixture::playlistXml("Alpha", xml).toUtf8());
  fixtures::writeFile(lib() + "/index", "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  ASSERT_EQ(w.lstNewPlaylist.RowCount(), names.size());
  const auto header = static_cast<QTableView*>(w.lstNewPlaylist.widget())->horizontalHeader();
  const auto tracksInPlaylist = [] {
    QStringList ids;
    for (const QString& k : general::currentPlaylistDic->Keys()) {
      if (general::isTrackKey(k)) ids << k;
    }
    return ids;
  };
  const struct {
    QStringList ids;  // by name: equal names keep their order
  } clicks[] = {{{"t1", "t3", "t2", "t0", "t4"}}, {{"t4", "t0", "t2", "t1", "t3"}}};
  // Sorted at once, then away from the GUI thread: the playlist takes the order once the
  // sort has landed, not the rows' order before it. The playing track's mark (t0's) moves
  // with its row as the sorted rows show, before the playlist has taken their order. A
  // later click orders the rows at once by what the sort before it kept of the titles,
  // until a title is set again (as an edit in place sets it): the next click reads them.
  const auto titleSetAgain = [&] { w.lstNewPlaylist.setCell(0, 1, w.lstNewPlaylist.Cell(0, 1)); };
  playerModule::playerReady = true;
  general::strCurrentPlaylistID = "t0";
  general::intCurrentPlay = 0;
  const std::function<void()> sorted = w.lstNewPlaylist.Sorted;
  int64_t playingAtSorted = -1;
  w.lstNewPlaylist.Sorted = [&] {
    sorted();
    playingAtSorted = general::intCurrentPlay;
  };
  for (const int awayFrom : {-1, 2}) {
    fw::ListBox::setSortAwayFromForTests(awayFrom);
    titleSetAgain();
    for (const auto& c : clicks) {
      Q_EMIT header->sectionClicked(1);
      EXPECT_EQ(w.lstNewPlaylist.Sorting(), awayFrom > 0 && &c == &clicks[0]);
      ASSERT_TRUE(
          waitFor([&] { return !w.lstNewPlaylist.Sorting() && !w.tmrReorder.IsRunning(); }));
      EXPECT_EQ(tracksInPlaylist(), c.ids);
      EXPECT_EQ(general::currentPlaylistDic->Value(c.ids[0] + ".path").toString(),
                c.ids[0] + ".mp3");
      EXPECT_EQ(playingAtSorted, c.ids.indexOf("t0"));
    }
  }
  w.lstNewPlaylist.Sorted = sorted;
  playerModule::playerReady = false;
  general::strCurrentPlaylistID.clear();
  general::intCurrentPlay = -1;
  EXPECT_TRUE(general::boolDirty);

  // A Delete while a sort is in flight: it takes the track it was given, its save writes
  // the rows as they were, and the sort lands on the rows left, which the playlist takes
  // and marks as changed again.
  general::boolConfirmListDel = false;
  titleSetAgain();
  Q_EMIT header->sectionClicked(1);  // ascending again
  ASSERT_TRUE(w.lstNewPlaylist.Sorting());
  w.lstNewPlaylist.setListIndex(1);  // t0, "Take 10"
  w.PlaylistClear();
  ASSERT_TRUE(waitFor([&] {
    return !w.lstNewPlaylist.Sorting() && !w.tmrReorder.IsRunning() &&
           !playlistStorage::savingInTurns();
  }));
  fw::ListBox::setSortAwayFromForTests(-1);
  EXPECT_EQ(tracksInPlaylist(), (QStringList{"t1", "t3", "t2", "t4"}));
  QStringList rows;
  for (int r = 0; r < w.lstNewPlaylist.RowCount(); ++r) {
    rows << w.lstNewPlaylist.CellTag(r, 0).toString();
  }
  EXPECT_EQ(rows, (QStringList{"t1", "t3", "t2", "t4"}));
  // The Delete's save wrote the rows as they stood when its file took its place: those
  // before the sort landed, the order it did not write still to be saved; or, when the sort
  // landed while the save waited for the disk, the sorted rows, nothing left to save.
  QStringList saved;
  const QString text = QString::fromUtf8(fixtures::readFile(lib() + "/A.cvpp/index.xml"));
  for (const auto& m : QRegularExpression(R"(path="(t\d)\.mp3")").globalMatch(text)) {
    saved << m.captured(1);
  }
  const QStringList before = {"t4", "t2", "t1", "t3"};
  EXPECT_EQ(saved, general::boolDirty ? before : rows);

  // A sort still in flight when a search's wait for it reaches its bound is made then, at
  // once, and the playlist takes its order; the heading keeps its mark.
  fw::ListBox::setSortAwayFromForTests(2, 1);  // a row read a slice
  titleSetAgain();
  Q_EMIT header->sectionClicked(1);  // descending
  ASSERT_TRUE(w.lstNewPlaylist.Sorting());
  w.giveUpOrder();
  fw::ListBox::setSortAwayFromForTests(-1);
  EXPECT_FALSE(w.lstNewPlaylist.Sorting());
  EXPECT_FALSE(w.tmrReorder.IsRunning());
  EXPECT_EQ(w.lstNewPlaylist.SortedColumn(), 1);
  EXPECT_EQ(tracksInPlaylist(), (QStringList{"t4", "t2", "t1", "t3"}));
}

TEST_F(MainWindow, ClosingACleanPlaylistWritesNothing) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain::instance();
  const QByteArray before = fixtures::readFile(lib() + "/A.cvpp/index.xml");
  general::currentPlaylistDic->setValue("name", "Changed but not dirty");
  frmNewMain::existing()->Close();
  EXPECT_EQ(fixtures::readFile(lib() + "/A.cvpp/index.xml"), before);
}

TEST_F(MainWindow, ClosingWhilePlayingStopsThePlayerAndReleasesIt) {
  qputenv("CANTAVO_AUDIO", "null");
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  fixtures::writeFile(
      lib() + "/A.cvpp/index.xml",
      LibraryFixture::playlistXml("Alpha", {LibraryFixture::track("t1", {{"path", "t1.wav"}})})
          .toUtf8());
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

TEST_F(MainWindow, AFailedSaveAtCloseKeepsTheWindowOrQuitsOnlyWhenTheUserSaysSo) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  QStringList asked;
  int answer = 0;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    asked << r.text;
    return fw::DialogAnswer{r.buttons.isEmpty() ? 0 : answer, {}, {}};
  });
  for (const int choice : {0, 1}) {  // Cancel, Quit Without Saving
    SCOPED_TRACE(choice);
    answer = choice;
    frmNewMain& w = frmNewMain::instance();
    asked.clear();
    const ssb::AccessToken token = general::libaccesstoken;
    general::currentPlaylistFile = fw::FolderItem(lib() + "/gone/index.xml");  // cannot be written
    general::boolDirty = true;
    w.Close();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], "Failed to save playlist. Please try again.");
    EXPECT_EQ(asked[1], "The playlist could not be saved. Quit without saving it?");
    if (answer == 0) {
      EXPECT_EQ(frmNewMain::existing(), &w);  // still open, nothing released
      EXPECT_TRUE(general::boolDirty);
      EXPECT_TRUE(token->isOpen());
      EXPECT_TRUE(playerView::installed());
      general::boolDirty = false;
      closeWindow();
    } else {
      EXPECT_EQ(frmNewMain::existing(), nullptr);
      EXPECT_FALSE(token->isOpen());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The window as created: every control of the design table registered, with its
// visibility; the texts, tooltips and ranges the controls start with.
TEST_F(MainWindow, TheControlsStartAsDesigned) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  // Hidden at creation, or by the opening (no track loaded: the sidebar, its
  // scroller and the playheads).
  const QSet<QString> hidden{"labGenerate",
                             "canPlayhead",
                             "Line4",
                             "Line3",
                             "canPlayheadDetails",
                             "canCountdown",
                             "txtTitleShadow",
                             "txtTitle",
                             "lstLibrary",
                             "SettingsSidebar",
                             "settingsScroller",
                             "linePlayhead",
                             "linePlayheadDetails"};
  int registered = 0;
  for (const mainWindowLayout::ControlDesign& row : mainWindowLayout::controls()) {
    if (row.kind == mainWindowLayout::ControlKind::Timer ||
        row.kind == mainWindowLayout::ControlKind::Thread)
      continue;
    const fw::Control* c = w.control(row.name);
    ASSERT_NE(c, nullptr) << row.name;
    ++registered;
    EXPECT_EQ(c->Visible(), !hidden.contains(row.name)) << row.name;
  }
  EXPECT_EQ(registered, 38);
  EXPECT_EQ(w.labTime.Text(), "00:00:00.000");
  EXPECT_EQ(w.labTrack.Text(), "No track");
  EXPECT_EQ(w.labTrackShadow.Text(), "No track");
  EXPECT_EQ(w.labGenerate.Text(), "Generating waveform...");
  EXPECT_EQ(w.txtTitle.Text(), "Cantavo 2");
  EXPECT_EQ(w.txtBar.Text(), "");  // the opening empties the splitter's "I"
  EXPECT_EQ(w.txtSearch.CueText(), "Search Playlist");
  EXPECT_EQ(w.butPlay.HelpTag(), "Play/Pause");
  EXPECT_EQ(w.butZoomIn.HelpTag(), "");
  EXPECT_TRUE(w.butShuffle.Latching());
  EXPECT_TRUE(w.butFF.Repeating() && w.butRW.Repeating() && !w.butPlay.Repeating());
  EXPECT_EQ(w.scrWave.LineStep(), 100);
  EXPECT_EQ(w.scrWave.PageStep(), 500);
  EXPECT_EQ(w.lstLibrary.Left(), -219);
  EXPECT_EQ(w.MinWidth(), 940);
  EXPECT_EQ(w.MinHeight(), 350);
  for (fw::Timer* t : {&w.tmrReorder, &w.tmrAnimate, &w.tmrCountdown, &w.tmrWavePoll}) {
    EXPECT_FALSE(t->IsRunning());
  }
  EXPECT_EQ(w.tmrAnimate.Period(), 10);
  EXPECT_EQ(w.tmrEditLine.Period(), 750);
}

// Pane layout against the window's own controls: window size and splitter
// distance in, rectangles out.
TEST_F(MainWindow, PaneLayoutPlacesTheControls) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  struct Case {
    int width, height, keepBar;
    bool sidebar;
    int splitter, panelWidth, panelHeight, listWidth, listHeight, scrollerMax;
  };
  const Case cases[] = {
      {1016, 570, 194, false, 822, 575, 454, 194, 503, 525},
      {940, 350, 194, true, 746, 499, 234, 194, 283, 745},
      {1600, 1000, 194, true, 1406, 1159, 884, 194, 933, 95},
      {1016, 570, 900, false, 550, 303, 454, 466, 503, 525},     // left limit
      {1016, 570, 10, true, 912, 665, 454, 104, 503, 525},       // right limit
      {1016, 1200, 194, true, 822, 575, 1084, 194, 1133, -105},  // taller than the sidebar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1x%2 keep %3").arg(c.width).arg(c.height).arg(c.keepBar).toStdString());
    if (c.sidebar)
      w.enableSettings();
    else
      w.disableSettings();
    w.intKeepBar = c.keepBar;
    w.setBounds(w.Left(), w.Top(), c.width, c.height);
    w.doResized();
    EXPECT_EQ(w.txtBar.Left(), c.splitter);
    EXPECT_EQ(w.intKeepBar, c.keepBar);  // the limits leave the kept distance
    EXPECT_EQ(w.PagePanel1.Left(), 246);
    EXPECT_EQ(w.PagePanel1.Width(), c.panelWidth);
    EXPECT_EQ(w.PagePanel1.Height(), c.panelHeight);
    EXPECT_EQ(w.canWaveform.Left(), 247);
    EXPECT_EQ(w.canWaveform.Width(), c.panelWidth);
    EXPECT_EQ(w.canWaveform.Top(), c.height - 74);
    EXPECT_EQ(w.lstNewPlaylist.Left(), c.splitter);
    EXPECT_EQ(w.lstNewPlaylist.Width(), c.listWidth);
    EXPECT_EQ(w.lstNewPlaylist.Height(), c.listHeight);
    EXPECT_EQ(w.settingsHolder.Height(), c.listHeight);
    EXPECT_EQ(w.sliderZoom.Left(), 276);
    EXPECT_EQ(w.butZoomIn.Left(), 407);
    EXPECT_EQ(w.butZoomOut.Left(), 252);
    EXPECT_EQ(w.sliderZoom.min(), c.panelWidth);
    EXPECT_GE(w.sliderZoom.value(), c.panelWidth);
    EXPECT_EQ(w.scrWave.Maximum(), w.sliderZoom.value() - c.panelWidth);
    EXPECT_EQ(w.settingsScroller.max(), c.scrollerMax);
    EXPECT_EQ(w.settingsScroller.value(), std::min(0, c.scrollerMax));
    EXPECT_EQ(w.SettingsSidebar.Top(), 41);
    EXPECT_EQ(w.settingsScroller.Visible(), c.sidebar);
    EXPECT_TRUE(w.lineSidebar.Visible());
    EXPECT_EQ(w.lineSidebar.X1(), 247);
    EXPECT_EQ(w.lineSidebar.Y2(), 42 + c.listHeight - 2);
  }
  // The sidebar scrolls within its range; a resize puts it back at its top.
  w.enableSettings();
  w.intKeepBar = 194;
  w.setBounds(w.Left(), w.Top(), 1016, 570);
  w.doResized();
  w.doScrollSettings(40, true);
  EXPECT_EQ(w.SettingsSidebar.Top(), 41 - 40);
  w.doScrollSettings(10000, true);
  EXPECT_EQ(w.settingsScroller.value(), 525);
  EXPECT_EQ(w.SettingsSidebar.Top(), 41 - 525);
  w.doResized();
  EXPECT_EQ(w.SettingsSidebar.Top(), 41);
}

// A finished slide leaves the splitter at its target through later resizes: the window keeps
// the distance the slide left from its right edge.
TEST_F(MainWindow, AFinishedSlideKeepsTheSplitterThroughTheNextResize) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  w.intKeepBar = 194;
  w.setBounds(w.Left(), w.Top(), 1016, 570);
  w.doResized();
  ASSERT_EQ(w.txtBar.Left(), 822);
  // The splitter to 550 from the right edge (466), which the layout's left limit makes 550.
  w.toggleLibrary();
  for (int tick = 0; tick < 200 && w.tmrAnimate.RunMode() != fw::Timer::RunModes::Off; ++tick)
    w.tmrAnimate_Action();
  ASSERT_EQ(w.txtBar.Left(), 550);
  w.doResized();
  EXPECT_EQ(w.txtBar.Left(), 550);
  w.setBounds(w.Left(), w.Top(), 1116, 570);
  w.doResized();
  EXPECT_EQ(w.txtBar.Left(), 650);
  EXPECT_EQ(w.lstNewPlaylist.Left(), 650);
}

// The palettes reach the controls; a push leaves the repeat button showing the
// repeat mode and no custom control keeping a look of the other appearance.
TEST_F(MainWindow, PalettePushesRecolourTheControlsAndKeepTheRepeatLook) {
  makeLibrary(lib(), {{"A.cvpp", "Alpha"}}, "A.cvpp\n");
  general::strLibraryBookmark = ssb::createBookmarkData(fw::FolderItem(lib()));
  frmNewMain& w = frmNewMain::instance();
  general::boolIsDarkMode = true;
  w.setTheme(0);
  EXPECT_EQ(w.labTime.TextColor(), QColor(0xE3, 0xE3, 0xE3));
  EXPECT_EQ(w.butFF.imageColorHighlight(), QColor(0x15, 0x3F, 0xC5));
  EXPECT_EQ(w.linePlayhead.BorderColor(), QColor(0xFF, 0xFF, 0xFF));
  EXPECT_EQ(w.SettingsSidebar.themeColour("GradStartColour"), QColor(0, 0, 0));
  EXPECT_EQ(w.sliderZoom.handleBorder(), QColor(0x1F, 0x24, 0x27));
  general::boolIsDarkMode = false;
  w.setThemeNoFocus(7);
  EXPECT_EQ(w.labTime.TextColor(), QColor(0xA3, 0xA3, 0xA3));
  EXPECT_EQ(w.BackColor, QColor(0xCE, 0xCE, 0xCE));
  EXPECT_EQ(w.settingsScroller.gradientStart(), QColor(0x17, 0x1B, 0x1F));

  for (const int repeat : {0, 1, 2}) {
    for (const bool focused : {true, false}) {
      SCOPED_TRACE(QString("repeat %1 focused %2").arg(repeat).arg(focused).toStdString());
      general::intRepeat = repeat;
      focused ? w.setTheme(1) : w.setThemeNoFocus(1);
      EXPECT_EQ(w.butLoop.imageColor(),
                repeat == 0 ? w.colButtonImage : w.butPlay.imageColorHighlight());
      EXPECT_EQ(w.butLoop.image(), repeat == 2 ? pictures::loopSingle() : pictures::loopNew());
      EXPECT_EQ(w.butShuffle.imageColor(), w.colButtonImage);
    }
  }

  // A look cached under the light appearance is gone after the switch to dark.
  std::vector<drawingKit*> kits{&w.sliderZoom.kit(), &w.settingsScroller.kit()};
  for (borderlessButton* b :
       {&w.butFF, &w.butLoop, &w.butPlay, &w.butRW, &w.butShuffle, &w.butZoomIn, &w.butZoomOut}) {
    kits.push_back(&b->kit());
  }
  for (drawingKit* kit : kits) kit->saveImage(std::make_shared<fw::Picture>(2, 2), "n");
  general::boolIsDarkMode = true;
  w.setThemeNoFocus(1);
  for (drawingKit* kit : kits) EXPECT_EQ(kit->loadImage("n"), nullptr);
  general::intRepeat = 0;
}

}  // namespace
