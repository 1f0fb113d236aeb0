#include "PlaylistFixture.h"
#include "RecordedDisk.h"
#include "WaitFor.h"

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/securityScopedBookmarks.h"
#include "library/packageCopy.h"
#include "library/playlistDocument.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "platform/framework/XmlDocument.h"
#include "windows/frmUpdateComplete.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

namespace {

// The attribute order an exported track must have, compared position by position; "path" comes
// after "bookmark" here, not near the front. Changing the exporter's order means changing this
// table with it.
const char* const kExportOrder[32] = {
    "id",        "name",      "time",         "artist",    "album",     "type",     "volume",
    "tempo",     "semi",      "cent",         "balance",   "bass",      "treble",   "bookmark",
    "path",      "loop1name", "loop1in",      "loop1out",  "loop2name", "loop2in",  "loop2out",
    "loop3name", "loop3in",   "loop3out",     "loop4name", "loop4in",   "loop4out", "loop5name",
    "loop5in",   "loop5out",  "markerlabels", "markerlocs"};

// A disk that fails each flush of a package's media file, or each rename of a
// package aside or of a package built beside its place into it.
struct FailingDisk {
  enum Fails { flush, renameAside, renameIn };
  // Static because the replacement calls below capture nothing and so cannot reach an instance. It
  // also means that two of these objects alive at once would share one failure kind, the later
  // one's.
  static inline Fails fails = flush;
  // Cuts a path to its last component, so that a marker such as "-old-" in a parent folder's name
  // does not make an unrelated rename fail.
  static const char* baseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
  }
  // Starts from the real system calls and replaces just two of them, so whatever else goes through
  // the table still works and the code under test meets a single kind of failure.
  explicit FailingDisk(Fails f) {
    fails = f;
    fileOps::Calls c = fileOps::systemCalls();
    // A flush is given a descriptor, not a path; the link under /proc/self/fd gives the path back,
    // which tells a media file from the document or a folder.
    c.fsync = [](int fd) {
      const QString file =
          QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + QString::number(fd));
      if (fails == flush && file.contains("/Media/")) {
        // The failure is reported as the real call would do it, with errno set and -1 returned, so
        // callers take their ordinary error path.
        errno = EIO;
        return -1;
      }
      return fileOps::systemCalls().fsync(fd);
    };
    // The direction of a rename is read from the names: moving aside has "-old-" in the
    // destination, moving in has "-export-" or "-import-" in the source. Renames matching neither
    // go through.
    c.rename = [](const char* from, const char* to) {
      const bool aside = std::strstr(baseName(to), "-old-") != nullptr;
      const bool in =
          std::strstr(baseName(from), "-export-") || std::strstr(baseName(from), "-import-");
      if ((fails == renameAside && aside) || (fails == renameIn && in)) {
        errno = EIO;
        return -1;
      }
      return fileOps::systemCalls().rename(from, to);
    };
    mBefore = fileOps::setCallsForTest(c);
  }
  // Puts back the calls that were in force before, so the object's scope is exactly the time the
  // disk fails.
  ~FailingDisk() { fileOps::setCallsForTest(mBefore); }
  // A copy would restore the earlier calls a second time, perhaps while another replacement is in
  // force.
  FailingDisk(const FailingDisk&) = delete;
  FailingDisk& operator=(const FailingDisk&) = delete;
  fileOps::Calls mBefore;
};

}  // namespace

// Adds the two helpers the package tests share: opening a known working package, and checking the
// recorded order of a replacement.
class PlaylistPackages : public PlaylistViewFixture {
 protected:
  // The working package with three tracks, open.
  void openWorking() {
    // The identifier passed for the document is the folder's name, which the create test later
    // finds in the dictionary as well.
    writePackage("playlist.cvpp",
                 playlistXml("Working", {track("1"), track("2"), track("3")}, "playlist.cvpp"),
                 {"1.mp3", "2.mp3", "3.mp3"});
    general::currentPlaylistItem = "playlist.cvpp";
    general::loadPlaylistNew("playlist.cvpp");
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so the test's
    // later checks would still run and fail too.
    ASSERT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  }
  // After a power loss `target` holds the package it held before (its folders
  // `earlier`) whole or the new one whole: the new package and all in it were
  // on the disk before it took the name, and the name before the earlier
  // package's files went.
  static void expectReplacedDurably(const QString& target, const std::vector<DiskCall>& earlier) {
    // The order proved is: new package flushed, rename onto the target, flush of the folder
    // holding the target, then the first removal from the earlier package. `earlier` must be taken
    // before the replacement, since afterwards the same paths name the new folders.
    EXPECT_TRUE(RecordedDisk::placedWholeOnTheDisk(target));
    const int placed = RecordedDisk::find(DiskCall::Rename, target);
    const int removed = RecordedDisk::firstRemovalFrom(earlier);
    ASSERT_GT(removed, placed);
    EXPECT_TRUE(RecordedDisk::folderFlushedBetween(QFileInfo(target).path(), placed, removed));
  }
};

