// The track clipboard through the main window's commands, on real packages:
// what the list, the dictionary, the Media folders and the saved document
// hold afterwards.
#include "PlaylistFixture.h"
#include "RecordedDisk.h"
#include "SmallDisk.h"
#include "WaitFor.h"

#include "app/dataFolders.h"
#include "audio/core/playerModule.h"
#include "library/importJournal.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/trackClipboard.h"
#include "library/trackListContents.h"
#include "library/trackPlay.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/LateWriters.h"
#include "transfer/audioImport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>

#include <sys/resource.h>
#include <sys/stat.h>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>

namespace {

class TrackClipboard : public PlaylistFixture {
 protected:
  void SetUp() override {
    PlaylistFixture::SetUp();
    general::clipboardPlaylist.reset();
    general::strLastCopy.clear();
    general::boolConfirmListDel = false;
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      messages << r.text;
      fw::DialogAnswer a;
      a.button = answer;
      return a;
    });
  }
  void TearDown() override {
    playerModule::unloadTrack();
    general::clipboardPlaylist.reset();
    general::boolConfirmListDel = true;
    PlaylistFixture::TearDown();
  }

  frmNewMain& w() { return frmNewMain::instance(); }

  // Opens package `folder` holding tracks `ids`, each with its own Media file.
  QString open(const QString& folder, const QStringList& ids,
               const std::map<QString, std::map<QString, QString>>& over = {}) {
    QStringList tracks;
    QStringList media;
    for (const QString& id : ids) {
      std::map<QString, QString> o = over.count(id) ? over.at(id) : std::map<QString, QString>{};
      tracks << track(id, o);
      media << (o.count("path") ? o.at("path") : id + ".mp3");
    }
    const QString p = writePackage(folder, playlistXml(folder, tracks), media);
    EXPECT_TRUE(general::loadPlaylist(folder));
    return p;
  }

  void select(std::initializer_list<int> rows) {
    list().setListIndex(-1);
    for (int r : rows) list().setSelected(r, true);
  }

  QStringList titles() {
    QStringList out;
    for (int r = 0; r < list().RowCount(); ++r) out << list().Cell(r, 1);
    return out;
  }
  QStringList mediaOf(const QString& package) {
    return QDir(package + "/Media").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
  }
  QString value(int row, const QString& field) {
    return dic().Value(list().CellTag(row, 0).toString() + "." + field).toString();
  }

  int answer = 0;
};

}  // namespace

TEST_F(TrackClipboard, CopyRecordsTheSelectedTracksTopDownAndPastesThemTwiceWithOwnMedia) {
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"},
                           {{"t1",
                             {{"semi", "-3"},
                              {"loop2in", "1.25"},
                              {"markerlabels", "x"},
                              {"markerlocs", "2"},
                              {"path", "t1.MP3"}}}});
  w().PlaylistCopy();  // nothing selected: nothing recorded
  EXPECT_FALSE(general::clipboardPlaylist);
  select({0, 2});
  w().PlaylistCopy();
  ASSERT_TRUE(general::clipboardPlaylist);
  const fw::Dictionary& clip = *general::clipboardPlaylist;
  ASSERT_EQ(clip.Count(), 60);
  const QString k = clip.Key(1);
  EXPECT_EQ(clip.Key(0), k + ".playlistfolder");
  EXPECT_EQ(clip.Value(k + ".playlistfolder").toString(), QDir::cleanPath(pkg));
  EXPECT_EQ(clip.Value(k).toString(), "Song t1");
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(clip.Key(2 + i),
              trackFields::trackKey(k, trackClipboard::kRecordFields[static_cast<size_t>(i)]));
  }
  EXPECT_EQ(clip.Value(clip.Key(31)).toString(), "Song t3");
  EXPECT_FALSE(clip.HasKey(k + ".markerlabels"));
  EXPECT_EQ(general::strLastCopy, "playlist");
  EXPECT_FALSE(general::boolDirty);

  w().PlaylistPaste();
  w().PlaylistPaste();
  waitForTheSave();
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t2", "Song t3", "Song t1", "Song t3", "Song t1",
                                   "Song t3"}));
  EXPECT_FALSE(general::boolDirty) << "saved";
  QSet<QString> ids, files;
  for (int r = 3; r < 7; ++r) {
    ids.insert(list().CellTag(r, 0).toString());
    files.insert(value(r, "path"));
    EXPECT_EQ(list().CellTag(r, 1).toString(), value(r, "path"));
    EXPECT_FALSE(dic().HasKey(list().CellTag(r, 0).toString() + ".markerlabels"));
  }
  EXPECT_EQ(ids.size(), 4);
  EXPECT_EQ(files.size(), 4);
  EXPECT_TRUE(value(3, "path").endsWith(".mp3")) << "extension in small letters";
  EXPECT_EQ(readFile(pkg + "/Media/" + value(3, "path")), "audio:t1.MP3");
  EXPECT_EQ(mediaOf(pkg).size(), 7);
  EXPECT_EQ(value(3, "semi"), "-3");
  EXPECT_EQ(value(3, "loop2in"), "1.25");
  EXPECT_TRUE(w().labTotalTime.Text().startsWith("7 tracks"));

  // Into another playlist: its own copies, every setting kept after a save and
  // a reopening.
  const QString other = open("b.cvpp", {"u1"});
  w().PlaylistPaste();
  ASSERT_TRUE(general::savePlaylist());
  ASSERT_TRUE(general::loadPlaylist("b.cvpp"));
  EXPECT_EQ(titles(), QStringList({"Song u1", "Song t1", "Song t3"}));
  EXPECT_EQ(value(1, "semi"), "-3");
  EXPECT_EQ(value(1, "loop2in"), "1.25");
  EXPECT_EQ(readFile(other + "/Media/" + value(1, "path")), "audio:t1.MP3");
  EXPECT_EQ(mediaOf(other).size(), 3);
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(TrackClipboard, CutKeepsTheListsOrderThroughAPasteAndThePlayingMarkFollowsItsTrack) {
  QStringList ids;
  for (int i = 0; i < 10; ++i) ids << QString("t%1").arg(i);
  const QString pkg = open("a.cvpp", ids, {{"t5", {{"markerlabels", "m"}, {"markerlocs", "1"}}}});
  general::strCurrentPlayID = "t8";  // chosen, not loaded
  general::intCurrentPlay = 8;
  select({2, 5, 7});
  w().PlaylistCut();
  EXPECT_EQ(titles(), QStringList({"Song t0", "Song t1", "Song t3", "Song t4", "Song t6", "Song t8",
                                   "Song t9"}));
  EXPECT_EQ(general::intCurrentPlay, 5);
  EXPECT_FALSE(dic().HasKey("t5"));
  EXPECT_FALSE(dic().HasKey("t5.bookmark"));
  EXPECT_TRUE(dic().HasKey("t5.markerlabels"));
  EXPECT_EQ(mediaOf(pkg).size(), 10) << "a cut touches no file";
  EXPECT_TRUE(general::boolDirty);
  EXPECT_TRUE(w().labTotalTime.Text().startsWith("7 tracks"));

  w().PlaylistPaste();
  EXPECT_EQ(titles().mid(7), QStringList({"Song t2", "Song t5", "Song t7"}));

  // Saved and reopened: the order as left, the markers of the cut track gone.
  ASSERT_TRUE(general::savePlaylist());
  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  EXPECT_EQ(titles().mid(5), QStringList({"Song t8", "Song t9", "Song t2", "Song t5", "Song t7"}));
  EXPECT_FALSE(dic().HasKey("t5.markerlabels"));
}

