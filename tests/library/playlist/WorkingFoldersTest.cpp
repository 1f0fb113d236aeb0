// The long commands that build a package in a working folder (Export Playlist, Import
// Playlist) stop at a quit after the file in hand and remove what they made; the record
// of working folders lets the next start remove exactly the folders a killed run left,
// and nothing else.
#include "Fixtures.h"
#include "RecordedDisk.h"
#include "WorkingFoldersFixture.h"

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "library/packageCopy.h"
#include "library/playlistPackages.h"
#include "library/workingFolders.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/FolderRemoval.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

// The kill at a rename: the child ends right after the rename to a name ending in
// gKillAt has been made.
const char* gKillAt = "";
int renameThenKill(const char* from, const char* to) {
  const int result = ::rename(from, to);
  const size_t n = std::strlen(to);
  const size_t m = std::strlen(gKillAt);
  if (result == 0 && n >= m && std::strcmp(to + n - m, gKillAt) == 0) ::_exit(0);
  return result;
}

}  // namespace

class WorkingFolders : public WorkingFoldersFixture {
 protected:
  void TearDown() override {
    packageCopy::setCopyObserverForTest({});
    WorkingFoldersFixture::TearDown();
  }
  // The working package with `n` tracks, open.
  void openWorking(int n) {
    QStringList tracks;
    QStringList files;
    for (int i = 1; i <= n; ++i) {
      tracks << track(QString::number(i));
      files << QString("%1.mp3").arg(i);
    }
    writePackage("playlist.cvpp", playlistXml("Working", tracks, "playlist.cvpp"), files);
    general::currentPlaylistItem = "playlist.cvpp";
    general::loadPlaylistNew("playlist.cvpp");
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  }
};

// A kill leaves the record as it stood: the next start removes the folder it names, made
// as noted, and leaves alone a folder of the same look that it does not name, a link now
// in a named folder's place (and what it leads to), and a folder made anew where a named
// one was.
TEST_F(WorkingFolders, TheNextStartRemovesExactlyTheFoldersTheRecordNames) {
  const QString left = root() + "/.Out.cvpp-export-1-0";
  const QString linked = root() + "/.Out.cvpp-export-2-0";
  const QString remade = root() + "/.Out.cvpp-export-3-0";
  const QString lookalike = root() + "/.Out.cvpp-export-4-0";
  const QString outside = root() + "/Outside";
  QByteArray atKill;
  {
    workingFolders::WorkingFolder a{fw::FolderItem(left)};
    workingFolders::WorkingFolder b{fw::FolderItem(linked)};
    workingFolders::WorkingFolder c{fw::FolderItem(remade)};
    ASSERT_TRUE(a.make() && b.make() && c.make());
    writeFile(left + "/Media/1.mp3", "one");
    atKill = readFile(workingFolders::recordPath());
    // Out of the holder's reach as it goes, and back below as the kill left it.
    ASSERT_TRUE(QDir().rename(left, root() + "/aside"));
    // The noted `remade` lives on elsewhere (its number is not free for the new one).
    ASSERT_TRUE(QDir().rename(remade, root() + "/noted"));
  }
  ASSERT_TRUE(QDir().rename(root() + "/aside", left));
  for (const QString& f : {linked, remade, lookalike, outside}) QDir().mkpath(f + "/Media");
  writeFile(outside + "/Media/keep.mp3", "keep");
  QDir(linked).removeRecursively();
  ASSERT_TRUE(QFile::link(outside, linked));
  // `remade` is a folder of the same path, but not the one the record noted as made.
  writeFile(workingFolders::recordPath(), atKill);

  EXPECT_EQ(workingFolders::removeLeftOver(), 1);
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_TRUE(QFileInfo(linked).isSymLink());
  EXPECT_EQ(readFile(outside + "/Media/keep.mp3"), "keep");
  EXPECT_TRUE(QFileInfo(remade).isDir());
  EXPECT_TRUE(QFileInfo(lookalike).isDir());
  EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
  QFile::remove(linked);
  QDir(root() + "/noted").removeRecursively();
}