TEST_F(PlaylistPackages, CreateReplacesTheWorkingPackageAfterSavingADirtyPlaylist) {
  openWorking();
  // A track's bare identifier is the dictionary key of its name, while its other fields use keys
  // such as "3.bookmark". The title is changed in the list as well, so both hold the same edit.
  dic().setValue("2", "Renamed");  // an unsaved edit, shown in the list too
  list().setCell(1, 1, "Renamed");
  general::boolDirty = true;
  general::createNewPlaylist("  New one ");
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  fw::XmlDocument doc;
  doc.LoadFile(libPath() + "/playlist.cvpp/index.xml");
  const fw::XmlNode root = doc.DocumentElement();
  // The new document stores the identifier without the suffix, while the open dictionary below
  // holds "playlist.cvpp". The name keeps its surrounding spaces.
  EXPECT_EQ(root.GetAttribute("id"), "playlist");
  EXPECT_EQ(root.GetAttribute("name"), "  New one ");
  EXPECT_EQ(root.ChildCount(), 0);
  EXPECT_FALSE(QDir(libPath() + "/playlist.cvpp/Media").exists());
  EXPECT_EQ(dic().Keys(), QStringList({"name", "id", "columns"}));
  EXPECT_EQ(dic().Value("id").toString(), "playlist.cvpp");
  EXPECT_EQ(dic().Value("columns").toString(), "18,200,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(list().RowCount(), 0);
  EXPECT_EQ(general::currentPlaylistItem, "playlist.cvpp");
  general::createNewPlaylist("Again");
  // After two creations the index names the same folder twice; reading the index gives a repeated
  // folder one row, as the last test shows.
  EXPECT_EQ(readFile(libPath() + "/index"), "playlist.cvpp\nplaylist.cvpp\n");
}

TEST_F(PlaylistPackages, CreateKeepsTheOldPlaylistWhenItsPackageCannotBeRemoved) {
  openWorking();
  // One file that cannot be deleted inside Media is enough to make the removal of the whole
  // package fail.
  if (!makeImmutable(libPath() + "/playlist.cvpp/Media/2.mp3")) {
    GTEST_SKIP() << "file system cannot make a file undeletable";
  }
  general::boolDirty = true;
  general::createNewPlaylist("New");
  EXPECT_EQ(messages, QStringList{"Error removing existing playlist file"});
  // Nothing was cleared: the old playlist is still open and listed, and the
  // next save writes all of it, not an empty list.
  EXPECT_EQ(list().RowCount(), 3);
  EXPECT_EQ(dic().Value("name").toString(), "Working");
  // The save needs the package's folder; making it again does nothing if the failed removal left
  // it there.
  QDir().mkpath(libPath() + "/playlist.cvpp");
  general::savePlaylist();
  fw::XmlDocument doc;
  doc.LoadFile(libPath() + "/playlist.cvpp/index.xml");
  EXPECT_EQ(doc.DocumentElement().ChildCount(), 3);
}

TEST_F(PlaylistPackages, ExportCopiesMediaAndWritesItsOwnOrder) {
  openWorking();
  // Track 3 lives outside the package, by bookmark; track 2's file is gone.
  writeFile(root() + "/Outside.MP3", "outside");
  // The bookmark leads to a file whose name differs from the track's path, so the checks below can
  // tell which of the two names the exported copy takes.
  dic().setValue("3.bookmark", securityScopedBookmarks::createBookmarkData(
                                   fw::FolderItem(root() + "/Outside.MP3")));
  QFile::remove(libPath() + "/playlist.cvpp/Media/2.mp3");
  dic().setValue("1.loop3name", "Bridge");
  // A search shows fewer rows.
  lists().setSearchText("Song 1");
  // Takes tracks 2 and 3 out of the visible rows while the dictionary keeps them. The export must
  // still handle both, so it cannot be working from the list.
  list().RemoveRows({1, 2});
  general::boolDirty = true;

  const QString target = root() + "/Out.cvpp";
  general::exportCurrentPlaylist(fw::FolderItem(target));
  ASSERT_EQ(messages.size(), 1);
  // Both complaints about the missing file arrive in one message box, and the export goes on with
  // the remaining tracks.
  EXPECT_EQ(messages[0], "Could not find source file\n2.mp3\nCould not copy file: \n2.mp3\n");
  EXPECT_EQ(readFile(target + "/Media/1.mp3"), "audio:1.mp3");
  // The bytes come from the bookmarked file, but the copy is named after the track's path, 3.mp3,
  // which is how the exported document finds it.
  EXPECT_EQ(readFile(target + "/Media/3.mp3"), "outside");
  fw::XmlDocument doc;
  doc.LoadFile(target + "/index.xml");
  const fw::XmlNode t1 = doc.DocumentElement().FirstChild();
  const fw::XmlNode t3 = t1.NextSibling();
  // Two tracks are expected: the one whose file was missing is left out of the document too, so
  // track 3 directly follows track 1.
  ASSERT_FALSE(t3.isNull());
  EXPECT_TRUE(t3.NextSibling().isNull());
  for (int i = 0; i < 32; ++i) EXPECT_EQ(t1.AttributeName(i), kExportOrder[i]) << i;
  EXPECT_EQ(t1.GetAttribute("loop3name"), "Bridge");
  EXPECT_EQ(t3.GetAttribute("path"), "3.mp3");
  // The exported copy carries its own media, so the bookmark to the place outside is emptied.
  EXPECT_EQ(t3.GetAttribute("bookmark"), "");
  EXPECT_TRUE(general::boolDirty);  // the open playlist is untouched
  EXPECT_EQ(general::currentPlaylistFile.NativePath(), libPath() + "/playlist.cvpp/index.xml");
}

TEST_F(PlaylistPackages, ExportRefusesTargetsThatWouldDestroyTheLibraryAndAllowsOtherFolders) {
  openWorking();
  writePackage("band.cvpp", playlistXml("Band", {track("1")}), {"1.mp3"});
  const QByteArray before = readFile(libPath() + "/playlist.cvpp/index.xml");
  // The refused places are the open package, folders inside it, the library itself, a new package
  // directly in the library, a place inside another package, and the folder that holds the
  // library.
  for (const QString& t :
       {libPath() + "/playlist.cvpp", libPath() + "/playlist.cvpp/Media",
        libPath() + "/playlist.cvpp/Media/Deep.cvpp", libPath(), libPath() + "/other.cvpp",
        libPath() + "/band.cvpp/Inside.cvpp", root()}) {
    SCOPED_TRACE(t.toStdString());
    messages.clear();
    general::exportCurrentPlaylist(fw::FolderItem(t));
    // Each refusal shows one message, and the files are checked after each target, so damage is
    // pinned to the target named in the trace.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/index.xml"), before);
    EXPECT_TRUE(QFile::exists(libPath() + "/playlist.cvpp/Media/1.mp3"));
    EXPECT_EQ(readFile(libPath() + "/band.cvpp/Media/1.mp3"), "audio:1.mp3");
  }
  // A plain folder below the library is another place like any.
  messages.clear();
  QDir().mkpath(libPath() + "/Exports");
  general::exportCurrentPlaylist(fw::FolderItem(libPath() + "/Exports/Out.cvpp"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(readFile(libPath() + "/Exports/Out.cvpp/Media/3.mp3"), "audio:3.mp3");
}

TEST_F(PlaylistPackages, ExportReplacesOnlyAPackageAndOnlyWhenComplete) {
  openWorking();
  const QString target = root() + "/Out.cvpp";
  // A folder that is no package is never replaced.
  QDir().mkpath(target);
  writeFile(target + "/thesis.doc", "years of work");
  general::exportCurrentPlaylist(fw::FolderItem(target));
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(readFile(target + "/thesis.doc"), "years of work");
  EXPECT_FALSE(QFile::exists(target + "/index.xml"));
  // Clears the ordinary folder away so that the next step starts from a target that is an earlier
  // export.
  QDir(target).removeRecursively();

  // An earlier export is replaced by a complete one.
  messages.clear();
  QDir().mkpath(target + "/Media");
  writeFile(target + "/index.xml", playlistXml("Earlier", {}).toUtf8());
  writeFile(target + "/Media/old.mp3", "old");
  general::exportCurrentPlaylist(fw::FolderItem(target));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  // The old media file must be gone: the new package takes the earlier one's place and is not
  // merged into it.
  EXPECT_FALSE(QFile::exists(target + "/Media/old.mp3"));
  EXPECT_EQ(readFile(target + "/Media/2.mp3"), "audio:2.mp3");
  const QByteArray complete = readFile(target + "/index.xml");

  // A copy that cannot be written part-way (as on a full disk): the earlier
  // package stays whole and nothing is left beside it.
  messages.clear();
  // The observer is told the path of the file being copied. When it is 2.mp3, it deletes the Media
  // folder of the package under construction, so that copy has nowhere to go although 1.mp3 was
  // already handled.
  packageCopy::setCopyObserverForTest([&](const QString& file) {
    if (!file.endsWith("2.mp3")) return;
    for (const QString& staging :
         QDir(root()).entryList({".Out.cvpp-export-*"}, QDir::Dirs | QDir::Hidden)) {
      QDir(root() + "/" + staging + "/Media").removeRecursively();
    }
  });
  general::exportCurrentPlaylist(fw::FolderItem(target));
  // The observer captures this test's locals by reference, so it has to be cleared before they go
  // out of scope.
  packageCopy::setCopyObserverForTest({});
  EXPECT_EQ(messages, QStringList{"Failed to save playlist. Please try again."});
  EXPECT_EQ(readFile(target + "/index.xml"), complete);
  EXPECT_EQ(readFile(target + "/Media/1.mp3"), "audio:1.mp3");
  EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Library", "Out.cvpp"}));
}

TEST_F(PlaylistPackages, ExportIsOnTheDiskBeforeItReplacesAnEarlierOne) {
  openWorking();
  const QString target = root() + "/Out.cvpp";
  general::exportCurrentPlaylist(fw::FolderItem(target));
  // The first export made the package that is about to be replaced. Its folders are noted now,
  // while the paths still lead to them, and recording starts after that, so the first export's
  // calls stay out of the record.
  const std::vector<DiskCall> earlier = {RecordedDisk::at(target),
                                         RecordedDisk::at(target + "/Media")};
  RecordedDisk disk;
  general::exportCurrentPlaylist(fw::FolderItem(target));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(readFile(target + "/Media/3.mp3"), "audio:3.mp3");
  expectReplacedDurably(target, earlier);
  EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList{"Library", "Out.cvpp"}));
}

TEST_F(PlaylistPackages, ImportIsOnTheDiskBeforeItReplacesTheWorkingPackage) {
  openWorking();
  const QString working = libPath() + "/playlist.cvpp";
  // Noted before the import for the same reason as in the export test: afterwards these paths
  // belong to the imported package.
  const std::vector<DiskCall> earlier = {RecordedDisk::at(working),
                                         RecordedDisk::at(working + "/Media")};
  const QString src = root() + "/Shared.cvpp";
  QDir().mkpath(src + "/Media");
  // A bookmark, cleared in the copy: its document is written again after its files.
  writeFile(src + "/index.xml",
            playlistXml("Shared", {track("9", {{"bookmark", "file:///x.mp3"}})}).toUtf8());
  writeFile(src + "/Media/9.mp3", "nine");
  RecordedDisk disk;
  playlistPackages::importPackage(fw::FolderItem(src));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(readFile(working + "/Media/9.mp3"), "nine");
  expectReplacedDurably(working, earlier);
  EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"playlist.cvpp"}));
}