TEST_F(TrackClipboard, TheTotalTimeKeptAsRowsComeAndGoIsACountOfTheRowsAfterEveryCommand) {
  // Lengths long and short, none, and ten tenths of a second, which add up to
  // one second exactly (as sums of doubles they fall short of it).
  std::map<QString, std::map<QString, QString>> over = {{"t0", {{"time", "01:59:59.950"}}},
                                                        {"t1", {{"time", "01:02:03.250"}}},
                                                        {"t2", {{"time", "00:00:00.000"}}},
                                                        {"t3", {{"time", "00:03:10.800"}}}};
  QStringList ids;
  for (int i = 0; i < 14; ++i) {
    ids << QString("t%1").arg(i);
    if (i >= 4) over[ids.back()] = {{"time", "00:00:00.100"}};
  }
  const auto counted = [&] {
    return trackListContents::totalTimeText(
        list().RowCount(), trackListContents::totalSecondsOf(ListBoxTracks(list())));
  };
  const auto check = [&](const char* step, const QString& label = {}) {
    EXPECT_EQ(list().RowsWithoutAmount(), 0) << step;  // the kept total gives the label
    if (!label.isEmpty()) {
      EXPECT_EQ(w().labTotalTime.Text(), label) << step;
    }
    EXPECT_EQ(w().labTotalTime.Text(), counted()) << step;
  };
  open("a.cvpp", ids, over);
  check("opened", "14 tracks, 03:05:15 total time");

  select({0, 2, 5});
  w().PlaylistCut();
  check("cut", "11 tracks, 01:05:14 total time");
  select({1});
  w().PlaylistPaste();
  check("pasted", "14 tracks, 03:05:15 total time");
  select({0, 4, 5, 6, 7, 8});
  w().PlaylistClear();
  check("deleted", "8 tracks, 02:03:11 total time");

  general::createNewPlaylistNew("Fresh");
  w().PlaylistPaste();
  check("pasted into a new playlist", "3 tracks, 02:00:00 total time");
  ASSERT_TRUE(general::savePlaylist());
  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  check("reopened");
}

// A search's rows come without their lengths: after a cut, a Delete or a paste among
// them the label gives the rows shown, as a count over them does, without that count.
TEST_F(TrackClipboard, TheTotalOfASearchsRowsIsKeptThroughCutDeleteAndPaste) {
  std::map<QString, std::map<QString, QString>> over = {
      {"t0", {{"time", "01:59:59.950"}}},  {"t1", {{"time", "01:02:03.250"}}},
      {"t2", {{"time", "00:00:00.000"}}},  {"t3", {{"time", "00:03:10.800"}}},
      {"t10", {{"time", "00:00:00.100"}}}, {"t11", {{"time", "00:00:07.300"}}}};
  QStringList ids;
  for (int i = 0; i < 12; ++i) ids << QString("t%1").arg(i);
  // Searches typed one after the other, each with the rows it shows.
  const std::vector<std::vector<std::pair<QString, int>>> cases = {
      {{"Song", 12}},                  // every track
      {{"Song t1", 3}},                // t1, t10, t11: the others left out
      {{"Song", 12}, {"Song t1", 3}},  // a search narrowed
  };
  for (const auto& c : cases) {
    std::string at;
    for (const auto& [text, shown] : c) at += text.toStdString() + ";";
    open("a.cvpp", ids, over);
    for (const auto& [text, shown] : c) {
      w().txtSearch.setText(text);
      ASSERT_TRUE(waitFor([&, n = shown] {
        return !w().searchRows.pending() && list().RowCount() == n;
      })) << at;
    }
    const auto check = [&](const char* step) {
      int64_t kept = 0;
      EXPECT_TRUE(w().keptLengthTotal(&kept)) << at << ": " << step;
      EXPECT_EQ(w().labTotalTime.Text(),
                trackListContents::totalTimeText(
                    list().RowCount(), trackListContents::totalSecondsOf(ListBoxTracks(list()))))
          << at << ": " << step;
    };
    select({0, 2});  // two ranges
    w().PlaylistCut();
    check("cut");
    select({0});
    w().PlaylistPaste();
    check("pasted");
    select({0, list().RowCount() - 1});
    w().PlaylistClear();
    check("deleted");
    w().txtSearch.setText(QString());
    ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 10; }))
        << at;
    EXPECT_EQ(w().labTotalTime.Text(),
              trackListContents::totalTimeText(
                  10, trackListContents::totalSecondsOf(ListBoxTracks(list()))))
        << at;
  }
}

TEST_F(TrackClipboard, DeleteAsksFirstAndKeepsAFileAnotherTrackOrTheClipboardStillNames) {
  QTemporaryDir outside;
  const QString away = outside.path() + "/away.mp3";
  writeFile(away, "away");
  const QString pkg =
      open("a.cvpp", {"t1", "t2", "t3", "t4"},
           {{"t2", {{"path", "t1.mp3"}}}, {"t4", {{"bookmark", "bm"}, {"path", "away.mp3"}}}});
  ASSERT_EQ(mediaOf(pkg), QStringList({"away.mp3", "t1.mp3", "t3.mp3"}));
  QFile::remove(pkg + "/Media/away.mp3");
  general::boolConfirmListDel = true;
  select({0, 2, 3});

  answer = 1;  // No
  w().PlaylistClear();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0],
            "Are you sure you want to remove the selected track(s) from the playlist?");
  EXPECT_EQ(list().RowCount(), 4);
  EXPECT_FALSE(general::boolDirty);

  // Copy t3 first: its file goes on living for the clipboard.
  select({2});
  w().PlaylistCopy();
  select({0, 2, 3});
  answer = 0;
  w().PlaylistClear();
  waitForTheSave();
  EXPECT_EQ(titles(), QStringList({"Song t2"}));
  EXPECT_EQ(mediaOf(pkg), QStringList({"t1.mp3"})) << "t2 still plays t1.mp3";
  EXPECT_EQ(readFile(away), "away");
  EXPECT_FALSE(general::boolDirty) << "saved";
  EXPECT_TRUE(dic().HasKey("t1.markerlabels"));

  select({0});
  w().PlaylistClear();
  waitForTheSave();
  EXPECT_TRUE(mediaOf(pkg).isEmpty());
  EXPECT_TRUE(w().labTotalTime.Text().startsWith("0 tracks"));
  w().PlaylistPaste();
  EXPECT_EQ(titles(), QStringList({"Song t3"}));
  EXPECT_EQ(readFile(pkg + "/Media/" + value(0, "path")), "audio:t3.mp3");
}

TEST_F(TrackClipboard, KeysSelectAllAndDeleteEveryTrackWithThePackagesOwnMediaOnly) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/keep.mp3", "keep");
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
  // A link in Media to a file outside: the link goes, the file stays.
  QFile::remove(pkg + "/Media/t2.mp3");
  ASSERT_TRUE(QFile::link(outside.path() + "/keep.mp3", pkg + "/Media/t2.mp3"));
  writeFile(pkg + "/Media/unrelated.txt", "mine");
  general::boolConfirmListDel = true;
  const auto key = [&](int qtKey, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, qtKey, mods, text);
    QApplication::sendEvent(list().widget(), &e);
  };
  key(Qt::Key_Backspace, Qt::NoModifier, "\b");  // no selection: nothing asked
  EXPECT_TRUE(messages.isEmpty());
  key(Qt::Key_A, Qt::NoModifier, "a");  // without Ctrl the list keeps the key
  EXPECT_EQ(list().SelCount(), 0);
  key(Qt::Key_A, Qt::ControlModifier, "\x01");
  EXPECT_EQ(list().SelCount(), 3);
  key(Qt::Key_Backspace, Qt::NoModifier, "\b");
  waitForTheSave();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(list().RowCount(), 0);
  EXPECT_EQ(mediaOf(pkg), QStringList({"unrelated.txt"}));
  EXPECT_EQ(readFile(outside.path() + "/keep.mp3"), "keep");
}

TEST_F(TrackClipboard, ALinkedMediaFolderLosesNothingOutsideAndALinkOutIsNeverPasted) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/t1.mp3", "outside t1");
  writeFile(outside.path() + "/x.mp3", "outside x");
  const QString pkg = open("a.cvpp", {"t1", "t2"});
  // t2's file is a link that leads out of the package.
  QFile::remove(pkg + "/Media/t2.mp3");
  ASSERT_TRUE(QFile::link(outside.path() + "/x.mp3", pkg + "/Media/t2.mp3"));
  select({0, 1});
  w().PlaylistCopy();
  w().PlaylistPaste();
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t2", "Song t1"}));
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("could not be pasted") && messages[0].contains("Song t2"));

  // The whole Media folder replaced by a link out: deleting takes no file.
  QDir(pkg + "/Media").removeRecursively();
  ASSERT_TRUE(QFile::link(outside.path(), pkg + "/Media"));
  select({0});
  w().PlaylistClear();
  EXPECT_EQ(titles(), QStringList({"Song t2", "Song t1"}));
  EXPECT_EQ(readFile(outside.path() + "/t1.mp3"), "outside t1");
  EXPECT_EQ(readFile(outside.path() + "/x.mp3"), "outside x");
}