// The folder's path is on the disk, the record flushed and then its folder, before the
// folder is made; a folder placed under its new name is never removed.
TEST_F(WorkingFolders, TheRecordIsOnTheDiskBeforeTheFolderAndAPlacedFolderStays) {
  const QString staging = root() + "/.Out.cvpp-export-1-0";
  {
    RecordedDisk disk;
    workingFolders::WorkingFolder folder{fw::FolderItem(staging)};
    EXPECT_FALSE(QFileInfo::exists(staging));
    const DiskCall record = RecordedDisk::at(workingFolders::recordPath());
    const DiskCall data = RecordedDisk::at(general::appDataFolder().NativePath());
    int fileFlushed = -1;
    int folderFlushed = -1;
    for (int i = 0; i < static_cast<int>(RecordedDisk::calls().size()); ++i) {
      const DiskCall& call = RecordedDisk::calls()[i];
      if (fileFlushed < 0 && call.flushes(record)) fileFlushed = i;
      if (fileFlushed >= 0 && call.folder && call.flushes(data)) folderFlushed = i;
    }
    EXPECT_GE(fileFlushed, 0);
    EXPECT_GT(folderFlushed, fileFlushed);
    EXPECT_TRUE(readFile(workingFolders::recordPath()).contains("Out.cvpp-export-1-0"));
    ASSERT_TRUE(folder.make());
    EXPECT_TRUE(QFileInfo(staging + "/" + workingFolders::kMarkName).isFile());
    ASSERT_TRUE(QDir().rename(staging, root() + "/Out.cvpp"));
    folder.placed(fw::FolderItem(root() + "/Out.cvpp"));
  }
  EXPECT_TRUE(QFileInfo(root() + "/Out.cvpp").isDir());
  EXPECT_EQ(entries(root() + "/Out.cvpp"), QStringList{}) << "its mark gone with its place";
  EXPECT_EQ(workingFolders::removeLeftOver(), 0);
  EXPECT_TRUE(QFileInfo(root() + "/Out.cvpp").isDir());
}

// A quit during Export Playlist or Import Playlist: the command stops after the file in
// hand, removes its working folder and changes nothing else. Asked to stop and waited for
// without the event loop (the display gone: the command never comes back from its turn),
// the folder goes from the hook itself.
TEST_F(WorkingFolders, AQuitStopsExportAndImportAfterTheFileInHandAndRemovesTheirFolders) {
  enum class Command { Export, Import };
  for (const Command command : {Command::Export, Command::Import}) {
    for (const bool displayGone : {false, true}) {
      SCOPED_TRACE(QString("%1 %2")
                       .arg(command == Command::Export ? "export" : "import")
                       .arg(displayGone ? "display gone" : "quit")
                       .toStdString());
      messages.clear();
      openWorking(5);
      const QByteArray before = readFile(libPath() + "/playlist.cvpp/index.xml");
      const QString source = root() + "/Shared.cvpp";
      QDir(source).removeRecursively();
      QDir().mkpath(source + "/Media");
      writeFile(source + "/index.xml", playlistXml("Shared", {track("1"), track("2")}).toUtf8());
      for (int i = 1; i <= 5; ++i) writeFile(source + QString("/Media/%1.mp3").arg(i), "x");
      int copies = 0;
      QStringList leftAtStop;
      packageCopy::setCopyObserverForTest([&](const QString&) {
        if (++copies != 2) return;
        if (displayGone) {
          fw::BusyCommand::stopAllAndWait();
          leftAtStop = entries(command == Command::Export ? root() : libPath());
        } else {
          fw::BusyCommand::stopAll();
        }
      });
      {
        const fw::BusyCommand gate;  // the menu command's own
        if (command == Command::Export) {
          general::exportCurrentPlaylist(fw::FolderItem(root() + "/Out.cvpp"));
        } else {
          playlistPackages::importPackage(fw::FolderItem(source));
        }
      }
      packageCopy::setCopyObserverForTest({});
      EXPECT_EQ(copies, 2) << "the copy in hand is the last";
      EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
      EXPECT_EQ(entries(root()), (QStringList{"Library", "Shared.cvpp"}));
      EXPECT_EQ(entries(libPath()), QStringList{"playlist.cvpp"});
      EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/index.xml"), before);
      EXPECT_EQ(dic().Value("name").toString(), "Working");
      if (displayGone) {
        EXPECT_EQ(leftAtStop.filter(".cvpp-"), QStringList{});
      }
    }
  }
}