TEST_F(PlaylistPackages, AFailedFlushOrRenameKeepsTheEarlierPackageWhereItWas) {
  openWorking();
  const QString target = root() + "/Out.cvpp";
  // Run on a working disk, this gives the failing exports below a complete package to replace, and
  // its bytes are what must survive.
  general::exportCurrentPlaylist(fw::FolderItem(target));
  const QByteArray exported = readFile(target + "/index.xml");
  const QString working = libPath() + "/playlist.cvpp";
  const QByteArray workingDoc = readFile(working + "/index.xml");
  const QString src = root() + "/Shared.cvpp";
  QDir().mkpath(src + "/Media");
  writeFile(src + "/index.xml", playlistXml("Shared", {track("9")}).toUtf8());
  writeFile(src + "/Media/9.mp3", "nine");
  // The export reports the three failures alike, but the import has its own text when the working
  // package cannot be moved aside, so the expected import message is part of the case.
  const struct {
    FailingDisk::Fails fails;
    const char* importMessage;
  } cases[] = {
      {FailingDisk::flush, "There was an error importing the playlist."},
      {FailingDisk::renameAside, "Error removing existing playlist file."},
      {FailingDisk::renameIn, "There was an error importing the playlist."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fails);
    messages.clear();
    {
      // The inner block ends the failing disk before the checks, and before the next case sets its
      // own failure.
      FailingDisk disk(c.fails);
      general::exportCurrentPlaylist(fw::FolderItem(target));
      playlistPackages::importPackage(fw::FolderItem(src));
    }
    // One message from the export and one from the import, in that order; a second message for the
    // same failure would break the equality.
    EXPECT_EQ(messages,
              (QStringList{"Failed to save playlist. Please try again.", c.importMessage}));
    EXPECT_EQ(readFile(target + "/index.xml"), exported);
    EXPECT_EQ(readFile(target + "/Media/1.mp3"), "audio:1.mp3");
    EXPECT_EQ(readFile(working + "/index.xml"), workingDoc);
    EXPECT_EQ(readFile(working + "/Media/1.mp3"), "audio:1.mp3");
    EXPECT_EQ(dic().Value("name").toString(), "Working");
    // Nothing with a working name may be left, neither the half-built package nor the earlier one
    // under its aside name.
    EXPECT_EQ(QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Library", "Out.cvpp", "Shared.cvpp"}));
    EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"playlist.cvpp"}));
  }
}