// A paste whose copies fill the disk says so, as the import does, naming the
// tracks that found no room; a track whose file is missing is reported apart.
// The track that fitted is pasted, and no part of a broken-off copy stays.
TEST_F(TrackClipboard, APasteThatFillsTheDiskNamesTheDisk) {
  const QString src = libPath() + "/src.cvpp";
  open("src.cvpp", {"t1", "t2", "t3"});
  const qint64 size = 100 * 1024;
  for (const char* id : {"t1", "t2"}) {
    writeFile(src + "/Media/" + id + ".mp3", QByteArray(size, 'x'));
  }
  select({0, 1, 2});
  w().PlaylistCopy();
  ASSERT_TRUE(QFile::remove(src + "/Media/t3.mp3"));
  const QString pkg = open("b.cvpp", {});
  // Media on a disk of its own with room for one of the files.
  const SmallDisk disk(pkg + "/Media", size + size / 2);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why();
  w().PlaylistPaste();
  EXPECT_EQ(titles(), QStringList({"Song t1"}));
  EXPECT_EQ(mediaOf(pkg), QStringList({value(0, "path")}));
  ASSERT_EQ(messages.size(), 2) << qPrintable(messages.join("\n---\n"));
  EXPECT_EQ(messages[0], audioImport::noSpaceMessage("Song t2\n"));
  EXPECT_TRUE(messages[1].contains("missing or could not be copied") &&
              messages[1].contains("Song t3") && !messages[1].contains("Song t2"));
}

// A delete's save: the journal naming the files and the new document are on the disk
// before the document takes its name, and the package folder flushed after that rename,
// before any file it no longer lists is removed; the removals are flushed in their turn.
// Every one of those flushes waits on a thread of its own, never on the window's: the
// command returns before the save has ended, and the window goes on meanwhile.
TEST_F(TrackClipboard, ASavedDeleteIsOnTheDiskBeforeItsFilesGo) {
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
  // The journal made ahead (naming a file that is not there), so that it is known by its
  // file once the save has removed it.
  importJournal::Journal(fw::FolderItem(pkg)).noteUnflushed({"123456789012345.mp3"});
  const DiskCall journal = RecordedDisk::at(pkg + "/" + importJournal::kFileName);
  ASSERT_NE(journal.inode, ino_t{0});
  select({0, 2});
  RecordedDisk disk;
  w().PlaylistClear();
  EXPECT_TRUE(playlistStorage::savingInTurns()) << "a flush waited on the window's thread";
  waitForTheSave();
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(mediaOf(pkg), QStringList({"t2.mp3"}));
  int flushes = 0;
  for (const DiskCall& c : RecordedDisk::calls()) {
    if (c.kind != DiskCall::Flush) continue;
    ++flushes;
    EXPECT_NE(c.thread, std::this_thread::get_id());
  }
  EXPECT_GE(flushes, 4);  // the document, the journal, the package folder, Media
  const int renamed = RecordedDisk::find(DiskCall::Rename, pkg + "/index.xml");
  ASSERT_GE(renamed, 0);
  EXPECT_TRUE(RecordedDisk::everyPlacedFileFlushedFirst());
  int noted = -1;
  for (int i = 0; i < renamed; ++i) {
    if (RecordedDisk::calls()[i].kind == DiskCall::Write &&
        RecordedDisk::calls()[i].sameFile(journal))
      noted = i;
  }
  ASSERT_GE(noted, 0);
  bool journalFlushed = false;
  for (int i = noted + 1; i < renamed; ++i) {
    journalFlushed = journalFlushed || RecordedDisk::calls()[i].flushes(journal);
  }
  EXPECT_TRUE(journalFlushed)
      << "the journal reached the disk before the document replaced the old";
  const int removed = RecordedDisk::find(DiskCall::Remove, "t1.mp3");
  const int removedToo = RecordedDisk::find(DiskCall::Remove, "t3.mp3");
  ASSERT_GT(removed, renamed);
  ASSERT_GT(removedToo, renamed);
  EXPECT_TRUE(RecordedDisk::folderFlushedBetween(pkg, renamed, std::min(removed, removedToo)));
  EXPECT_TRUE(RecordedDisk::folderFlushedBetween(pkg + "/Media", std::max(removed, removedToo),
                                                 static_cast<int>(RecordedDisk::calls().size())));
}

// A journal made now is on the disk with its name: the package folder is flushed after its
// first write, whether its names are flushed as they are noted or afterwards.
TEST_F(TrackClipboard, ANewJournalIsFlushedWithTheFolderThatHoldsIt) {
  for (const bool atOnce : {true, false}) {
    SCOPED_TRACE(atOnce);
    const QTemporaryDir pkg;
    RecordedDisk disk;
    importJournal::Journal journal{fw::FolderItem(pkg.path())};
    if (atOnce) {
      journal.note(QStringList{"123456789012345.mp3"});
    } else {
      journal.noteUnflushed(QStringList{"123456789012345.mp3"});
      EXPECT_TRUE(journal.flushNoted());
    }
    const DiskCall file = RecordedDisk::at(pkg.path() + "/" + importJournal::kFileName);
    int written = -1;
    for (int i = 0; i < static_cast<int>(RecordedDisk::calls().size()); ++i) {
      if (RecordedDisk::calls()[i].kind == DiskCall::Write &&
          RecordedDisk::calls()[i].sameFile(file))
        written = i;
    }
    ASSERT_GE(written, 0);
    EXPECT_TRUE(RecordedDisk::folderFlushedBetween(pkg.path(), written,
                                                   static_cast<int>(RecordedDisk::calls().size())));
  }
}

TEST_F(TrackClipboard, APasteWhoseSourcesAreGoneOrFailToCopyReportsThemAndStillMarksTheRows) {
  const QString src = libPath() + "/src.cvpp";
  open("src.cvpp", {"t1", "t2", "t3"});
  writeFile(src + "/Media/t2.mp3", QByteArray(256 * 1024, 'x'));
  select({0, 1, 2});
  w().PlaylistCopy();
  const QString pkg = open("b.cvpp", {"u1"});
  general::boolDirty = false;
  {
    // Every write past 64 KiB fails, as on a full disk: t2's copy breaks off.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim = old;
    lim.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &lim);
    w().PlaylistPaste();
    setrlimit(RLIMIT_FSIZE, &old);
    waitForTheSave();
    std::signal(SIGXFSZ, handler);
  }
  EXPECT_EQ(titles(), QStringList({"Song u1", "Song t1", "Song t3"}));
  EXPECT_EQ(mediaOf(pkg).size(), 3) << "no part of t2's copy stays";
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains("Song t2") && !messages[0].contains("Song t1"));
  EXPECT_FALSE(general::boolDirty) << "saved";

  // The source package gone: nothing pasted, every track named, the list dirty.
  messages.clear();
  QDir(src).removeRecursively();
  general::boolDirty = false;
  w().PlaylistPaste();
  EXPECT_EQ(list().RowCount(), 3);
  ASSERT_EQ(messages.size(), 1);
  for (const char* t : {"Song t1", "Song t2", "Song t3"}) EXPECT_TRUE(messages[0].contains(t));
  EXPECT_TRUE(general::boolDirty);
}

