// Adding audio files to the open playlist through the import sheet, as the
// main window hands them over: every format FFmpeg reads here becomes a row
// with its tags, length and type, a copy in Media and default settings; what
// cannot be added is named once; the rows come back after a save and reopen;
// Cancel, a failure and a close from the window system all end it cleanly.
#include "SmallDisk.h"
#include "library/playlist/PlaylistFixture.h"

#include "app/FileTypes.h"
#include "app/mainWindowView.h"
#include "audio/core/playerModule.h"
#include "library/importJournal.h"
#include "library/packageCopy.h"
#include "library/playlistStorage.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DragItem.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/Timer.h"
#include "transfer/audioImport.h"
#include "transfer/frmImport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMimeData>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace {

// Notes whether the menu bar is on each time a window titled `title` shows.
class BarAtShow : public QObject {
 public:
  explicit BarAtShow(const QString& title) : mTitle(title) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~BarAtShow() override { QCoreApplication::instance()->removeEventFilter(this); }
  std::vector<bool> barOn;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* w = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && w != nullptr && w->isWindow() &&
        w->windowTitle() == mTitle) {
      barOn.push_back(general::menusEnabled());
    }
    return false;
  }

 private:
  QString mTitle;
};

class AudioImport : public PlaylistFixture {
 protected:
  void SetUp() override {
    PlaylistFixture::SetUp();
    general::arrayImport.clear();
    general::importError.clear();
    writePackage("playlist.cvpp", playlistXml("Rehearsal", {track("t1")}), {"t1.mp3"});
    ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
    QDir().mkpath(src());
  }
  QString src() const { return root() + "/Incoming"; }
  QString media() const { return libPath() + "/playlist.cvpp/Media"; }

  void queue(const QStringList& names) {
    for (const QString& n : names) general::arrayImport.push_back(fw::FolderItem(src() + "/" + n));
  }
  // The main window's hand-over, with its timer run at once.
  void runSheet(const std::function<void(frmImport&)>& beforeTimer = {}) {
    frmNewMain::instance().importFileArray();
    frmImport* sheet = frmImport::existing();
    ASSERT_NE(sheet, nullptr);
    if (beforeTimer) beforeTimer(*sheet);
    sheet->tmrImport.Fire();
    EXPECT_EQ(frmImport::existing(), nullptr) << "the sheet closes on every way out";
    EXPECT_TRUE(general::arrayImport.empty());
    EXPECT_TRUE(general::menusEnabled());
  }
  // Title, artist, album, length and type of every row.
  QStringList rows() {
    QStringList out;
    for (int r = 0; r < list().RowCount(); ++r) {
      out << QStringList{list().Cell(r, 1), list().Cell(r, 3), list().Cell(r, 4), list().Cell(r, 2),
                         list().Cell(r, 5)}
                 .join('|');
    }
    return out;
  }
  QString idOfRow(int r) { return list().CellTag(r, 0).toString(); }
};

QString tone(const QString& path, const QStringList& options = {}) {
  return fixtures::makeTone(path, 1.0, 440, 2, options);
}

}  // namespace