// A copy or a placing asked to stop on its way (an export meeting a quit): the copy of a
// large file goes, and the placing renames nothing, whatever stood at the target kept.
TEST_F(PlaylistPackages, ACopyOrAPlacingAskedToStopLeavesNothingHalfDone) {
  const QString big = root() + "/big.wav";
  // 20 << 20 is 20 MiB, enough for the copy to ask more than once whether to go on.
  writeFile(big, QByteArray(20 << 20, 'x'));
  int asked = 0;
  // The callback answers true to go on. The first question gives 1 < 2, true; the second gives 2 <
  // 2, false, so the copy stops partway with data already read, and its unfinished file must be
  // removed.
  EXPECT_EQ(packageCopy::copyFile(big, root() + "/copy.wav", nullptr, [&] { return ++asked < 2; }),
            packageCopy::kStopped);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(QFileInfo::exists(root() + "/copy.wav"));
  // The same copy allowed to finish returns 0 and has the full size, which shows that the earlier
  // stop left nothing in its way.
  EXPECT_EQ(packageCopy::copyFile(big, root() + "/copy.wav", nullptr, [] { return true; }), 0);
  EXPECT_EQ(QFileInfo(root() + "/copy.wav").size(), 20 << 20);

  QDir().mkpath(root() + "/In/Media");
  QDir().mkpath(root() + "/Target");
  writeFile(root() + "/In/Media/a.wav", "a");
  writeFile(root() + "/Target/index.xml", "old");
  // Refusing at the first question must come before either rename: the source stays in place, the
  // target keeps its document and the aside name is not used.
  EXPECT_EQ(packageCopy::placeFolder(root() + "/In", root() + "/Target", root() + "/Aside",
                                     [] { return false; }),
            packageCopy::Placed::notPlaced);
  EXPECT_EQ(readFile(root() + "/Target/index.xml"), "old");
  EXPECT_TRUE(QFileInfo::exists(root() + "/In/Media/a.wav"));
  EXPECT_FALSE(QFileInfo::exists(root() + "/Aside"));
}