TEST_F(TrackClipboard, AClipboardTrackMissingAFieldEndsThePasteAndLeavesNoTrackWithoutItsRow) {
  const QString pkg = open("a.cvpp", {"t1", "t2"});
  select({0, 1});
  w().PlaylistCopy();
  ASSERT_TRUE(general::clipboardPlaylist);
  auto clip = std::make_shared<fw::Dictionary>(*general::clipboardPlaylist);
  // The second track without its artist, the first of its fields after its title.
  const QString second = clip->Key(31);
  ASSERT_EQ(clip->Value(second).toString(), "Song t2");
  clip->Remove(second + ".artist");
  general::clipboardPlaylist = clip;
  w().PlaylistPaste();
  waitForTheSave();
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t2", "Song t1"}));
  int tracks = 0;
  for (int i = 0; i < dic().Count(); ++i) tracks += general::isTrackKey(dic().Key(i)) ? 1 : 0;
  EXPECT_EQ(tracks, list().RowCount()) << "every track in the playlist has its row";
  EXPECT_FALSE(general::boolDirty) << "what went in is saved";
  EXPECT_EQ(mediaOf(pkg).size(), 3) << "the copy no track lists goes with the save";
  // The user is told that the paste stopped short.
  EXPECT_EQ(messages, QStringList{"1 of the 2 tracks could not be pasted: the paste stopped at a "
                                  "track of the clipboard that could not be read."});
}

TEST_F(TrackClipboard, TheClipboardsMediaSurviveEveryReplacementOfTheWorkingPackage) {
  QTemporaryDir elsewhere;
  const QString incoming = elsewhere.path() + "/in.cvpp";
  QDir().mkpath(incoming + "/Media");
  writeFile(incoming + "/index.xml", playlistXml("In", {track("i1")}).toUtf8());
  writeFile(incoming + "/Media/i1.mp3", "audio:i1.mp3");
  const struct {
    const char* how;
    std::function<void()> replace;
  } cases[] = {
      {"new playlist", [] { general::createNewPlaylist("Fresh"); }},
      {"import", [&] { playlistPackages::importPackage(fw::FolderItem(incoming)); }},
  };
  for (const auto& c : cases) {
    open(playlistStorage::kWorkingPackage, {"w1"});
    select({0});
    w().PlaylistCopy();
    c.replace();
    ASSERT_FALSE(QFile::exists(libPath() + "/playlist.cvpp/Media/w1.mp3")) << c.how;
    const int before = list().RowCount();
    w().PlaylistPaste();
    ASSERT_EQ(list().RowCount(), before + 1) << c.how;
    EXPECT_EQ(readFile(libPath() + "/playlist.cvpp/Media/" + value(before, "path")), "audio:w1.mp3")
        << c.how;
    EXPECT_TRUE(messages.isEmpty()) << c.how << messages.join("\n").toStdString();
  }
}

TEST_F(TrackClipboard,
       CuttingOrDeletingThePlayingTrackLeavesItPlayingAndALoopCommandRaisesNothing) {
  qputenv("CANTAVO_AUDIO", "offline");
  for (const bool cut : {true, false}) {
    SCOPED_TRACE(cut ? "cut" : "delete");
    const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
    ASSERT_EQ(fixtures::makeTone(pkg + "/Media/t2.mp3", 1.0), "");
    ASSERT_TRUE(trackPlay::playRow(list(), 1));
    ASSERT_TRUE(general::boolPlaying);
    select({1});
    cut ? w().PlaylistCut() : w().PlaylistClear();
    EXPECT_EQ(titles(), QStringList({"Song t1", "Song t3"}));
    // The music goes on: still loaded, still playing, the same track.
    EXPECT_TRUE(playerModule::playerReady);
    EXPECT_TRUE(general::boolPlaying);
    EXPECT_TRUE(playerModule::isLoaded("t2"));
    EXPECT_EQ(general::strCurrentPlayID, "t2");
    // No row shows the playing mark: t3 stands where t2 stood.
    EXPECT_EQ(general::intCurrentPlay, -1);
    // Loop commands on the track without entries neither raise nor bring them back.
    EXPECT_NO_THROW({
      w().markIn(0, 0.5);
      w().markOut(0, 0.8);
      w().startPlayLoop(0);
      w().clearLoop(0);
    });
    EXPECT_FALSE(general::currentPlaylistDic->HasKey("t2"));
    EXPECT_EQ(titles(), QStringList({"Song t1", "Song t3"}));
    playerModule::unloadTrack();
  }
}

TEST_F(TrackClipboard, TheContextMenuOffersPasteAloneWithoutASelectionAndEveryChoiceMarksAChange) {
  open("a.cvpp", {"t1", "t2"});
  const auto captions = [&] {
    QStringList out;
    const std::unique_ptr<fw::MenuItem> m = w().playlistMenu();
    for (int i = 0; i < m->Count(); ++i) out << m->Item(i)->Text();
    return out;
  };
  EXPECT_EQ(captions(), QStringList({"Paste"}));
  w().runPlaylistMenuItem("Paste");  // nothing copied yet: nothing pasted, still a change
  EXPECT_EQ(list().RowCount(), 2);
  EXPECT_TRUE(general::boolDirty);

  select({1});
  EXPECT_EQ(captions(), QStringList({"Play Track", "-", "Cut", "Copy", "Paste", "Delete"}));
  general::boolDirty = false;
  w().runPlaylistMenuItem("Copy");
  EXPECT_TRUE(general::boolDirty);
  w().runPlaylistMenuItem("Paste");
  w().runPlaylistMenuItem("Cut");
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t2"}));
  w().runPlaylistMenuItem("Delete");  // the cut took the selection: nothing goes
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t2"}));
}

namespace {

// The file names the saved document of `package` lists, in its order.
QStringList savedPaths(const QString& package) {
  QStringList out;
  const QRegularExpression re("<track [^>]*\\spath=\"([^\"]*)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(fixtures::readFile(package + "/index.xml")));
       it.hasNext();) {
    out << it.next().captured(1);
  }
  return out;
}

QStringList sorted(QStringList names) {
  names.sort();
  return names;
}

}  // namespace

// Paste, Delete and Cut are one unit with the saved document. What a kill
// leaves is what the package holds when it is opened again without the
// program's memory: the old tracks with their files, or the new ones with
// theirs, and no file in Media that the document does not list.
TEST_F(TrackClipboard, AKillAtAnyStepLeavesTheOldTracksWithTheirFilesOrTheNewOnesWithTheirs) {
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
  const QString journal = pkg + "/" + importJournal::kFileName;
  // The package as the next start finds it.
  const auto restart = [&](const char* step) {
    SCOPED_TRACE(step);
    list().DeleteAllRows();
    ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
    EXPECT_EQ(sorted(mediaOf(pkg)), sorted(savedPaths(pkg)));
    EXPECT_EQ(list().RowCount(), savedPaths(pkg).size());
  };

  // A paste killed before its save: the old tracks, and its copies gone.
  select({0, 1});
  w().PlaylistCopy();
  trackClipboard::paste(list(), dic(), trackClipboard::openPackageFolder(),
                        *general::clipboardPlaylist);
  EXPECT_EQ(mediaOf(pkg).size(), 5);
  restart("paste killed before its save");
  EXPECT_EQ(savedPaths(pkg), QStringList({"t1.mp3", "t2.mp3", "t3.mp3"}));
  EXPECT_FALSE(QFileInfo::exists(journal));

  // The paste as the command runs it: saved with its copies at once.
  w().PlaylistPaste();
  waitForTheSave();
  EXPECT_EQ(savedPaths(pkg).size(), 5);
  EXPECT_EQ(sorted(mediaOf(pkg)), sorted(savedPaths(pkg)));
  EXPECT_FALSE(QFileInfo::exists(journal));
  restart("after the paste");

  // A delete killed before its save: the old document keeps every file.
  select({3, 4});
  trackClipboard::remove(list(), dic(), trackClipboard::openPackageFolder(), nullptr,
                         general::tempFolder());
  EXPECT_EQ(mediaOf(pkg).size(), 5) << "no file goes before the document without it";
  restart("delete killed before its save");
  EXPECT_EQ(savedPaths(pkg).size(), 5);

  // A delete whose document was written and whose files were not yet removed:
  // the next open removes them.
  const QStringList pasted = savedPaths(pkg).mid(3);
  select({3, 4});
  trackClipboard::remove(list(), dic(), trackClipboard::openPackageFolder(), nullptr,
                         general::tempFolder());
  ASSERT_TRUE(general::savePlaylistNew(fw::FolderItem(root() + "/written.xml")));
  ASSERT_TRUE(QFile::remove(pkg + "/index.xml"));
  ASSERT_TRUE(QFile::rename(root() + "/written.xml", pkg + "/index.xml"));
  EXPECT_EQ(mediaOf(pkg).size(), 5);
  restart("delete killed after its save");
  EXPECT_EQ(savedPaths(pkg), QStringList({"t1.mp3", "t2.mp3", "t3.mp3"}));

  // Delete as the command runs it: the document and the files at once.
  select({2});
  w().PlaylistClear();
  waitForTheSave();
  EXPECT_EQ(savedPaths(pkg), QStringList({"t1.mp3", "t2.mp3"}));
  EXPECT_EQ(sorted(mediaOf(pkg)), QStringList({"t1.mp3", "t2.mp3"}));
  EXPECT_FALSE(QFileInfo::exists(journal));

  // Cut and paste: the cut file stays while the clipboard takes it, through
  // the paste's save and a reopening; once nothing takes it, the next save
  // removes it.
  select({0});
  w().PlaylistCut();
  w().PlaylistPaste();
  waitForTheSave();
  EXPECT_EQ(savedPaths(pkg).size(), 2);
  EXPECT_FALSE(savedPaths(pkg).contains("t1.mp3"));
  EXPECT_TRUE(mediaOf(pkg).contains("t1.mp3"));
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  ASSERT_TRUE(mediaOf(pkg).contains("t1.mp3")) << "the clipboard still takes it";
  w().PlaylistPaste();
  EXPECT_EQ(readFile(pkg + "/Media/" + value(2, "path")), "audio:t1.mp3");
  select({0});
  w().PlaylistCopy();  // the clipboard lets go of the cut track
  ASSERT_TRUE(general::savePlaylist());
  EXPECT_EQ(sorted(mediaOf(pkg)), sorted(savedPaths(pkg)));
  EXPECT_FALSE(QFileInfo::exists(journal));

  // Cut, saved, then the program quits: the clipboard goes, and the file with it.
  select({1});
  w().PlaylistCut();
  general::boolDirty = true;
  EXPECT_FALSE(w().Event_CancelClose());
  EXPECT_EQ(sorted(mediaOf(pkg)), sorted(savedPaths(pkg)));
  EXPECT_EQ(savedPaths(pkg).size(), 2);
  EXPECT_FALSE(QFileInfo::exists(journal));
}