TEST_F(AudioImport, EveryFormatBecomesARowWithACopyAndDefaultsAndTheRestIsNamed) {
  const QStringList tags = {"-metadata",       "title=Tagged Song", "-metadata",
                            "artist=The Band", "-metadata",         "album=First Album"};
  ASSERT_EQ(tone(src() + "/Tagged.mp3", tags + QStringList{"-id3v2_version", "3"}), "");
  ASSERT_EQ(tone(src() + "/Song.m4a", QStringList{"-c:a", "aac"} + tags), "");
  ASSERT_EQ(tone(src() + "/Take.flac"), "");
  ASSERT_EQ(tone(src() + "/Take.ogg", {"-c:a", "libvorbis"}), "");
  ASSERT_EQ(tone(src() + "/Take.opus", {"-c:a", "libopus"}), "");
  ASSERT_EQ(tone(src() + "/Take.wav"), "");
  ASSERT_EQ(tone(src() + "/Take.aiff"), "");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "color=red:size=32x32", "-frames:v", "1",
                              src() + "/cover.png"}),
            "");
  ASSERT_EQ(fixtures::ffmpeg({"-i", src() + "/Take.wav", "-i", src() + "/cover.png", "-map", "0",
                              "-map", "1", "-c:v", "copy", "-id3v2_version", "3", "-disposition:v",
                              "attached_pic", src() + "/Cover Art.mp3"}),
            "");
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-f",
                              "lavfi", "-i", "sine=duration=1", "-c:v", "mpeg4", "-c:a", "aac",
                              "-shortest", src() + "/Clip.mp4"}),
            "");
  // A stream written without its length.
  ASSERT_EQ(fixtures::ffmpeg({"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "libopus", "-f",
                              "matroska", "-live", "1", src() + "/Streamed.mka"}),
            "");
  writeFile(src() + "/notes.txt", "Not audio at all.\n");
  writeFile(src() + "/empty.mp3", "");
  ASSERT_EQ(::mkfifo(QFile::encodeName(src() + "/pipe.mp3").constData(), 0600), 0);
  QDir().mkpath(src() + "/folder.mp3");
  QFile::copy(src() + "/Take.wav", src() + "/Take 1.MP3");
  QFile::copy(src() + "/Take.wav", src() + "/Take 1");
  ASSERT_EQ(::symlink("Tagged.mp3", QFile::encodeName(src() + "/Linked.mp3").constData()), 0);
  ASSERT_EQ(::symlink("pipe.mp3", QFile::encodeName(src() + "/PipeLink.mp3").constData()), 0);

  queue({"Tagged.mp3",   "Song.m4a",   "Take.flac", "notes.txt",     "Take.ogg",
         "Take.opus",    "Take.wav",   "Take.aiff", "Cover Art.mp3", "Clip.mp4",
         "Streamed.mka", "empty.mp3",  "pipe.mp3",  "folder.mp3",    "gone.mp3",
         "PipeLink.mp3", "Take 1.MP3", "Take 1",    "Linked.mp3",    "Tagged.mp3"});
  general::arrayImport.push_back(fw::FolderItem());  // an entry without a file: passed over
  runSheet();

  const QString t = "00:00:01.000";
  const QStringList expected = {
      "Song t1|Artist|Album|00:03:10.500|MP3",
      "Tagged Song|The Band|First Album|" + t + "|mp3",
      "Tagged Song|The Band|First Album|" + t + "|m4a",
      "Take.flac|||" + t + "|flac",
      "Take.ogg|||" + t + "|ogg",
      "Take.opus|||" + t + "|opus",
      "Take.wav|||" + t + "|wav",
      "Take.aiff|||" + t + "|aiff",
      "Cover Art.mp3|||" + t + "|mp3",
      "Take 1.MP3|||" + t + "|mp3",
      "Take 1|||" + t + "|Audio",
      "Tagged Song|The Band|First Album|" + t + "|mp3",
      "Tagged Song|The Band|First Album|" + t + "|mp3",
  };
  const QStringList shown = rows();
  ASSERT_EQ(shown.size(), expected.size()) << qPrintable(shown.join('\n'));
  for (int r = 0; r < expected.size(); ++r) {
    // Lengths are compared to the tenth of a second: encoders pad.
    QStringList got = shown[r].split('|'), want = expected[r].split('|');
    EXPECT_EQ(got.mid(0, 3), want.mid(0, 3)) << r;
    EXPECT_EQ(got[4], want[4]) << r;
    EXPECT_EQ(got[3].left(10), want[3].left(10)) << r << " " << qPrintable(got[3]);
  }
  ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join("\n---\n"));
  EXPECT_EQ(messages[0], audioImport::refusedMessage(
                             "notes.txt\nClip.mp4\nStreamed.mka\nempty.mp3\npipe.mp3\nfolder.mp3\n"
                             "gone.mp3\nPipeLink.mp3\n"));
  EXPECT_TRUE(
      messages[0].startsWith("The following files can not be added to the playlist: \n\n"
                             "notes.txt\n"));
  // The import was saved as it ended: the document lists every added track.
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(QString::fromUtf8(fixtures::readFile(libPath() + "/playlist.cvpp/index.xml"))
                .count("<track "),
            list().RowCount());

  // Each added track: its copy in Media under id.type, the same bytes as the
  // file read (a link's target), and the defaults, numbers as numbers.
  const QStringList sources = {"Tagged.mp3", "Song.m4a", "Take.flac",  "Take.ogg",
                               "Take.opus",  "Take.wav", "Take.aiff",  "Cover Art.mp3",
                               "Take 1.MP3", "Take 1",   "Tagged.mp3", "Tagged.mp3"};
  QSet<QString> ids;
  for (int r = 1; r < list().RowCount(); ++r) {
    const QString id = idOfRow(r);
    ids.insert(id);
    EXPECT_TRUE(QRegularExpression("^\\d{15,19}$").match(id).hasMatch()) << qPrintable(id);
    const QString copy = dic().Value(id + ".path").toString();
    EXPECT_EQ(copy, id + "." + dic().Value(id + ".type").toString());
    EXPECT_EQ(fixtures::readFile(media() + "/" + copy),
              fixtures::readFile(src() + "/" + sources[r - 1]))
        << qPrintable(copy);
    EXPECT_EQ(dic().Value(id + ".semi"), QVariant(0));
    EXPECT_EQ(dic().Value(id + ".cent"), QVariant(0));
    EXPECT_EQ(dic().Value(id + ".tempo").toString(), "100%");
    EXPECT_EQ(dic().Value(id + ".volume").toString(), "50%");
    EXPECT_EQ(dic().Value(id + ".balance").toString(), "50%");
    EXPECT_EQ(dic().Value(id + ".bass").toString(), "1200,1200,1200,1200,1200");
    EXPECT_EQ(dic().Value(id + ".treble").toString(), "1200,1200,1200,1200,1200");
    EXPECT_EQ(dic().Value(id + ".bookmark").toString(), "");
    for (int l = 1; l <= 5; ++l) {
      EXPECT_EQ(dic().Value(QString("%1.loop%2name").arg(id).arg(l)).toString(),
                QString("Loop %1").arg(l));
      EXPECT_EQ(dic().Value(QString("%1.loop%2in").arg(id).arg(l)), QVariant(-1));
      EXPECT_EQ(dic().Value(QString("%1.loop%2out").arg(id).arg(l)), QVariant(-1));
    }
    EXPECT_FALSE(dic().HasKey(id + ".markerlabels"));
  }
  EXPECT_EQ(ids.size(), list().RowCount() - 1) << "a file queued twice gets two identifiers";
  // Nothing else went into Media: only the copies of added tracks.
  EXPECT_EQ(QDir(media()).entryList(QDir::Files).size(), list().RowCount());

  // Saved and opened again: the same rows.
  ASSERT_TRUE(general::savePlaylist());
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  EXPECT_EQ(rows(), shown);
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(AudioImport, CancelStopsAfterTheNextAddedFileAndTheSheetWaitsForTheEnd) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  writeFile(src() + "/b.txt", "text");
  queue({"b.txt", "a.wav", "a.wav", "a.wav"});
  runSheet([](frmImport& sheet) {
    EXPECT_FALSE(general::menusEnabled());
    // As designed: Cancel is no default or cancel button, the bar empty.
    EXPECT_EQ(sheet.Title(), "Importing Tracks");
    EXPECT_EQ(sheet.Width(), 378);
    EXPECT_EQ(sheet.Height(), 131);
    EXPECT_EQ(sheet.Label2.Text(), "Importing track:");
    EXPECT_EQ(sheet.PushButton1.Caption(), "Cancel");
    EXPECT_EQ(sheet.PushButton1.Left(), 282);
    EXPECT_FALSE(sheet.PushButton1.Default() || sheet.PushButton1.Cancel());
    EXPECT_EQ(sheet.ProgressBar1.Maximum(), 0);
    EXPECT_EQ(sheet.tmrImport.Period(), 1000);
    EXPECT_EQ(sheet.Label1.Text(), "");
    // A close from the window system while it waits is refused.
    sheet.Close();
    EXPECT_EQ(frmImport::existing(), &sheet);
    EXPECT_FALSE(sheet.IsClosed());
    // Cancel during the wait counts: the first file that is added ends it.
    sheet.PushButton1.Push();
    EXPECT_EQ(sheet.intCancelled, 1);
  });
  EXPECT_EQ(list().RowCount(), 2);
  EXPECT_EQ(list().Cell(1, 1), "a.wav");  // no title tag: the file's name
  EXPECT_EQ(general::strLastImport, "a.wav");
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], audioImport::refusedMessage("b.txt\n"));
  EXPECT_EQ(QDir(media()).entryList(QDir::Files).size(), 2);

  // The next opening starts afresh: nothing refused before is named again.
  messages.clear();
  queue({"a.wav"});
  runSheet([](frmImport& sheet) { EXPECT_EQ(sheet.intCancelled, 0); });
  EXPECT_EQ(list().RowCount(), 3);
  EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AudioImport, AFailureEmptiesTheQueueClosesTheSheetAndTurnsTheMenusOn) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  queue({"a.wav", "a.wav"});
  general::currentPlaylistFile = fw::FolderItem();  // no open playlist
  runSheet();
  // The failure went on to the handler of uncaught errors; no list of refused files.
  EXPECT_TRUE(messages.isEmpty());
  EXPECT_EQ(list().RowCount(), 1);
}