TEST_F(PlaylistPackages, ImportReplacesTheWorkingPackageAndClearsItsBookmarks) {
  openWorking();
  dic().setValue("1", "Edited");
  list().setCell(0, 1, "Edited");
  general::boolDirty = true;
  const QString src = root() + "/Shared.cvpp";
  QDir().mkpath(src + "/Media");
  // The package comes from elsewhere, so a bookmark in it must not make this library open a file
  // outside the package; the import empties it.
  writeFile(src + "/index.xml",
            playlistXml("Shared", {track("9", {{"bookmark", "file:///etc/passwd"}})}).toUtf8());
  writeFile(src + "/Media/9.mp3", "nine");
  // An extra file beside the document is carried over, whereas the link in Media that leads out of
  // the package is dropped, here without a message.
  writeFile(src + "/notes.txt", "extra");
  QFile::link("/etc", src + "/Media/escape");
  playlistPackages::importPackage(fw::FolderItem(src));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(dic().Value("name").toString(), "Shared");
  EXPECT_EQ(dic().Value("9.bookmark").toString(), "");
  EXPECT_EQ(list().RowCount(), 1);
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/notes.txt"), "extra");
  EXPECT_FALSE(QFileInfo::exists(libPath() + "/playlist.cvpp/Media/escape"));
  EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"playlist.cvpp"}));
}