// A Delete's save in turns goes on through a drop's import, and starts over after each
// track the import adds: such a save writes the rows, which get the import's tracks only
// at its end, while the dictionary already lists their copies. Its settling keeps those
// copies journaled, so that the program killed before the import's own save leaves no
// copy that is neither listed nor journaled: the next start finds Media holding exactly
// what the playlist lists.
TEST_F(TrackClipboard, AKillDuringAnImportBesideASaveInTurnsLeavesNoCopyUnlistedAndUnjournaled) {
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
  const QString tone = root() + "/tone.wav";
  ASSERT_EQ(fixtures::makeTone(tone, 0.5), "");
  // The import's copy as it makes one: noted, written, entered in the dictionary.
  importJournal::Journal journal{fw::FolderItem(pkg)};
  const audioImport::Outcome added =
      audioImport::importFile(fw::FolderItem(tone), dic(), fw::FolderItem(pkg + "/Media"), {},
                              [&journal](const QString& name) { journal.note(name); });
  ASSERT_EQ(added.kind, audioImport::Outcome::Added);
  const QString copy = added.id + ".wav";
  ASSERT_TRUE(mediaOf(pkg).contains(copy));
  // The Delete's save, as it starts over after the import's change, to its end.
  select({0});
  w().PlaylistClear();
  waitForTheSave();
  EXPECT_FALSE(savedPaths(pkg).contains(copy));
  EXPECT_TRUE(readFile(pkg + "/" + importJournal::kFileName).contains(copy.toUtf8()))
      << "a copy the saved document does not list stays journaled";
  // Killed here, before the import's own save: the next start.
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  EXPECT_EQ(sorted(mediaOf(pkg)), sorted(savedPaths(pkg)));
  EXPECT_EQ(savedPaths(pkg), QStringList({"t2.mp3", "t3.mp3"}));
}

// A settle that gives up while it reads the playlist (the playlist changed during one
// of the window's turns) leaves the journal and every file it names for the next one;
// one that goes on removes what no track lists, as without turns.
TEST_F(TrackClipboard, ASettleGivenUpWhileItReadsThePlaylistLeavesTheJournalForTheNext) {
  QStringList ids;
  for (int i = 0; i < 200; ++i) ids << QString("t%1").arg(i);  // some thousands of entries
  const QString pkg = open("a.cvpp", ids);
  const QString journal = pkg + "/" + importJournal::kFileName;
  writeFile(pkg + "/Media/gone.mp3", "x");
  writeFile(journal, importJournal::stampOf(fw::FolderItem(pkg)) + "\ngone.mp3\nt7.mp3\n");
  const QByteArray before = readFile(journal);
  int turns = 0;
  const auto giveUp = [&] {
    ++turns;
    return false;
  };
  EXPECT_EQ(importJournal::settle(fw::FolderItem(pkg), dic(), {}, giveUp), 0);
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(readFile(journal), before);
  EXPECT_TRUE(mediaOf(pkg).contains("gone.mp3"));
  EXPECT_EQ(importJournal::settle(fw::FolderItem(pkg), dic(), {}, [] { return true; }), 1);
  EXPECT_FALSE(mediaOf(pkg).contains("gone.mp3"));
  EXPECT_TRUE(mediaOf(pkg).contains("t7.mp3"));
  EXPECT_FALSE(QFileInfo::exists(journal));
}

// The waits for the disk (the package folder's flush, and Media's after a removal) are
// handed to `away`, which runs them where the window goes on: one that finds the playlist
// changed after the package's flush leaves the journal and every file it names.
TEST_F(TrackClipboard, ASettlesWaitsForTheDiskRunAwayAndAChangeMeanwhileLeavesTheJournal) {
  const QString pkg = open("a.cvpp", {"t1", "t2"});
  const QString journal = pkg + "/" + importJournal::kFileName;
  writeFile(pkg + "/Media/gone.mp3", "x");
  writeFile(journal, importJournal::stampOf(fw::FolderItem(pkg)) + "\ngone.mp3\nt1.mp3\n");
  const QByteArray before = readFile(journal);
  int waits = 0;
  bool same = false;
  const auto away = [&](const std::function<void()>& work) {
    ++waits;
    std::thread(work).join();
    return same;
  };
  EXPECT_EQ(importJournal::settle(fw::FolderItem(pkg), dic(), {}, {}, away), 0);
  EXPECT_EQ(waits, 1);
  EXPECT_EQ(readFile(journal), before);
  EXPECT_TRUE(mediaOf(pkg).contains("gone.mp3"));
  same = true;
  waits = 0;
  EXPECT_EQ(importJournal::settle(fw::FolderItem(pkg), dic(), {}, {}, away), 1);
  EXPECT_EQ(waits, 2);
  EXPECT_FALSE(mediaOf(pkg).contains("gone.mp3"));
  EXPECT_TRUE(mediaOf(pkg).contains("t1.mp3"));
  EXPECT_FALSE(QFileInfo::exists(journal));

  // A change during the wait for Media's flush, after the removal: the journal, which a
  // paste may have added to meanwhile, is left as it stands.
  writeFile(pkg + "/Media/gone.mp3", "x");
  const QByteArray noted =
      importJournal::stampOf(fw::FolderItem(pkg)) + "\ngone.mp3\nt1.mp3\npasted.mp3\n";
  writeFile(journal, importJournal::stampOf(fw::FolderItem(pkg)) + "\ngone.mp3\nt1.mp3\n");
  waits = 0;
  const auto pasteMeanwhile = [&](const std::function<void()>& work) {
    std::thread(work).join();
    if (++waits == 1) return true;
    writeFile(journal, noted);
    return false;
  };
  EXPECT_EQ(importJournal::settle(fw::FolderItem(pkg), dic(), {}, {}, pasteMeanwhile), 1);
  EXPECT_FALSE(mediaOf(pkg).contains("gone.mp3"));
  EXPECT_EQ(readFile(journal), noted);
}