TEST_F(AudioImport, AFailedCopyEntersNothingAndNamesTheFile) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  ASSERT_EQ(tone(src() + "/b.wav"), "");
  queue({"a.wav", "b.wav"});
  const int before = dic().Count();
  if (!makeImmutable(media())) GTEST_SKIP() << "the file system cannot make Media unchangeable";
  runSheet();
  EXPECT_EQ(list().RowCount(), 1);
  EXPECT_EQ(dic().Count(), before);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], audioImport::refusedMessage("a.wav\nb.wav\n"));
}

TEST_F(AudioImport, AddToPlaylistQueuesTheChosenFilesInOrderAndACancelOpensNoSheet) {
  ASSERT_EQ(tone(src() + "/b.wav"), "");
  ASSERT_EQ(tone(src() + "/a.flac"), "");
  QStringList chosen;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    EXPECT_EQ(r.kind, fw::DialogRequest::Kind::OpenFile);
    EXPECT_TRUE(r.multipleSelection);
    EXPECT_TRUE(r.filter.isEmpty());
    fw::DialogAnswer a;
    a.paths = chosen;
    return a;
  });
  EXPECT_TRUE(frmNewMain::instance()._FileOpen_Action());
  EXPECT_EQ(frmImport::existing(), nullptr);
  EXPECT_TRUE(general::arrayImport.empty());
  EXPECT_TRUE(general::menusEnabled());

  // The menu bar is off from the first turn of the event loop while the files are
  // queued, and when the sheet's window shows: no shortcut acts before the sheet.
  std::vector<bool> barOnWhileQueueing;
  QTimer::singleShot(0, [&] { barOnWhileQueueing.push_back(general::menusEnabled()); });
  BarAtShow sheetShown(QStringLiteral("Importing Tracks"));
  chosen = {src() + "/b.wav", src() + "/a.flac"};
  frmNewMain::instance().addToPlaylist();
  ASSERT_NE(frmImport::existing(), nullptr);
  EXPECT_EQ(barOnWhileQueueing, std::vector<bool>{false});
  EXPECT_EQ(sheetShown.barOn, std::vector<bool>{false});
  frmImport::existing()->tmrImport.Fire();
  EXPECT_EQ(frmImport::existing(), nullptr);
  EXPECT_TRUE(general::menusEnabled());
  ASSERT_EQ(list().RowCount(), 3);
  EXPECT_EQ(list().Cell(1, 1), "b.wav");
  EXPECT_EQ(list().Cell(2, 1), "a.flac");
}