TEST_F(PlaylistPackages, ImportKeepsTheWorkingPackageOnEveryFailure) {
  openWorking();
  const QByteArray before = readFile(libPath() + "/playlist.cvpp/index.xml");
  // Shared by the three failures below: document, media and open playlist must all still be the
  // ones from before the import.
  auto unchanged = [&] {
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/index.xml"), before);
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/Media/1.mp3"), "audio:1.mp3");
    EXPECT_EQ(dic().Value("name").toString(), "Working");
  };
  // No index.xml at the top.
  QDir().mkpath(root() + "/Nested.cvpp/sub");
  // The document lies one folder too deep; the import looks for it at the top of the package and
  // does not search further down.
  writeFile(root() + "/Nested.cvpp/sub/index.xml", "<playlist id='x' name='y'/>");
  playlistPackages::importPackage(fw::FolderItem(root() + "/Nested.cvpp"));
  EXPECT_EQ(messages, QStringList{"Nested.cvpp does not appear to be a valid playlist."});
  unchanged();
  // The working package itself, or a folder in it.
  messages.clear();
  // Source and destination would be the same folder here, so replacing the destination would
  // remove what is being imported.
  playlistPackages::importPackage(fw::FolderItem(libPath() + "/playlist.cvpp"));
  EXPECT_EQ(messages.size(), 1);
  unchanged();
  // A source whose file vanishes while it is copied.
  messages.clear();
  const QString src = root() + "/Gone.cvpp";
  QDir().mkpath(src + "/Media");
  writeFile(src + "/index.xml", playlistXml("Gone", {track("5")}).toUtf8());
  writeFile(src + "/Media/5.mp3", "five");
  // Deletes the source file as its copy is announced, so the import fails after it has begun
  // building its own copy.
  packageCopy::setCopyObserverForTest([&](const QString& file) {
    if (file.endsWith("5.mp3")) QFile::remove(file);
  });
  playlistPackages::importPackage(fw::FolderItem(src));
  packageCopy::setCopyObserverForTest({});
  EXPECT_EQ(messages, QStringList{"There was an error importing the playlist."});
  unchanged();
  EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList({"playlist.cvpp"}));
}

TEST_F(PlaylistPackages, ImportOfADamagedPackageOrAFolderThatIsNoPackageChangesNothing) {
  openWorking();
  const QByteArray before = readFile(libPath() + "/playlist.cvpp/index.xml");
  const QStringList libraryBefore =
      QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  struct Case {
    const char* name;
    QByteArray xml;
    QString message;
    qint64 size = -1;  // the document made this long by a hole (zero bytes) after it
  };
  const QString failed = "There was an error importing the playlist.";
  // Drops one attribute from an otherwise complete track, so the case fails for the missing "time"
  // alone.
  QString missingTime = track("7", {}, {"time"});
  // Ends inside an open attribute value. One case closes it and the other fills it with
  // kMostTagBytes characters, so that the tag passes the limit before any quote ends it.
  const QByteArray open = "<playlist name=\"Big\" id=\"b\"><track id=\"7\" name=\"";
  // The truncated case keeps 120 bytes, which ends just after the "<t" of its first track: the
  // declaration and the playlist's opening tag are whole, so the damage shows later in the
  // reading.
  const std::vector<Case> cases = {
      {"empty", "", failed},
      {"truncated", playlistXml("Cut", {track("7")}).toUtf8().left(120), failed},
      {"not XML", "ID3\x03\x00 an audio file, not a playlist", failed},
      {"no name or id", "<playlist><track/></playlist>", failed},
      {"missing attribute", playlistXml("Missing", {missingTime}).toUtf8(), failed},
      // Larger than any playlist: refused before it is copied.
      {"a gigabyte", open + "x\"/></playlist>", failed, qint64{1} << 30},
      {"an attribute that never closes",
       open + QByteArray(static_cast<qsizetype>(playlistDocument::kMostTagBytes), 'v'), failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.clear();
    const QString src = root() + "/In " + c.name + ".cvpp";
    QDir().mkpath(src + "/Media");
    writeFile(src + "/index.xml", c.xml);
    // Growing the file by resize adds zero bytes without writing them; on file systems with holes
    // the gigabyte takes almost no space.
    if (c.size >= 0) ASSERT_TRUE(QFile::resize(src + "/index.xml", c.size));
    writeFile(src + "/Media/7.mp3", "seven");
    playlistPackages::importPackage(fw::FolderItem(src));
    EXPECT_EQ(messages, QStringList{c.message});
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/index.xml"), before);
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/Media/2.mp3"), "audio:2.mp3");
    EXPECT_EQ(dic().Value("name").toString(), "Working");
    EXPECT_EQ(QDir(libPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              libraryBefore);
  }
  // A media name that leads out of Media costs only that track its file: the
  // package is imported, the name kept as it is (no file is opened through it).
  messages.clear();
  // Bad names are treated differently from damaged documents: the import succeeds, the name is
  // stored unchanged, and the other track's file still arrives.
  const QString hostile = root() + "/Hostile.cvpp";
  QDir().mkpath(hostile + "/Media");
  writeFile(hostile + "/index.xml",
            playlistXml("Hostile", {track("7", {{"path", "../../x.mp3"}}), track("8")}).toUtf8());
  writeFile(hostile + "/Media/8.mp3", "eight");
  playlistPackages::importPackage(fw::FolderItem(hostile));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  EXPECT_EQ(dic().Value("name").toString(), "Hostile");
  EXPECT_EQ(dic().Value("7.path").toString(), "../../x.mp3");
  EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/Media/8.mp3"), "eight");

  // A folder that holds a playlist document but is no ".cvpp" package.
  messages.clear();
  // The document is valid, so the missing suffix on the folder's name is the reason for the
  // refusal.
  QDir().mkpath(root() + "/Music");
  writeFile(root() + "/Music/index.xml", playlistXml("Music", {}).toUtf8());
  playlistPackages::importPackage(fw::FolderItem(root() + "/Music"));
  EXPECT_EQ(messages, QStringList{"Music does not appear to be a valid playlist."});
  // The import before this one succeeded, so its playlist is the one that must still be open.
  EXPECT_EQ(dic().Value("name").toString(), "Hostile");
}

TEST_F(PlaylistPackages, ImportSkipsAFifoInMediaAndRefusesAFifoAsItsDocument) {
  openWorking();
  const QString src = root() + "/Piped.cvpp";
  QDir().mkpath(src + "/Media");
  writeFile(src + "/index.xml", playlistXml("Piped", {track("9")}).toUtf8());
  writeFile(src + "/Media/9.mp3", "nine");
  // Opening a FIFO to read normally blocks until something opens it to write. Nothing does here,
  // so an import that opened it would hang the test.
  ASSERT_EQ(::mkfifo(QFile::encodeName(src + "/Media/pipe").constData(), 0600), 0);
  playlistPackages::importPackage(fw::FolderItem(src));  // returns: nothing waits on the FIFO
  // The import goes through and names what it skipped, by the path within the package.
  EXPECT_EQ(
      messages,
      QStringList{
          "These items of the playlist are not regular files and were not imported:\nMedia/pipe"});
  EXPECT_EQ(dic().Value("name").toString(), "Piped");
  EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/Media/9.mp3"), "nine");
  EXPECT_FALSE(QFileInfo::exists(libPath() + "/playlist.cvpp/Media/pipe"));

  // A FIFO in place of index.xml: refused without being opened.
  messages.clear();
  // The first half replaced the working package, so it is written and opened again. The messages
  // are cleared beforehand because openWorking() asserts that there are none.
  openWorking();
  const QByteArray working = readFile(libPath() + "/playlist.cvpp/index.xml");
  const QString fifoDoc = root() + "/Fifo.cvpp";
  QDir().mkpath(fifoDoc + "/Media");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifoDoc + "/index.xml").constData(), 0600), 0);
  playlistPackages::importPackage(fw::FolderItem(fifoDoc));
  EXPECT_EQ(messages, QStringList{"There was an error importing the playlist."});
  EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/index.xml"), working);
  EXPECT_EQ(dic().Value("name").toString(), "Working");
}