// A journal proves its names only in the package folder it was made in: one
// brought in with a package from elsewhere (another folder's stamp, or none)
// is applied only to the names of an import's copies; one that is a link is
// never read or removed; a name that leads out of Media is never followed.
TEST_F(TrackClipboard, AJournalFromElsewhereRemovesOnlyTheImportsCopiesItNames) {
  QTemporaryDir outside;
  writeFile(outside.path() + "/x.mp3", "outside");
  const QString pkg = open("a.cvpp", {"t1"});
  const QString journal = pkg + "/" + importJournal::kFileName;
  const QString copy = "20261214120000123.mp3";
  for (const QString& name : {QString("old.mp3"), copy}) writeFile(pkg + "/Media/" + name, "x");
  const QByteArray stamp = importJournal::stampOf(fw::FolderItem(pkg));
  ASSERT_TRUE(stamp.startsWith("#package "));
  const QByteArray names = "old.mp3\n" + copy.toUtf8() + "\n../x.mp3\nt1.mp3\n";
  struct Case {
    const char* what;
    QByteArray journal;
    QStringList left;
  } cases[] = {
      {"another folder's stamp", "#package 1:2\n" + names, {"old.mp3", "t1.mp3"}},
      {"no stamp", names, {"old.mp3", "t1.mp3"}},
      {"this folder's stamp", stamp + "\n" + names, {"t1.mp3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& name : {QString("old.mp3"), copy}) writeFile(pkg + "/Media/" + name, "x");
    writeFile(journal, c.journal);
    list().DeleteAllRows();
    ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
    EXPECT_EQ(sorted(mediaOf(pkg)), c.left);
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(readFile(outside.path() + "/x.mp3"), "outside");
  }
  // A link in the journal's place: nothing is read through it or removed.
  writeFile(outside.path() + "/journal", stamp + "\nold.mp3\n");
  writeFile(pkg + "/Media/old.mp3", "x");
  ASSERT_TRUE(QFile::link(outside.path() + "/journal", journal));
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylist("a.cvpp"));
  EXPECT_TRUE(mediaOf(pkg).contains("old.mp3"));
  EXPECT_TRUE(QFileInfo(journal).isSymLink());
  EXPECT_EQ(readFile(outside.path() + "/journal"), stamp + "\nold.mp3\n");
}

// While a search shows some of the rows, a paste and a delete are saved at the
// next save point, which ends the search first: until then the journal keeps
// them one unit with the document (a kill leaves the old tracks with their
// files), and that save writes every track and removes the deleted one's file.
TEST_F(TrackClipboard, WhileASearchShowsAPasteAndADeleteAreSavedAtTheNextSavePoint) {
  const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
  const QByteArray before = readFile(pkg + "/index.xml");
  select({0});
  w().PlaylistCopy();
  w().txtSearch.setText("Song t1");
  ASSERT_TRUE(waitFor([&] { return list().RowCount() == 1; }));
  w().PlaylistPaste();
  EXPECT_EQ(titles(), QStringList({"Song t1", "Song t1"}));
  select({0});
  w().PlaylistClear();
  EXPECT_EQ(titles(), QStringList({"Song t1"}));
  EXPECT_EQ(readFile(pkg + "/index.xml"), before) << "nothing saved while the search shows";
  EXPECT_TRUE(mediaOf(pkg).contains("t1.mp3"));
  EXPECT_EQ(mediaOf(pkg).size(), 4);

  EXPECT_FALSE(w().Event_CancelClose());
  EXPECT_TRUE(w().txtSearch.Text().isEmpty());
  const QStringList saved = savedPaths(pkg);
  ASSERT_EQ(saved.size(), 3);
  EXPECT_EQ(saved.mid(0, 2), QStringList({"t2.mp3", "t3.mp3"}));
  EXPECT_EQ(sorted(mediaOf(pkg)), sorted(saved));
  EXPECT_FALSE(QFileInfo::exists(pkg + "/" + importJournal::kFileName));
}

// A paste or a delete saves the playlist once: a save that wrote it leaves
// nothing changed, so quitting replaces nothing; a save that failed leaves the
// playlist changed, and the user is told.
TEST_F(TrackClipboard, APasteOrDeleteSavesOnceAndOnlyAFailedSaveLeavesThePlaylistChanged) {
  for (const char* command : {"paste", "delete"}) {
    SCOPED_TRACE(command);
    const QString pkg = open("a.cvpp", {"t1", "t2", "t3"});
    select({0});
    w().PlaylistCopy();
    const auto saves = [&] {
      int n = 0;
      for (const DiskCall& c : RecordedDisk::calls()) {
        n += c.kind == DiskCall::Rename && c.name == pkg + "/index.xml" ? 1 : 0;
      }
      return n;
    };
    RecordedDisk disk;
    if (QByteArray(command) == "paste") {
      w().PlaylistPaste();
    } else {
      w().PlaylistClear();
    }
    waitForTheSave();
    EXPECT_EQ(saves(), 1) << "saved";
    EXPECT_FALSE(general::boolDirty);
    EXPECT_FALSE(w().Event_CancelClose());
    EXPECT_EQ(saves(), 1) << "no second save at quit";
  }
  // The package's folder gone from under the open playlist: the delete's save fails.
  const QString pkg = open("a.cvpp", {"t1", "t2"});
  ASSERT_TRUE(QDir().rename(pkg, pkg + ".away"));
  select({1});
  w().PlaylistClear();
  waitForTheSave();
  EXPECT_TRUE(messages.contains("Failed to save playlist. Please try again."))
      << messages.join("\n").toStdString();
  EXPECT_TRUE(general::boolDirty);
  ASSERT_TRUE(QDir().rename(pkg + ".away", pkg));
}

// A paste copies its files while the window goes on: the event loop runs (a timer
// fires) before the paste of a large file has ended, and the copy is whole.
TEST_F(TrackClipboard, APasteCopiesItsFilesWhileTheEventLoopRuns) {
  const QString src = libPath() + "/src.cvpp";
  open("src.cvpp", {"t1"});
  const QByteArray audio(64 * 1024 * 1024, 'a');
  writeFile(src + "/Media/t1.mp3", audio);
  select({0});
  w().PlaylistCopy();
  const QString pkg = open("b.cvpp", {"u1"});
  bool ran = false;
  QTimer::singleShot(0, [&] { ran = true; });
  w().PlaylistPaste();
  EXPECT_TRUE(ran) << "the window had no turn while the file was copied";
  ASSERT_EQ(titles(), QStringList({"Song u1", "Song t1"}));
  EXPECT_TRUE(readFile(pkg + "/Media/" + value(1, "path")) == audio);
  // Saved on the window's turns.
  waitForTheSave();
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(savedPaths(pkg), QStringList({"u1.mp3", value(1, "path")}));
}

// A cleared search over a long list refills it in steps between events: the list goes on
// showing the results until the whole playlist's rows stand, then shows them in one step,
// taking a change of the playlist made meanwhile. A command on the rows, or a save, finds
// the list whole (it is made so first): none acts on, or writes, the results alone.
TEST_F(TrackClipboard, AClearedSearchRefillsALongListInStepsAndWholeForACommandOrASave) {
  QStringList ids;
  for (int t = 1; t <= 150; ++t) ids << QStringLiteral("t%1").arg(t);
  const QString pkg = open("a.cvpp", ids);
  // Any playlist in steps, each step a batch of 64 keys.
  general::setRefillInSlicesForTests(1, 0);
  struct Restore {
    ~Restore() { general::setRefillInSlicesForTests(-1, 0); }
  } restore;
  // Each search is followed by a change of the playlist (a title written again): the
  // clearing rebuilds the list rather than put back the rows it had.
  const auto search = [&] {
    w().txtSearch.setText("Song t1");
    ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 62; }));
    dic().setValue(QString("t150"), QString("Song t150"));
  };
  const auto listed = [&] {
    QStringList out;
    for (int r = 0; r < list().RowCount(); ++r) out << list().CellTag(r, 0).toString();
    return out;
  };
  const auto totalShown = [&] {
    return trackListContents::totalTimeText(
        list().RowCount(), trackListContents::totalSecondsOf(ListBoxTracks(list())));
  };

  search();
  w().txtSearch.setText(QString());
  EXPECT_TRUE(general::refillPending());
  EXPECT_EQ(list().RowCount(), 62);  // the results stand meanwhile, never half a list
  // A track added between two steps: the refill starts over and lists it.
  for (const trackFields::FieldSpec& f : trackFields::kFields) {
    const QString key = trackFields::trackKey("t999", f.field);
    if (key != "t999" && dic().HasKey(trackFields::trackKey("t1", f.field))) {
      dic().setValue(key, dic().Value(trackFields::trackKey("t1", f.field)));
    }
  }
  dic().setValue(QString("t999"), QString("Song added"));
  ASSERT_TRUE(waitFor([] { return !general::refillPending(); }));
  EXPECT_EQ(listed(), ids + QStringList{"t999"});
  EXPECT_EQ(w().labTotalTime.Text(), totalShown());

  // A Delete right after the clear acts on the whole list: the refill lands first (its
  // rows come unselected), and the results' selection deletes nothing.
  general::boolDirty = false;
  search();
  select({0, 1});
  w().txtSearch.setText(QString());
  ASSERT_TRUE(general::refillPending());
  w().PlaylistClear();
  EXPECT_FALSE(general::refillPending());
  EXPECT_EQ(listed(), ids + QStringList{"t999"});
  EXPECT_FALSE(general::boolDirty);

  // A save right after the clear writes every track.
  search();
  w().txtSearch.setText(QString());
  ASSERT_TRUE(general::refillPending());
  ASSERT_TRUE(general::savePlaylist());
  EXPECT_FALSE(general::refillPending());
  EXPECT_EQ(QString::fromUtf8(readFile(pkg + "/index.xml")).count("<track "), 151);
}