TEST_F(AudioImport, TheCopyReplacesALinkInItsPlaceAndNeverOpensWhatIsNoRegularFile) {
  writeFile(src() + "/a.mp3", "audio bytes");
  writeFile(root() + "/outside.txt", "keep me");
  const QString link = media() + "/new.mp3";
  ASSERT_EQ(::symlink(QFile::encodeName(root() + "/outside.txt").constData(),
                      QFile::encodeName(link).constData()),
            0);
  EXPECT_EQ(packageCopy::copyFile(src() + "/a.mp3", link), 0);
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  EXPECT_EQ(fixtures::readFile(link), "audio bytes");
  EXPECT_EQ(fixtures::readFile(root() + "/outside.txt"), "keep me");

  ASSERT_EQ(::mkfifo(QFile::encodeName(src() + "/pipe.mp3").constData(), 0600), 0);
  ASSERT_EQ(::symlink("a.mp3", QFile::encodeName(src() + "/link.mp3").constData()), 0);
  EXPECT_EQ(packageCopy::copyFile(src() + "/pipe.mp3", media() + "/p.mp3"), 105);
  EXPECT_EQ(packageCopy::copyFile(src() + "/link.mp3", media() + "/l.mp3"), 105);
  EXPECT_EQ(packageCopy::copyFile(src() + "/none.mp3", media() + "/n.mp3"), 101);
  for (const char* name : {"p.mp3", "l.mp3", "n.mp3"})
    EXPECT_FALSE(QFile::exists(media() + "/" + name));
}