// Covers the move from the older layout, single XML files in the application's data folder, to one
// package folder per playlist in the library.
class LibraryMigration : public PlaylistViewFixture {
 protected:
  QString oldFolder() const { return general::appDataFolder().NativePath() + "/Playlists"; }
  // Lays out the older files with difficulties built in: an upper-case suffix, a track without a
  // path, a track lacking its artist, and an index with a blank line, mixed line ends and an entry
  // that leads out of the folder.
  void writeOld() {
    QDir().mkpath(oldFolder());
    writeFile(oldFolder() + "/100.xml",
              playlistXml("First", {track("1", {{"path", ""}})}).toUtf8());
    writeFile(oldFolder() + "/200.XML", playlistXml("Second", {track("2")}).toUtf8());
    writeFile(oldFolder() + "/300.xml",
              playlistXml("Broken", {track("3", {}, {"artist"})}).toUtf8());
    // Older builds end lines with CR.
    writeFile(oldFolder() + "/index", "100\r\r200\r../evil\r\n300\r");
  }
};

TEST_F(LibraryMigration, CopyOnlyConvertsEveryFileAndTheIndex) {
  writeOld();
  general::boolLibUpdate = true;
  // With copying of media off, the documents are moved over as they are and not opened, which is
  // why the one with the missing attribute arrives too.
  general::boolLibCopy = false;
  general::libraryUpdate();
  EXPECT_EQ(readFile(libPath() + "/200.cvpp/index.xml"), readFile(oldFolder() + "/200.XML"));
  EXPECT_TRUE(QFile::exists(libPath() + "/300.cvpp/index.xml"));
  // The blank line and the entry leading out of the folder are dropped, the order is kept, and the
  // bare identifiers gain the package suffix.
  EXPECT_EQ(readFile(libPath() + "/index"), "100.cvpp\n200.cvpp\n300.cvpp\n");
  EXPECT_TRUE(general::strUpdateErrors.isEmpty());
  // The completion notice is the caller's to show.
  EXPECT_EQ(frmUpdateComplete::existing(), nullptr);
  // The sheet stays hidden and the menu bar off under the notice.
  ASSERT_NE(frmProgress::existing(), nullptr);
  EXPECT_FALSE(general::menusEnabled());
  // Closing the sheet is left to the caller, here the test; the fixture's TearDown expects no
  // sheet and the menu bar on again.
  frmProgress::instance().Close();
  general::boolLibUpdate = false;
}

