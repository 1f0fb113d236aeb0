#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

#include "FakeLists.h"
#include "Fixtures.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "library/frmProgress.h"
#include "library/menuState.h"
#include "library/playlistStorage.h"
#include "library/progressHost.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"

// A library folder in a private temporary place, message boxes answered and
// recorded, and the playlist state of the program reset. The views of the
// main window come from PlaylistViewFixture (stand-ins) or PlaylistFixture
// (the real window).
class LibraryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    QDir().mkpath(libPath());
    general::fileLibrary = fw::FolderItem(libPath());
    general::currentPlaylistDic.reset();
    general::currentPlaylist.reset();
    general::currentPlaylistFile = fw::FolderItem();
    general::currentPlaylistItem.clear();
    general::boolDirty = false;
    general::boolLibUpdate = false;
    general::boolLibCopy = true;
    general::intQuietSave = false;
    general::strUpdateErrors.clear();
    messages.clear();
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      if (r.kind == fw::DialogRequest::Kind::Message) {
        messages << r.text;
      }
      fw::DialogAnswer a;
      a.path = nextPath;
      return a;
    });
  }
  void TearDown() override {
    // A save on the window's turns still under way belongs to this test alone.
    playlistStorage::cancelSaveInTurns();
    fw::DialogGateway::setResponder({});
    mImmutable.clear();
    // Nothing may leave the sheet up or the menu bar off.
    EXPECT_EQ(frmProgress::existing(), nullptr);
    EXPECT_TRUE(general::menusEnabled());
    EXPECT_FALSE(general::intQuietSave);
  }

  QString root() const { return mDir.path(); }
  // Runs the event loop until the playlist's save on the window's turns (a paste's or a
  // Delete's, or one started over after a change) has ended, however long that takes.
  static void waitForTheSave() {
    fw::waitUntil([] { return !playlistStorage::savingInTurns(); },
                  QDeadlineTimer(QDeadlineTimer::Forever));
  }
  QString libPath() const { return mDir.path() + "/Library"; }

 public:
  // Library files for any test, also one without this fixture (LibraryFixture::track …).
  static QString track(const QString& id, std::map<QString, QString> over = {},
                       const QStringList& drop = {}) {
    std::map<QString, QString> a = {{"path", id + ".mp3"},
                                    {"name", "Song " + id},
                                    {"time", "00:03:10.500"},
                                    {"artist", "Artist"},
                                    {"album", "Album"},
                                    {"type", "MP3"},
                                    {"volume", "50%"},
                                    {"tempo", "100%"},
                                    {"semi", "+2"},
                                    {"cent", "0"},
                                    {"balance", "50%"},
                                    {"bass", "1200,1200,1200,1200,1200"},
                                    {"treble", "1200,1200,1200,1200,1200"},
                                    {"bookmark", ""},
                                    {"markerlabels", ""},
                                    {"markerlocs", ""}};
    for (int l = 1; l <= 5; ++l) {
      a[QString("loop%1name").arg(l)] = QString("Loop %1").arg(l);
      a[QString("loop%1in").arg(l)] = "-1";
      a[QString("loop%1out").arg(l)] = "-1";
    }
    for (auto& [k, v] : over) a[k] = v;
    QString s = drop.contains("id") ? "<track" : "<track id=\"" + id + "\"";
    for (auto& [k, v] : a) {
      if (!drop.contains(k)) s += " " + k + "=\"" + v + "\"";
    }
    return s + "/>";
  }

  static QString playlistXml(const QString& name, const QStringList& tracks,
                             const QString& id = "pl1") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"" + id + "\" name=\"" +
           name + "\" columns=\"18,200,100,200,200,0,60,60,80,60,80\">\n  " + tracks.join("\n  ") +
           "\n</playlist>\n";
  }

  // A library in `folder` + "/Library" holding one playlist, "Alpha", of the tracks
  // `ids`, which the next main window opens as at a first run with nothing changed.
  static void openableLibrary(const QString& folder, const QStringList& ids) {
    if (!FileTypes::Any()) FileTypes::Initialize();
    const QString lib = folder + "/Library";
    QDir().mkpath(lib + "/A.cvpp/Media");
    QStringList tracks;
    for (const QString& id : ids) tracks << track(id);
    writeFile(lib + "/A.cvpp/index.xml", playlistXml("Alpha", tracks).toUtf8());
    writeFile(lib + "/index", "A.cvpp\n");
    general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fw::FolderItem(lib));
    general::boolFirstRun = true;
    general::boolDirty = false;
  }

 protected:
  // A package in the library with the document and the Media files named.
  QString writePackage(const QString& folder, const QString& xml, const QStringList& media = {}) {
    const QString p = libPath() + "/" + folder;
    QDir().mkpath(p + "/Media");
    writeFile(p + "/index.xml", xml.toUtf8());
    for (const QString& m : media) writeFile(p + "/Media/" + m, "audio:" + m.toUtf8());
    return p;
  }

  static void writeFile(const QString& path, const QByteArray& data) {
    fixtures::writeFile(path, data);
  }
  static QByteArray readFile(const QString& path) { return fixtures::readFile(path); }

  // Makes a file or folder impossible to change, also for root; false when
  // the file system cannot do it (the test then skips).
  bool makeImmutable(const QString& path) {
    auto guard = std::make_unique<fixtures::Immutable>(path);
    if (!guard->ok()) return false;
    mImmutable.push_back(std::move(guard));
    return true;
  }

  fw::Dictionary& dic() { return *general::currentPlaylistDic; }

  QStringList messages;
  QString nextPath;

 private:
  QTemporaryDir mDir;
  std::vector<std::unique_ptr<fixtures::Immutable>> mImmutable;
};

// The window that progress sheets and notices are shown within, for tests
// without the main window: a window that is never shown. Installed while it
// lives.
class FakeProgressHost : public ProgressHost {
 public:
  FakeProgressHost() { progressHost::install(this); }
  ~FakeProgressHost() override { progressHost::uninstall(this); }
  fw::Window* sheetParent() override { return &window; }
  fw::Window window;
};

// A library test that needs only the main window's views: its lists and the
// sheets' host stand in for it, and no window is built.
class PlaylistViewFixture : public LibraryFixture {
 protected:
  void SetUp() override {
    general::resetState();
    mLists = std::make_unique<FakeLists>();
    mHost = std::make_unique<FakeProgressHost>();
    LibraryFixture::SetUp();
  }
  void TearDown() override {
    LibraryFixture::TearDown();
    mHost.reset();
    mLists.reset();
  }
  FakeLists& lists() { return *mLists; }
  FakeProgressHost& host() { return *mHost; }
  // The track list the playlist storage fills.
  fw::ListBox& list() { return mLists->tracks; }

 private:
  std::unique_ptr<FakeLists> mLists;
  std::unique_ptr<FakeProgressHost> mHost;
};

// A library test of the real main window, which shows the lists and hosts
// the sheets.
class PlaylistFixture : public LibraryFixture {
 protected:
  void SetUp() override {
    // Its opening resets shared state. Its deferred start-up step is no part
    // of these tests.
    frmNewMain::instance().tmrInit.setRunMode(fw::Timer::RunModes::Off);
    LibraryFixture::SetUp();
    frmNewMain& lists = frmNewMain::instance();
    lists.txtSearch.setText(QString());
    lists.lstNewPlaylist.DeleteAllRows();
    lists.lstLibrary.DeleteAllRows();
  }
  libPlaylist& list() { return frmNewMain::instance().lstNewPlaylist; }
};