// A disk that fills up during an import: the files whose copies find no room are
// named as not added for want of space (not as files that are no audio), no part of
// their copies stays, and the file that fitted is added.
TEST_F(AudioImport, AFullDiskNamesTheFilesNotAddedAndWhy) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) ASSERT_EQ(tone(src() + "/" + name), "");
  const qint64 size = QFileInfo(src() + "/a.wav").size();
  ASSERT_GT(size, 64 * 1024);
  // Media on a disk of its own with room for one of the files.
  const SmallDisk disk(media(), size + size / 2);
  if (!disk.mounted()) GTEST_SKIP() << "a small disk cannot be mounted here: " << disk.why();
  queue({"a.wav", "b.wav", "c.wav"});
  runSheet();
  ASSERT_EQ(list().RowCount(), 2);
  EXPECT_EQ(list().Cell(1, 1), "a.wav");
  ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join("\n---\n"));
  EXPECT_EQ(messages[0], audioImport::noSpaceMessage("b.wav\nc.wav\n"));
  EXPECT_TRUE(messages[0].startsWith("There is no space left on the disk"));
  EXPECT_EQ(QDir(media()).entryList(QDir::Files | QDir::Hidden),
            QStringList{dic().Value(idOfRow(1) + ".path").toString()});
}

// The import names each copy in the package's journal before writing it and
// removes the journal once the saved document lists them. A journal left by a
// killed import is applied at the next open: only the copies it names that no
// track lists go; a name of another form, a copy not named, a listed one stay.
TEST_F(AudioImport, ACopyThatNoSavedTrackListsGoesWhenThePackageOpensAgain) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  queue({"a.wav"});
  runSheet();
  const QString package = libPath() + "/playlist.cvpp";
  EXPECT_FALSE(QFileInfo::exists(package + "/" + importJournal::kFileName));
  ASSERT_EQ(list().RowCount(), 2);
  const QString imported = dic().Value(idOfRow(1) + ".path").toString();

  const QString orphan = "20261214120000123.wav";
  const QString notNamed = "20261214120000124.wav";
  for (const QString& name : {orphan, notNamed, QString("notes.txt"), QString("123.wav")}) {
    writeFile(media() + "/" + name, "bytes");
  }
  ASSERT_EQ(::symlink(QFile::encodeName(root() + "/outside.wav").constData(),
                      QFile::encodeName(media() + "/20261214120000125.wav").constData()),
            0);
  writeFile(root() + "/outside.wav", "not ours");
  writeFile(package + "/" + importJournal::kFileName,
            (imported + "\n" + orphan + "\nnotes.txt\n123.wav\n20261214120000125.wav\n../" +
             orphan + "\n20261214120000126.wav\n2026121412")
                .toUtf8());
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  EXPECT_EQ(list().RowCount(), 2);
  QStringList left = QDir(media()).entryList(QDir::Files | QDir::System | QDir::Hidden);
  left.sort();
  // A link named like a copy was not written by the import: it stays.
  QStringList expected{"123.wav",   imported, notNamed,
                       "notes.txt", "t1.mp3", "20261214120000125.wav"};
  expected.sort();
  EXPECT_EQ(left, expected);
  EXPECT_EQ(fixtures::readFile(root() + "/outside.wav"), "not ours");
  EXPECT_FALSE(QFileInfo::exists(package + "/" + importJournal::kFileName));

  // Media replaced by a link to a folder outside the package: nothing the journal
  // names is removed there, whatever the document lists.
  const QString outside = root() + "/Outside";
  ASSERT_TRUE(QDir().mkpath(outside));
  writeFile(outside + "/" + orphan, "the user's");
  writeFile(outside + "/" + imported, "the user's too");
  ASSERT_TRUE(QDir(media()).removeRecursively());
  ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(),
                      QFile::encodeName(package + "/Media").constData()),
            0);
  writeFile(package + "/" + importJournal::kFileName, (orphan + "\n" + imported + "\n").toUtf8());
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  EXPECT_EQ(fixtures::readFile(outside + "/" + orphan), "the user's");
  EXPECT_EQ(fixtures::readFile(outside + "/" + imported), "the user's too");

  // The import's copy names, and others.
  for (const auto& [name, ours] :
       std::vector<std::pair<QString, bool>>{{"202612141200001.mp3", true},
                                             {"2026121412000012345.Audio", true},
                                             {"20261214120000.mp3", false},
                                             {"20261214120000123456.mp3", false},
                                             {"20261214120000123.", false},
                                             {"2026121412000012a.mp3", false},
                                             {"20261214120000123.mp3/..", false},
                                             {"song.mp3", false}}) {
    EXPECT_EQ(importJournal::isCopyName(name), ours) << qPrintable(name);
  }
}

