// The long commands that build a package in a working folder (Export Playlist, Import
// Playlist) stop at a quit after the file in hand and remove what they made; the record
// of working folders lets the next start remove exactly the folders a killed run left,
// and nothing else.
#include "PlaylistFixture.h"
#include "RecordedDisk.h"

#include "app/dataFolders.h"
#include "library/packageCopy.h"
#include "library/playlistPackages.h"
#include "library/workingFolders.h"
#include "platform/framework/BusyCommand.h"

#include <sys/stat.h>

namespace {

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

}  // namespace

class WorkingFolders : public PlaylistViewFixture {
 protected:
  void SetUp() override {
    PlaylistViewFixture::SetUp();
    QFile::remove(workingFolders::recordPath());
  }
  void TearDown() override {
    packageCopy::setCopyObserverForTest({});
    EXPECT_FALSE(QFileInfo::exists(workingFolders::recordPath()))
        << "a record left that names nothing";
    PlaylistViewFixture::TearDown();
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
    ASSERT_TRUE(QDir().rename(staging, root() + "/Out.cvpp"));
    folder.placed();
  }
  EXPECT_TRUE(QFileInfo(root() + "/Out.cvpp").isDir());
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
