/*
 * Exercises folder creation and recursive deletion against real directories on disk. The first
 * test wipes the application data folder and clears the shared fileLibrary global, so a run
 * changes state outside its temporary directories. The deletion tests build small package trees,
 * then check both the returned code and what remains on disk.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/dataFolders.h"
#include "app/general.h"

namespace {

void put(const QString& path) { fixtures::writeFile(path, "x"); }

TEST(DataFolders, CreatesWhatIsMissingAndSetsTheDefaultLibraryOnce) {
  QDir(general::appDataFolder().NativePath()).removeRecursively();
  // With no library set, the call below has to fall back to the default one and build its
  // bookmark.
  general::fileLibrary = fw::FolderItem();
  general::checkCreateFolders();
  EXPECT_TRUE(general::cacheFolder().IsFolder());
  EXPECT_TRUE(general::tempFolder().IsFolder());
  EXPECT_EQ(general::fileLibrary.NativePath(), general::defaultLibraryFolder().NativePath());
  EXPECT_TRUE(
      general::strLibraryBookmark.startsWith(general::fileLibrary.URLPath() + "_bookmark:"));

  // A library elsewhere that went missing is made again; the bookmark stays.
  QTemporaryDir dir;
  general::fileLibrary = fw::FolderItem(dir.filePath("lib"));
  // Still the default library's bookmark, since only fileLibrary was reassigned; a rebuilt one
  // would begin with the URL of "lib".
  const QString bookmark = general::strLibraryBookmark;
  QDir(general::tempFolder().NativePath()).removeRecursively();
  general::checkCreateFolders();
  EXPECT_TRUE(general::tempFolder().IsFolder());
  EXPECT_TRUE(QFileInfo(dir.filePath("lib")).isDir());
  EXPECT_EQ(general::strLibraryBookmark, bookmark);
}

TEST(DataFolders, DeleteEntireFolderLeavesLinkTargetsAlone) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("pkg.cvpp/Media/deep");
  put(dir.filePath("pkg.cvpp/index.xml"));
  put(dir.filePath("pkg.cvpp/Media/deep/a.mp3"));
  QDir(dir.path()).mkdir("elsewhere");
  put(dir.filePath("elsewhere/keep"));
  ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), dir.filePath("pkg.cvpp/Media/link")));

  EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(dir.filePath("pkg.cvpp")), false), 0);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("pkg.cvpp")));
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("elsewhere/keep")));
  // An empty item and a path that does not exist both count as success.
  EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(), false), 0);
  EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(dir.filePath("missing")), false), 0);
}

TEST(DataFolders, DeleteEntireFolderStopsAtTheFirstFailureOrGoesOn) {
  for (const bool continueOnError : {false, true}) {
    QTemporaryDir dir;
    const QString pkg = dir.filePath("pkg.cvpp");
    QDir().mkpath(pkg + "/Media");
    put(pkg + "/a");
    put(pkg + "/b");
    put(pkg + "/c");
    put(pkg + "/Media/m.mp3");
    // Declared after dir, so it is destroyed before the temporary folder is removed.
    fixtures::Immutable stuck(pkg + "/b");
    if (!stuck.ok()) GTEST_SKIP() << "chattr is not available here";

    // Going on does not hide the failure: the error is returned in both modes.
    EXPECT_EQ(general::DeleteEntireFolder(fw::FolderItem(pkg), continueOnError),
              fw::FolderItem::AccessDenied)
        << continueOnError;
    QStringList left = QDir(pkg).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Case-sensitive order puts "Media" before "b". Stopping at b leaves c and Media, so files go
    // in name order, before subfolders.
    left.sort();
    // Files before the failure are gone either way; with the flag every other
    // item goes too, and the folder itself stays.
    EXPECT_EQ(left, continueOnError ? QStringList{"b"} : (QStringList{"Media", "b", "c"}))
        << continueOnError;
  }
}

}  // namespace