namespace {

// Overwrites bytes of the file at path from `offset` on.
bool patch(const QString& path, qint64 offset, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite) || !f.seek(offset)) return false;
  return f.write(bytes) == bytes.size();
}

// Where `tag` first stands in the file; -1 when nowhere.
qint64 find(const QString& path, const QByteArray& tag) {
  return fixtures::readFile(path).indexOf(tag);
}

double secondsOf(const QString& time) {
  const QStringList parts = time.split(':');
  if (parts.size() != 3) return -1;
  return parts[0].toDouble() * 3600 + parts[1].toDouble() * 60 + parts[2].toDouble();
}

}  // namespace

// Headers that claim lengths their audio does not have (3 s each): listed
// with the audio's length, and the total with them. A stored length that a
// load finds off by more than a second is corrected.
TEST_F(AudioImport, LengthsThatLieAreTakenFromTheAudio) {
  struct Case {
    const char* name;
    QStringList options;  // ffmpeg's
    std::function<bool(const QString&)> lie;
  };
  const std::vector<Case> cases = {
      {"Lying.flac",
       {},
       [](const QString& path) {
         // STREAMINFO's total samples, 36 bits, after "fLaC" and the block header.
         const QByteArray head = fixtures::readFile(path).mid(21, 1);
         return !head.isEmpty() &&
                patch(path, 21,
                      QByteArray(1, static_cast<char>(head[0] | 0x0F)) + QByteArray(4, '\xFF'));
       }},
      {"Lying.mp3",
       {"-b:a", "128k"},
       [](const QString& path) {
         qint64 at = find(path, "Info");
         if (at < 0) at = find(path, "Xing");
         const QByteArray flags = fixtures::readFile(path).mid(at + 4, 4);
         // The frame count follows the flags when their lowest bit is set.
         return at >= 0 && flags.size() == 4 && (flags[3] & 1) &&
                patch(path, at + 8, QByteArray::fromHex("7FFFFFFF"));
       }},
      {"Lying.m4a",
       {"-c:a", "aac"},
       [](const QString& path) {
         // mvhd: version and flags, two dates, the time scale, the duration.
         const qint64 at = find(path, "mvhd");
         return at >= 0 && fixtures::readFile(path)[at + 4] == 0 &&
                patch(path, at + 20, QByteArray(4, '\xFF'));
       }},
      {"Honest.mp3", {}, [](const QString&) { return true; }},
  };
  QStringList names;
  for (const Case& c : cases) {
    const QString path = src() + "/" + c.name;
    ASSERT_EQ(fixtures::makeTone(path, 3.0, 440, 2, c.options), "");
    ASSERT_TRUE(c.lie(path)) << c.name;
    names << c.name;
  }
  queue(names);
  runSheet();
  EXPECT_TRUE(messages.isEmpty()) << qPrintable(messages.join('\n'));
  ASSERT_EQ(list().RowCount(), 1 + static_cast<int>(cases.size()));
  for (int r = 1; r < list().RowCount(); ++r) {
    SCOPED_TRACE(cases[static_cast<size_t>(r - 1)].name);
    EXPECT_NEAR(secondsOf(list().Cell(r, 2)), 3.0, 1.0) << qPrintable(list().Cell(r, 2));
  }
  // The first track's 3:10.5 and four of about 3 s.
  const QString total = frmNewMain::instance().labTotalTime.Text();
  EXPECT_TRUE(total.startsWith("5 tracks, 00:03:2")) << qPrintable(total);

  // A document that stored the header's length: corrected as the track loads.
  const QString id = idOfRow(1);
  const QString saved = libPath() + "/playlist.cvpp/index.xml";
  QString text = QString::fromUtf8(fixtures::readFile(saved));
  const QString stored = dic().Value(id + ".time").toString();
  ASSERT_TRUE(text.contains("time=\"" + stored + "\""));
  text.replace("time=\"" + stored + "\"", "time=\"432:50:00.000\"");
  writeFile(saved, text.toUtf8());
  list().DeleteAllRows();
  ASSERT_TRUE(general::loadPlaylistNew("playlist.cvpp"));
  EXPECT_EQ(list().Cell(1, 2), "432:50:00.000");
  ASSERT_TRUE(playerModule::loadTrack(id));
  EXPECT_NEAR(secondsOf(list().Cell(1, 2)), 3.0, 1.0) << qPrintable(list().Cell(1, 2));
  EXPECT_NEAR(secondsOf(dic().Value(id + ".time").toString()), 3.0, 1.0);
  EXPECT_TRUE(general::boolDirty);
  EXPECT_TRUE(frmNewMain::instance().labTotalTime.Text().startsWith("5 tracks, 00:03:2"))
      << qPrintable(frmNewMain::instance().labTotalTime.Text());
  // A length within a second of the audio's is left as stored.
  general::boolDirty = false;
  EXPECT_FALSE(general::correctTrackLength(id, secondsOf(list().Cell(1, 2)) + 0.9));
  EXPECT_FALSE(general::boolDirty);
  playerModule::unloadTrack();
}