namespace {

// What the track list shows and holds, for comparing a list put back after a search with
// the one a rebuild makes: each row's identifier, cells and length, and the list's
// selection, scroll position, sorted column, last row, total and playing mark.
QStringList shownList(frmNewMain& w) {
  const fw::ListBox& l = w.lstNewPlaylist;
  QStringList out;
  for (int r = 0; r < l.RowCount(); ++r) {
    QStringList row{l.CellTag(r, 0).toString(), QString::number(l.RowAmount(r)),
                    l.Selected(r) ? "selected" : ""};
    for (int c = 0; c < l.ColumnCount(); ++c) row << l.Cell(r, c);
    out << row.join('|');
  }
  out << QStringLiteral("scroll %1, index %2, last %3, sorted %4, playing %5, %6")
             .arg(l.ScrollPosition())
             .arg(l.ListIndex())
             .arg(l.LastIndex())
             .arg(l.SortedColumn())
             .arg(general::intCurrentPlay)
             .arg(w.labTotalTime.Text());
  return out;
}

}  // namespace

// A search begun from the whole list keeps its rows aside: cleared with the playlist as it
// was, it puts them back in one step, and the list is what the rebuild makes of the
// playlist (rows, order, texts, lengths, total, no selection, no heading sorted, its top
// shown), whatever the rows showed meanwhile in the list's own words, whichever were made,
// selected, sorted or pasted.
TEST_F(TrackClipboard, AClearedSearchPutsBackTheWholeListAsTheRebuildShowsIt) {
  QStringList ids;
  std::map<QString, std::map<QString, QString>> over;
  for (int t = 0; t < 40; ++t) {
    ids << QStringLiteral("t%1").arg(t);
    over[ids.last()] = {
        {"name", QStringLiteral("Song t%1 %2").arg(t).arg(QChar('a' + (t * 7) % 26))},
        {"time", QStringLiteral("00:0%1:1%2.250").arg(t % 10).arg(t % 7)}};
  }
  over["t5"]["time"] = "no time";
  open("a.cvpp", ids, over);
  // A rebuild of any playlist would be made in steps: one that is not was put back.
  general::setRefillInSlicesForTests(1, 0);
  struct Restore {
    ~Restore() { general::setRefillInSlicesForTests(-1, 0); }
  } restore;
  // The list as the user leaves it: a track pasted, sorted by its titles (the order taken
  // by the playlist), rows made, a hidden cell in the list's own words, rows selected,
  // scrolled down.
  select({2});
  w().PlaylistCopy();
  select({6});
  w().PlaylistPaste();
  waitForTheSave();
  Q_EMIT static_cast<QTableView*>(list().widget())->horizontalHeader()->sectionClicked(1);
  ASSERT_TRUE(waitFor([&] { return !list().Sorting() && !w().tmrReorder.IsRunning(); }));
  ASSERT_EQ(list().SortedColumn(), 1);
  for (int r = 0; r < 20; ++r) list().Cell(r, 1);
  list().setCell(3, 6, list().Cell(3, 6) + " (shown)");
  select({1, 4, 30});
  list().setScrollPosition(25);

  // Typed on: the search narrowed, then widened, each key's results shown.
  for (const auto& [text, shown] : std::vector<std::pair<QString, int>>{
           {"Song t", 41}, {"Song t1", 11}, {"Song t", 41}, {"Song t1", 11}}) {
    w().txtSearch.setText(text);
    ASSERT_TRUE(
        waitFor([&, n = shown] { return !w().searchRows.pending() && list().RowCount() == n; }));
  }
  select({0});
  w().txtSearch.setText(QString());
  EXPECT_FALSE(general::refillPending()) << "not put back";
  EXPECT_FALSE(w().keptRows);
  const QStringList putBack = shownList(w());

  // The same playlist searched and cleared, its kept rows dropped: the rebuild.
  w().txtSearch.setText("Song t1");
  ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 11; }));
  ASSERT_TRUE(w().keptRows);
  w().keptRows.reset();
  w().txtSearch.setText(QString());
  ASSERT_TRUE(general::refillPending());
  ASSERT_TRUE(waitFor([] { return !general::refillPending(); }));
  const QStringList rebuilt = shownList(w());
  ASSERT_EQ(rebuilt.size(), 42);
  EXPECT_EQ(putBack, rebuilt);

  // Cleared before its results show, a search puts the rows back as well.
  list().setCell(3, 6, list().Cell(3, 6) + " (shown)");
  w().txtSearch.setText("Song t1");
  ASSERT_TRUE(w().keptRows && !w().keptRows->pending);
  w().txtSearch.setText(QString());
  EXPECT_FALSE(general::refillPending());
  EXPECT_EQ(shownList(w()), rebuilt);
}

// A change of the playlist while a search shows has its clearing rebuild the list, which
// shows the change.
TEST_F(TrackClipboard, AClearedSearchRebuildsTheListAfterAChangeAndShowsIt) {
  QStringList ids;
  for (int t = 0; t < 20; ++t) ids << QStringLiteral("t%1").arg(t);
  general::setRefillInSlicesForTests(1, 0);
  struct Restore {
    ~Restore() { general::setRefillInSlicesForTests(-1, 0); }
  } restore;
  const auto listed = [&] {
    QStringList out;
    for (int r = 0; r < list().RowCount(); ++r) out << list().CellTag(r, 0).toString();
    return out;
  };
  const auto headingClick = [&] {
    Q_EMIT static_cast<QTableView*>(list().widget())->horizontalHeader()->sectionClicked(1);
  };
  struct Case {
    const char* what;
    std::function<void()> change;  // while the search shows t1, t10 … t19
    std::function<void()> check;   // once it is cleared
  };
  const std::vector<Case> cases = {
      {"a title edited in the results",
       [&] {
         list().setCell(1, 1, "Edited");
         w().lstNewPlaylist_CellAction(1, 1);
       },
       [&] { EXPECT_EQ(list().Cell(10, 1), "Edited"); }},
      {"a result deleted",
       [&] {
         select({0});
         w().PlaylistClear();
         waitForTheSave();
       },
       [&] {
         EXPECT_EQ(list().RowCount(), 19);
         EXPECT_FALSE(listed().contains("t1"));
       }},
      {"a track pasted among the results",
       [&] {
         select({0});
         w().PlaylistCopy();
         w().PlaylistPaste();
         waitForTheSave();
       },
       [&] { EXPECT_EQ(list().RowCount(), 21); }},
      {"the results sorted",
       [&] {
         headingClick();
         headingClick();  // descending: t19 … t10, t1
         ASSERT_TRUE(waitFor([&] { return !list().Sorting() && !w().tmrReorder.IsRunning(); }));
       },
       [&] { EXPECT_NE(listed(), ids); }},
      {"a track's length corrected from its audio",
       [&] { ASSERT_TRUE(general::correctTrackLength("t12", 61.5)); },
       [&] { EXPECT_EQ(list().Cell(12, 2), "00:01:01.500"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    open(QStringLiteral("p%1.cvpp").arg(&c - cases.data()), ids);
    w().txtSearch.setText("Song t1");
    ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 11; }));
    EXPECT_TRUE(w().keptRows);
    c.change();
    w().txtSearch.setText(QString());
    EXPECT_TRUE(general::refillPending());
    ASSERT_TRUE(waitFor([] { return !general::refillPending(); }));
    c.check();
    // As a rebuild of the playlist as it is now shows it.
    const QStringList shown = shownList(w());
    general::populateListFromDic();
    EXPECT_EQ(shown, shownList(w()));
  }
}