// A record damaged, restored from elsewhere or written by another tool names folders the
// program never made, or that it cannot prove its own. Each case in a fresh data home
// with a library: every folder the record names, the library and the rest of the home
// are as they were after a start. A working folder a kill left, named as made, goes.
TEST_F(WorkingFolders, AStartRemovesOnlyAWorkingFolderItProvesItMadeWhateverTheRecordSays) {
  const QByteArray home0 = qgetenv("HOME");
  const QByteArray data0 = qgetenv("XDG_DATA_HOME");
  const fw::FolderItem library0 = general::fileLibrary;
  // The record as a kill leaves it, naming `path`: made there, or taken as made.
  const auto noted = [](const QString& path, bool make) {
    return killedAfter([&] {
      workingFolders::WorkingFolder folder{fw::FolderItem(path)};
      bool ok = true;
      if (!make) {
        folder.made();
      } else {
        ok = folder.make() && fixtures::writeFile(path + "/Media/1.mp3", "copy");
      }
      ::_exit(ok ? 0 : 1);  // killed: the holder never goes
    });
  };
  const auto recordLines = [] { return readFile(workingFolders::recordPath()).split('\n'); };
  struct Case {
    const char* what;
    std::function<void(const QString& home, const QString& data)> write;
  };
  const std::vector<Case> cases = {
      {"the data folder",
       [&](const QString&, const QString& data) { ASSERT_TRUE(noted(data, false)); }},
      {"the home folder",
       [&](const QString& home, const QString&) { ASSERT_TRUE(noted(home, false)); }},
      {"a user's folder",
       [&](const QString& home, const QString&) {
         for (const char* f : {"a.txt", "b.txt", "c.txt"})
           writeFile(home + "/myfiles/" + f, "mine");
         ASSERT_TRUE(noted(home + "/myfiles", false));
       }},
      {"a folder behind a link in a parent",
       [&](const QString& home, const QString&) {
         writeFile(home + "/real/.Out.cvpp-export-1-0/Media/keep.mp3", "mine");
         ASSERT_TRUE(QFile::link(home + "/real", home + "/viaLink"));
         // The program notes real paths: a record naming one through a link was written
         // by something else.
         ASSERT_TRUE(noted(home + "/real/.Out.cvpp-export-1-0", false));
         writeFile(workingFolders::recordPath(),
                   readFile(workingFolders::recordPath()).replace("/real/", "/viaLink/"));
       }},
      {"a folder made again at a recorded path",
       [&](const QString& home, const QString&) {
         const QString again = home + "/.Out.cvpp-export-2-0";
         ASSERT_TRUE(noted(again, true));
         ASSERT_TRUE(QDir(again).removeRecursively());
         writeFile(again + "/Media/mine.mp3", "mine");
       }},
      {"a line cut short",
       [&](const QString& home, const QString&) {
         ASSERT_TRUE(noted(home + "/.Out.cvpp-export-3-0", true));
         QByteArray text = readFile(workingFolders::recordPath());
         ASSERT_TRUE(text.endsWith('\n'));
         text.chop(1);  // the identity line's end
         writeFile(workingFolders::recordPath(), text);
       }},
      {"an identity missing",
       [&](const QString& home, const QString&) {
         ASSERT_TRUE(noted(home + "/.Out.cvpp-export-4-0", true));
         writeFile(workingFolders::recordPath(), recordLines().first() + '\n');
       }},
      {"a record from before the marks",
       [&](const QString& home, const QString&) {
         const QString path = home + "/.Out.cvpp-export-5-0";
         ASSERT_TRUE(noted(path, true));
         const QList<QByteArray> lines = recordLines();
         writeFile(workingFolders::recordPath(),
                   lines[0].left(lines[0].lastIndexOf(' ')) + '\n' + lines[1] + '\n');
       }},
      {"a folder above a library",
       [&](const QString& home, const QString&) {
         const QString above = home + "/.Music-export-1-0";
         writeFile(above + "/Library/Mine.cvpp/index.xml", "<playlist/>");
         ASSERT_TRUE(noted(above, false));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString home = root() + "/" + QString(c.what).replace(' ', '_');
    const QString data = home + "/.local/share/Cantavo 2";
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
    ASSERT_EQ(general::appDataFolder().NativePath(), data);
    const QString library = data + "/Library";
    writeFile(library + "/playlist.cvpp/index.xml", playlistXml("Mine", {track("1")}).toUtf8());
    writeFile(library + "/playlist.cvpp/Media/1.mp3", "audio");
    general::fileLibrary = fw::FolderItem(library);
    c.write(home, data);
    ASSERT_TRUE(QFileInfo::exists(workingFolders::recordPath()));
    QStringList before = fixtures::tree(home);
    before.removeAll(".local/share/Cantavo 2/.working-folders");
    EXPECT_EQ(workingFolders::removeLeftOver(), 0);
    EXPECT_EQ(fixtures::tree(home), before);
    EXPECT_EQ(readFile(library + "/playlist.cvpp/Media/1.mp3"), "audio");
    EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
    // A working folder a kill left behind, noted as made, goes at the next start.
    const QString left = home + "/.Out.cvpp-export-9-0";
    ASSERT_TRUE(noted(left, true));
    EXPECT_EQ(workingFolders::removeLeftOver(), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_EQ(fixtures::tree(home), before);
    EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
  }
  qputenv("HOME", home0);
  qputenv("XDG_DATA_HOME", data0);
  general::fileLibrary = library0;
}

// A folder whose making failed (someone else's folder stood at its path) is forgotten,
// never removed.
TEST_F(WorkingFolders, AFolderWhoseMakingFailedIsForgottenNotRemoved) {
  const QString path = root() + "/.Out.cvpp-export-1-0";
  writeFile(path + "/theirs.txt", "theirs");
  {
    workingFolders::WorkingFolder folder{fw::FolderItem(path)};
    EXPECT_FALSE(folder.make());
    folder.remove();
  }
  EXPECT_EQ(readFile(path + "/theirs.txt"), "theirs");
  EXPECT_EQ(entries(path), QStringList{"theirs.txt"});
}

// Export over a package and Import Playlist move the package they replace aside. The
// program killed right after that move, or right after the new package took its place:
// the record names all it left, and the next start puts the old package back where its
// place stayed empty, or removes it once the new one is there, and removes the rest.
TEST_F(WorkingFolders, AKillAroundTheMoveAsideLeavesNothingTheNextStartDoesNotSettle) {
  enum class Command { Export, Import };
  for (const Command command : {Command::Export, Command::Import}) {
    for (const bool placed : {false, true}) {
      SCOPED_TRACE(QString("%1, killed after %2")
                       .arg(command == Command::Export ? "export" : "import")
                       .arg(placed ? "the new package took its place" : "the move aside")
                       .toStdString());
      openWorking(3);
      const QString source = root() + "/Shared.cvpp";
      QDir(source).removeRecursively();
      writeFile(source + "/index.xml", playlistXml("Shared", {track("7")}).toUtf8());
      writeFile(source + "/Media/7.mp3", "seven");
      const QString target =
          command == Command::Export ? root() + "/Out.cvpp" : libPath() + "/playlist.cvpp";
      if (command == Command::Export) {
        QDir(target).removeRecursively();
        writeFile(target + "/index.xml", playlistXml("Old", {track("9")}).toUtf8());
        writeFile(target + "/Media/9.mp3", "nine");
      }
      const QStringList before = fixtures::tree(target);
      const QByteArray end = QFile::encodeName("/" + QFileInfo(target).fileName());
      gKillAt = placed ? end.constData() : "-0";
      ASSERT_TRUE(killedAfter([&] {
        fileOps::Calls calls = fileOps::systemCalls();
        calls.rename = renameThenKill;
        fileOps::setCallsForTest(calls);
        if (command == Command::Export) {
          general::exportCurrentPlaylist(fw::FolderItem(target));
        } else {
          playlistPackages::importPackage(fw::FolderItem(source));
        }
        ::_exit(3);  // never killed
      }));
      const QString parent = QFileInfo(target).path();
      const QString prefix = "." + QFileInfo(target).fileName() + "-";
      ASSERT_EQ(entries(parent)
                    .filter(QRegularExpression("^" + QRegularExpression::escape(prefix + "old-")))
                    .size(),
                1)
          << entries(parent).join(" ").toStdString();
      EXPECT_EQ(workingFolders::removeLeftOver(), 1);
      EXPECT_EQ(
          entries(parent).filter(QRegularExpression("^" + QRegularExpression::escape(prefix))),
          QStringList{});
      if (placed) {
        EXPECT_NE(fixtures::tree(target), before);
        EXPECT_TRUE(QFileInfo::exists(target + "/Media/" +
                                      (command == Command::Export ? "1.mp3" : "7.mp3")));
      } else {
        EXPECT_EQ(fixtures::tree(target), before) << "the old package back whole, its mark gone";
      }
      EXPECT_FALSE(fixtures::tree(target).contains(workingFolders::kMarkName));
      EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
      QDir(target).removeRecursively();
    }
  }
}

namespace {

// The first fsync after the rename into `gPlacedAt` fails: the new package's name is not
// on the disk.
const char* gPlacedAt = "";
bool gPlaced = false;
int renameNoting(const char* from, const char* to) {
  const int result = ::rename(from, to);
  if (result == 0 && std::strcmp(to, gPlacedAt) == 0) gPlaced = true;
  return result;
}
int fsyncFailingOnce(int fd) {
  if (gPlaced) {
    gPlaced = false;
    errno = EIO;
    return -1;
  }
  return ::fsync(fd);
}

}  // namespace

// The exported package in place, its name not flushed: the package it replaced is kept on
// purpose, unmarked and forgotten by the record, and the next start leaves it.
TEST_F(WorkingFolders, APackageKeptBecauseTheNewNameWasNotFlushedIsNeverRemoved) {
  openWorking(2);
  const QString target = root() + "/Out.cvpp";
  writeFile(target + "/index.xml", playlistXml("Old", {track("9")}).toUtf8());
  writeFile(target + "/Media/9.mp3", "nine");
  const QStringList before = fixtures::tree(target);
  const QByteArray placedAt = QFile::encodeName(target);
  gPlacedAt = placedAt.constData();
  fileOps::Calls calls = fileOps::systemCalls();
  calls.rename = renameNoting;
  calls.fsync = fsyncFailingOnce;
  const fileOps::Calls was = fileOps::setCallsForTest(calls);
  general::exportCurrentPlaylist(fw::FolderItem(target));
  fileOps::setCallsForTest(was);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  const QStringList kept = entries(root()).filter(QRegularExpression("^\\.Out\\.cvpp-old-"));
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(fixtures::tree(root() + "/" + kept[0]), before) << "whole, without a mark";
  EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
  EXPECT_EQ(workingFolders::removeLeftOver(), 0);
  EXPECT_EQ(fixtures::tree(root() + "/" + kept[0]), before);
  EXPECT_TRUE(QFileInfo::exists(target + "/Media/1.mp3"));
  QDir(root() + "/" + kept[0]).removeRecursively();
  QDir(target).removeRecursively();
}

namespace {

// The home (and the data folder in it) reached through a link to `real`, as after a home
// moved to another disk; back as they were when it goes.
class HomeThroughLink {
 public:
  HomeThroughLink(const QString& link, const QString& real)
      : mHome(qgetenv("HOME")), mData(qgetenv("XDG_DATA_HOME")), mLibrary(general::fileLibrary) {
    QDir().mkpath(real + "/.local/share");
    mOk = QFile::link(real, link);
    qputenv("HOME", QFile::encodeName(link));
    qputenv("XDG_DATA_HOME", QFile::encodeName(link + "/.local/share"));
  }
  ~HomeThroughLink() {
    qputenv("HOME", mHome);
    qputenv("XDG_DATA_HOME", mData);
    general::fileLibrary = mLibrary;
  }
  bool ok() const { return mOk; }

 private:
  QByteArray mHome;
  QByteArray mData;
  fw::FolderItem mLibrary;
  bool mOk = false;
};

}  // namespace

// Export Playlist into a folder of a home reached through a link, and Import Playlist into
// a library there, each killed mid-copy: the next start removes both working folders (the
// export's beside its target, the import's copy in the library), and leaves a folder of
// the user's beside them, of the same look, as it was.
TEST_F(WorkingFolders, LeftoversInAHomeReachedThroughALinkAreRemovedAtTheNextStart) {
  openWorking(3);
  const QString source = root() + "/Shared.cvpp";
  writeFile(source + "/index.xml", playlistXml("Shared", {track("7"), track("8")}).toUtf8());
  writeFile(source + "/Media/7.mp3", "seven");
  writeFile(source + "/Media/8.mp3", "eight");
  // The home is a link to this test's folder: its library is the one open, reached
  // through the link.
  const QString home = root() + "/home";
  const HomeThroughLink link(home, root());
  ASSERT_TRUE(link.ok());
  const QString music = home + "/Music";
  QDir().mkpath(music);
  general::fileLibrary = fw::FolderItem(home + "/Library");
  const QString mine = music + "/.Out.cvpp-export-1-0";
  writeFile(mine + "/Media/keep.mp3", "mine");
  writeFile(music + "/Mine/a.txt", "mine");
  for (const bool exporting : {true, false}) {
    ASSERT_TRUE(killedAfter([&] {
      int copies = 0;
      packageCopy::setCopyObserverForTest([&copies](const QString&) {
        if (++copies == 2) ::_exit(0);
      });
      if (exporting) {
        general::exportCurrentPlaylist(fw::FolderItem(music + "/Out.cvpp"));
      } else {
        playlistPackages::importPackage(fw::FolderItem(source));
      }
      ::_exit(3);  // never killed
    }));
  }
  const QStringList exportLeft =
      entries(music).filter(QRegularExpression("^\\.Out\\.cvpp-export-[0-9]{4,}"));
  const QStringList importLeft =
      entries(home + "/Library").filter(QRegularExpression("^\\.playlist\\.cvpp-import-"));
  ASSERT_EQ(exportLeft.size(), 1) << entries(music).join(" ").toStdString();
  ASSERT_EQ(importLeft.size(), 1) << entries(home + "/Library").join(" ").toStdString();
  EXPECT_TRUE(
      readFile(workingFolders::recordPath()).contains(QFile::encodeName(root() + "/Music/")))
      << "the real path is recorded";
  EXPECT_FALSE(readFile(workingFolders::recordPath()).contains("/home/"));
  const QStringList mineBefore = fixtures::tree(music + "/Mine") + fixtures::tree(mine);

  EXPECT_EQ(workingFolders::removeLeftOver(), 2);
  EXPECT_FALSE(QFileInfo::exists(music + "/" + exportLeft[0]));
  EXPECT_FALSE(QFileInfo::exists(home + "/Library/" + importLeft[0]));
  EXPECT_EQ(fixtures::tree(music + "/Mine") + fixtures::tree(mine), mineBefore);
  EXPECT_EQ(readFile(mine + "/Media/keep.mp3"), "mine");
  EXPECT_EQ(entries(home + "/Library"), QStringList{"playlist.cvpp"});
  EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
}

// A leftover exactly as a killed export leaves it, and beside its parent a folder of the
// user's holding a folder of the leftover's name. Between two steps of the start's
// removal (each level opened, the identity and the mark checked, each entry listed and
// removed), another process swaps the leftover's parent for a link to the user's folder:
// at each step in turn, and at every step back and forth. The user's folder is never
// touched; the leftover is removed, or left whole where the link stood before it was
// reached.
TEST_F(WorkingFolders, AParentSwappedForALinkDuringTheRemovalNeverLeadsItToTheUsersFolder) {
  const QString parent = root() + "/Exports";
  const QString moved = root() + "/Exports.real";
  const QString user = root() + "/Mine";
  const QString name = ".Out.cvpp-export-1-0";
  for (int i = 0; i < 50; ++i) writeFile(user + "/" + name + QString("/Media/%1.mp3").arg(i), "m");
  writeFile(user + "/" + name + "/" + workingFolders::kMarkName, "theirs\n");
  writeFile(user + "/notes.txt", "mine");
  const QStringList userBefore = fixtures::tree(user);
  const auto swapped = [&] { return QFileInfo(parent).isSymLink(); };
  const auto swap = [&] {
    if (swapped()) {
      QFile::remove(parent);
      QDir().rename(moved, parent);
    } else {
      QDir().rename(parent, moved);
      QFile::link(user, parent);
    }
  };
  // -1: back and forth at every step; else at that step only.
  for (int at = -1;; ++at) {
    SCOPED_TRACE(at);
    QDir().mkpath(parent);
    ASSERT_TRUE(killedAfter([&] {
      workingFolders::WorkingFolder folder{fw::FolderItem(parent + "/" + name)};
      const bool ok = folder.make() &&
                      fixtures::writeFile(parent + "/" + name + "/index.xml", "x") &&
                      fixtures::writeFile(parent + "/" + name + "/Media/1.mp3", "copy") &&
                      fixtures::writeFile(parent + "/" + name + "/Media/2.mp3", "copy");
      ::_exit(ok ? 0 : 1);
    }));
    int steps = 0;
    fw::setRemovalStepHookForTest([&](const char*) {
      if (at < 0 || steps == at) swap();
      ++steps;
    });
    workingFolders::removeLeftOver();
    fw::setRemovalStepHookForTest({});
    if (swapped()) swap();
    EXPECT_EQ(fixtures::tree(user).join(' ').toStdString(), userBefore.join(' ').toStdString());
    EXPECT_EQ(readFile(user + "/notes.txt"), "mine");
    const QStringList left = fixtures::tree(parent + "/" + name);
    EXPECT_TRUE(left.isEmpty() || left.contains("Media/2.mp3")) << left.join(" ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()));
    QDir(parent).removeRecursively();
    if (at >= steps) break;  // every step has had its swap
  }
}