// A good MP3 whose name's bytes are no UTF-8 is never called "not audio": it
// is refused with a message that says its name cannot be read.
TEST_F(AudioImport, AFileWhoseNameIsNoTextIsRefusedForItsName) {
  ASSERT_EQ(tone(src() + "/good.mp3"), "");
  const QByteArray raw = QFile::encodeName(src()) + "/bad\xff\xfeutf8.mp3";
  const QByteArray bytes = fixtures::readFile(src() + "/good.mp3");
  const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
  ::close(fd);
  // As a drop hands it over: the file's URL, decoded into a path.
  const QUrl url = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
  general::arrayImport.push_back(fw::FolderItem(url.toLocalFile()));
  queue({"good.mp3"});
  runSheet();
  ASSERT_EQ(list().RowCount(), 2);
  EXPECT_EQ(list().Cell(1, 1), "good.mp3");
  ASSERT_EQ(messages.size(), 1) << qPrintable(messages.join('\n'));
  EXPECT_EQ(messages[0],
            audioImport::unreadableNamesMessage(QString("bad") + QChar::ReplacementCharacter +
                                                QChar::ReplacementCharacter + "utf8.mp3\n"));
  EXPECT_TRUE(messages[0].contains("cannot be read"));
  EXPECT_FALSE(messages[0].contains("do not appear to be audio"));
}