TEST_F(LibraryMigration, FullConversionSkipsPlaylistsThatDoNotOpen) {
  writeOld();
  writePackage("playlist.cvpp", playlistXml("Working", {track("7")}, "playlist.cvpp"), {"7.mp3"});
  general::loadPlaylistNew("playlist.cvpp");
  // Changed in the dictionary and in the list alike, as an edit in the window would leave them;
  // the save made during the migration must write this name.
  dic().setValue("7", "Unsaved");
  list().setCell(0, 1, "Unsaved");
  general::boolDirty = true;
  general::boolLibUpdate = true;
  general::boolLibCopy = true;
  general::libraryUpdate();
  // The dirty working playlist was saved before the migration replaced it.
  fw::XmlDocument w;
  w.LoadFile(libPath() + "/playlist.cvpp/index.xml");
  EXPECT_EQ(w.DocumentElement().FirstChild().GetAttribute("name"), "Unsaved");
  // The broken playlist is reported, not written under the previous one's data.
  EXPECT_FALSE(QFile::exists(libPath() + "/300.cvpp/index.xml"));
  // In this mode each playlist is opened on the way, so the one with the missing attribute fails
  // and is named in the error text, while the others are still converted.
  EXPECT_TRUE(general::strUpdateErrors.contains("300.xml"));
  fw::XmlDocument second;
  second.LoadFile(libPath() + "/200.cvpp/index.xml");
  // Shows that each package gets its own playlist's data although they pass one after another
  // through the shared playlist state.
  EXPECT_EQ(second.DocumentElement().GetAttribute("name"), "Second");
  general::boolLibUpdate = false;
}

TEST_F(LibraryMigration, ReadOnlyLibraryKeepsTheOldLayoutAndReports) {
  writeOld();
  // The immutable flag is used because permission bits alone do not stop root from writing.
  if (!makeImmutable(libPath())) {
    GTEST_SKIP() << "file system cannot make a folder read-only for root";
  }
  general::boolLibUpdate = true;
  general::boolLibCopy = false;
  general::libraryUpdate();
  // Failures are gathered in the error string and the run goes on, so one pass reports both the
  // playlist that could not be copied and the index that could not be written.
  EXPECT_TRUE(general::strUpdateErrors.contains("There was an error copying 100.xml"));
  EXPECT_TRUE(general::strUpdateErrors.contains("Error creating new playlist index"));
  EXPECT_TRUE(QFile::exists(oldFolder() + "/100.xml"));
  frmProgress::instance().Close();
  general::boolLibUpdate = false;
}

TEST_F(PlaylistPackages, PlaylistsListFollowsTheIndexThenTheRestAndWritesItBack) {
  writePackage("a.cvpp", playlistXml("Alpha", {}));
  // The suffix is accepted in either case, and the folder's own spelling is kept in the row's tag
  // and in the index.
  writePackage("b.CVPP", playlistXml("Beta", {}));
  QDir().mkpath(libPath() + "/c.cvpp");  // no index.xml: no row
  writePackage("d.folder", playlistXml("Delta", {}));
  // Of these four entries one counts: the missing package, the path leading out of the library and
  // the repeated name give no row of their own. Alpha still appears, found in the library folder
  // and added after the listed one.
  writeFile(libPath() + "/index", "b.CVPP\r\nmissing.cvpp\r\n../a.cvpp\r\nb.CVPP\r\n");
  fw::ListBox& lib = lists().playlists;
  lists().addPlaylistHeading("PLAYLISTS");
  trackList::populatePlaylistNew();
  // Three rows are the heading and two playlists; d.folder holds a document but lacks the suffix,
  // so it has no row.
  ASSERT_EQ(lib.RowCount(), 3);
  EXPECT_EQ(lib.CellTag(0, 0).toString(), listsView::kHeadingTag);
  EXPECT_EQ(lib.Cell(1, 0), "Beta");
  EXPECT_EQ(lib.CellTag(1, 0).toString(), "b.CVPP");
  EXPECT_EQ(lib.Cell(2, 0), "Alpha");
  trackList::savePlaylistIndexNew();
  // The index is written from the rows' tags, so the heading is left out, the dropped entries
  // disappear, Alpha's folder is added and the line ends become plain newlines.
  EXPECT_EQ(readFile(libPath() + "/index"), "b.CVPP\na.cvpp\n");
}