// A playlist opened while a search shows, another or the same one read again, replaces the
// rows kept for the search: its clearing lists the playlist open, never the old rows.
TEST_F(TrackClipboard, APlaylistOpenedDuringASearchIsWhatItsClearingShows) {
  open("a.cvpp", {"t1", "t2", "t3"});
  w().txtSearch.setText("Song");
  ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 3; }));
  ASSERT_TRUE(w().keptRows);
  open("b.cvpp", {"u1", "u2"});
  EXPECT_FALSE(w().keptRows);
  w().txtSearch.setText(QString());
  EXPECT_EQ(titles(), QStringList({"Song u1", "Song u2"}));

  // The same package read again, its titles changed on disk meanwhile.
  open("a.cvpp", {"t1", "t2", "t3"});
  w().txtSearch.setText("Song");
  ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 3; }));
  open("a.cvpp", {"t1", "t2"}, {{"t1", {{"name", "Song renamed"}}}});
  w().txtSearch.setText(QString());
  EXPECT_EQ(titles(), QStringList({"Song renamed", "Song t2"}));
}

namespace {

// Five tracks, t0 … t4, named out of order: Echo, Bravo, Delta, Alpha, Charlie.
struct UnsortedFive {
  QStringList ids;
  std::map<QString, std::map<QString, QString>> over;
  UnsortedFive() {
    const QStringList names = {"Echo", "Bravo", "Delta", "Alpha", "Charlie"};
    for (int i = 0; i < names.size(); ++i) {
      ids << QString("t%1").arg(i);
      over[ids.last()] = {{"name", names[i]}};
    }
  }
};

}  // namespace

// A search typed right after a heading click, while the rows' order is yet to reach the
// playlist (the sort at once or landing later), waits for it: its results come in that
// order, and the whole list cleared of it keeps the order. A command that needs every track
// listed at once (a save writes the rows) clears a search whose results' order is pending
// at once.
TEST_F(TrackClipboard, ASearchTypedWhileTheRowsOrderIsPendingWaitsForIt) {
  const QStringList sorted = {"Alpha", "Bravo", "Charlie", "Delta", "Echo"};
  const auto headingClick = [&] {
    Q_EMIT static_cast<QTableView*>(list().widget())->horizontalHeader()->sectionClicked(1);
  };
  for (const bool away : {false, true}) {
    SCOPED_TRACE(away ? "sorted away from the window's thread" : "sorted at once");
    fw::ListBox::setSortAwayFromForTests(away ? 2 : -1);
    UnsortedFive five;
    open(QStringLiteral("order-%1.cvpp").arg(away), five.ids, five.over);
    headingClick();
    ASSERT_TRUE(w().orderPending());
    w().txtSearch.setText("e");  // Echo, Delta and Charlie, found in the playlist's order
    EXPECT_FALSE(w().orderPending());
    ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 3; }));
    EXPECT_EQ(titles(), QStringList({"Charlie", "Delta", "Echo"}));
    w().txtSearch.setText(QString());
    ASSERT_TRUE(waitFor([] { return !general::refillPending(); }));
    EXPECT_EQ(titles(), sorted);
    general::populateListFromDic();  // the playlist's own order
    EXPECT_EQ(titles(), sorted);

    w().txtSearch.setText("e");
    ASSERT_TRUE(waitFor([&] { return !w().searchRows.pending() && list().RowCount() == 3; }));
    headingClick();
    ASSERT_TRUE(w().orderPending());
    general::clearSearch();
    EXPECT_TRUE(general::strSearchString.isEmpty());
    EXPECT_FALSE(general::refillPending());
    EXPECT_EQ(list().RowCount(), 5);
  }

  // A quit ends the wait, here for a sort that a save under way holds off (a reader holds
  // the late writers off): the closing's clearing then lists every track.
  UnsortedFive five;
  open("order-quit.cvpp", five.ids, five.over);
  std::optional<fw::LateWriters::Hold> save(std::in_place);
  headingClick();
  ASSERT_TRUE(list().Sorting());
  QTimer::singleShot(0, [] { fw::BusyCommand::stopAll(); });
  w().txtSearch.setText("e");
  EXPECT_TRUE(list().Sorting());  // the wait ended, not the sort
  save.reset();
  general::clearSearch();
  EXPECT_EQ(list().RowCount(), 5);
  ASSERT_TRUE(waitFor([&] { return !w().orderPending(); }));
  fw::ListBox::setSortAwayFromForTests(-1);
}

// A heading click, then at once a paste: the pasted tracks go after the rows in the order
// the click asked for, and the heading's mark goes, whether the list sorts at once (a
// short list) or its sort lands later (a long list's, here forced for a short one); the
// saved playlist has that order.
TEST_F(TrackClipboard, APasteGivenWhileTheRowsSortPastesAfterTheSortedRowsAtAnyLength) {
  for (const bool away : {false, true}) {
    SCOPED_TRACE(away ? "sorted away from the window's thread" : "sorted at once");
    fw::ListBox::setSortAwayFromForTests(away ? 2 : -1);
    UnsortedFive five;
    // The copied track's file is outside the package (held by a bookmark): the paste copies
    // nothing, and so gives the window no turn of its own in which a sort could land.
    five.over["t2"]["bookmark"] = "outside";
    const QString pkg = open(away ? "away.cvpp" : "once.cvpp", five.ids, five.over);
    select({2});
    w().PlaylistCopy();  // Delta
    Q_EMIT static_cast<QTableView*>(list().widget())->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(list().Sorting(), away);
    w().PlaylistPaste();
    const QStringList sorted = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Delta"};
    EXPECT_EQ(titles(), sorted);
    EXPECT_FALSE(list().Sorting());
    EXPECT_EQ(list().SortedColumn(), -1);
    waitForTheSave();
    ASSERT_TRUE(waitFor([&] { return !w().tmrReorder.IsRunning(); }));
    ASSERT_TRUE(general::loadPlaylist(away ? "away.cvpp" : "once.cvpp"));
    EXPECT_EQ(titles(), sorted);
    EXPECT_EQ(mediaOf(pkg).size(), 5);
  }
  fw::ListBox::setSortAwayFromForTests(-1);
}

// Delete's question is about the selected tracks, and a long list's sort may land while it
// is asked: the answer takes the tracks that were selected when it was asked, wherever
// their rows stand by then, and no other.
TEST_F(TrackClipboard, DeleteTakesTheTracksItAskedAboutWhenTheRowsSortWhileItAsks) {
  fw::ListBox::setSortAwayFromForTests(2);
  const UnsortedFive five;
  open("a.cvpp", five.ids, five.over);
  general::boolConfirmListDel = true;
  select({0, 2});  // Echo and Delta
  Q_EMIT static_cast<QTableView*>(list().widget())->horizontalHeader()->sectionClicked(1);
  ASSERT_TRUE(list().Sorting());
  bool landedWhileAsked = false;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    messages << r.text;
    landedWhileAsked = waitFor([&] { return !list().Sorting(); });
    fw::DialogAnswer a;
    a.button = 0;  // Yes
    return a;
  });
  w().PlaylistClear();
  fw::ListBox::setSortAwayFromForTests(-1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(landedWhileAsked);
  EXPECT_EQ(titles(), QStringList({"Alpha", "Bravo", "Charlie"}));
  EXPECT_FALSE(dic().HasKey("t0"));
  EXPECT_FALSE(dic().HasKey("t2"));
  EXPECT_TRUE(dic().HasKey("t3"));
  waitForTheSave();
}