// The display lost while files are added: the import never comes back from its turn, and
// the close that follows (without the event loop) is the last thing the program does. It
// saves the tracks added so far, and every copy in Media is listed or named in the journal.
TEST_F(AudioImport, TheCloseAfterALostDisplaySavesTheTracksAddedSoFar) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  queue({"a.wav", "a.wav", "a.wav", "a.wav"});
  int copies = 0;
  QByteArray saved;
  QStringList inMedia;
  QByteArray journal;
  packageCopy::setCopyObserverForTest([&](const QString&) {
    if (++copies != 3) return;
    fw::BusyCommand::stopAllAndWait();
    frmNewMain::instance().Event_CancelClose();
    saved = readFile(libPath() + "/playlist.cvpp/index.xml");
    inMedia = QDir(media()).entryList(QDir::Files);
    journal = readFile(libPath() + "/playlist.cvpp/" + importJournal::kFileName);
  });
  runSheet();
  packageCopy::setCopyObserverForTest({});
  ASSERT_EQ(copies, 3);
  const QString document = QString::fromUtf8(saved);
  EXPECT_EQ(document.count("<track "), 3) << qPrintable(document);
  for (const QString& file : inMedia) {
    EXPECT_TRUE(document.contains("path=\"" + file + "\"") || journal.contains(file.toUtf8()))
        << "in Media, unlisted: " << qPrintable(file);
  }
}

// A drop's import is queued behind a reader that walks the playlist (the close's save):
// with the window still open it begins once the reader has ended; with the window closed
// by then it never begins, so that nothing is copied in after the last save.
TEST_F(AudioImport, ADropQueuedBehindTheClosesSaveBeginsOnlyIfTheWindowStaysOpen) {
  ASSERT_EQ(tone(src() + "/a.wav"), "");
  if (!FileTypes::Any()) FileTypes::Initialize();
  frmNewMain& window = frmNewMain::instance();
  const auto dropDuringASave = [&](bool windowCloses) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(src() + "/a.wav")});
    fw::DropAcceptance accept;
    accept.fileTypes.push_back(FileTypes::Any());
    fw::DragItem drag = fw::DragItem::fromMimeData(data, accept);
    {
      const fw::LateWriters::Hold save;
      window.Event_DropObject(drag, fw::DragAction::Copy);
      QCoreApplication::processEvents();  // the drop's turn comes while the save walks
      EXPECT_EQ(frmImport::existing(), nullptr);
      if (windowCloses) mainWindowView::uninstall(&window);
    }
    for (int turn = 0; turn < 3; ++turn) QCoreApplication::processEvents();
  };

  dropDuringASave(false);
  if (frmImport* sheet = frmImport::existing()) sheet->tmrImport.Fire();
  EXPECT_EQ(frmImport::existing(), nullptr);
  EXPECT_EQ(list().RowCount(), 2);
  const QStringList inMedia = QDir(media()).entryList(QDir::Files);

  dropDuringASave(true);
  mainWindowView::install(&window);
  EXPECT_EQ(frmImport::existing(), nullptr);
  EXPECT_TRUE(general::arrayImport.empty());
  EXPECT_EQ(list().RowCount(), 2);
  EXPECT_EQ(QDir(media()).entryList(QDir::Files), inMedia);
  EXPECT_TRUE(general::menusEnabled());
}
