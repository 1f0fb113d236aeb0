// Import Playlist and Export Playlist of large packages under real X input: each way of
// quitting while the copy is under way (SIGTERM, SIGINT, Ctrl+Q, the close box, the display
// lost) stops it after the file in hand and ends the program, with no working folder left
// (in the library, or beside the export's target) and the working playlist as it was; a
// SIGKILL leaves the import's folder, and the next start removes it.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "library/workingFolders.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// Enough copying that the import is still under way when the quit comes: some
// gigabytes, from one file linked under every track's name.
constexpr int kFiles = 1000;
constexpr qsizetype kFileBytes = qsizetype(2) << 20;

class LongCommandStop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    mPackage = fixtures::writeOnePlaylistLibrary(
        data(), "Rehearsal", {fixtures::trackXml("t1", "Song 1", "00:03:00.000")});
    ASSERT_FALSE(mPackage.isEmpty());
    ASSERT_TRUE(fixtures::writeFile(mPackage + "/Media/t1.wav", "RIFF"));
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
    // The package to import, beside where the program works.
    writeBigPackage(shared() + "/Big.cvpp");
    mBefore = fixtures::readFile(mPackage + "/index.xml");
    program.setWorkingFolder(shared());
  }

  // A package of `files` tracks at `folder`, each with its media file (one file linked under
  // every name), its document of the same form as the library's own.
  void writeBigPackage(const QString& folder, int files = kFiles, qsizetype bytes = kFileBytes) {
    ASSERT_TRUE(QDir().mkpath(folder + "/Media"));
    QStringList tracks;
    for (int i = 1; i <= files; ++i) {
      tracks << fixtures::trackXml(QString("b%1").arg(i), QString("Big %1").arg(i), "00:03:00.000");
    }
    const QString first = folder + "/Media/b1.wav";
    ASSERT_TRUE(fixtures::writeFile(first, QByteArray("RIFF") + QByteArray(bytes, 'x')));
    for (int i = 2; i <= files; ++i) {
      const QByteArray name = QFile::encodeName(folder + QString("/Media/b%1.wav").arg(i));
      ASSERT_EQ(::link(QFile::encodeName(first).constData(), name.constData()), 0);
    }
    writeDocument(folder, tracks);
  }
  // The package's document listing `tracks`, as the library's own is written.
  void writeDocument(const QString& folder, const QStringList& tracks) {
    QByteArray document = fixtures::readFile(mPackage + "/index.xml");
    const qsizetype at = document.indexOf("<track ");
    ASSERT_GT(at, 0);
    const qsizetype end = document.indexOf("</playlist>");
    ASSERT_GT(end, at);
    document = document.left(at) + tracks.join('\n').toUtf8() + "\n</playlist>\n";
    ASSERT_TRUE(fixtures::writeFile(folder + "/index.xml", document));
  }

  QString data() const { return home.path() + "/data"; }
  QString shared() const { return home.path() + "/shared"; }
  QString library() const { return QFileInfo(mPackage).path(); }
  // The library's hidden working folders (a copy coming in).
  QStringList workingFolders() const {
    return QDir(library()).entryList({".*-*"}, QDir::AllEntries | QDir::Hidden);
  }

  bool start(int tracks = 1) {
    if (!program.start() || !w.waitForReady(program, tracks)) return false;
    frame = desktop::windowGeometry(w.id());
    return true;
  }
  QMenuBar* laidOutBar() { return desktop::laidOutMenuBar(frame["WIDTH"]).qtMenuBar(); }
  // The File menu's `item` chosen with the pointer; the window it opens, once painted.
  QString fileCommand(const char* item) {
    QStringList before = program.windows();
    desktop::moveTo(w.at(500, 300));
    const QRect title =
        laidOutBar()->actionGeometry(MenuBar1::instance().FindItem("FileMenu")->action());
    desktop::click(QPoint(frame["X"], frame["Y"]) + title.center());
    const QString popup = program.waitForNewWindow(before);
    if (popup.isEmpty() || !desktop::waitForHandled(popup.toULongLong())) return QString();
    QMenu* menu = MenuBar1::instance().FindItem(item)->Parent()->menu();
    menu->ensurePolished();
    const QRect r = menu->actionGeometry(MenuBar1::instance().FindItem(item)->action());
    const QMap<QString, int> g = desktop::windowGeometry(popup);
    before = program.windows();
    desktop::click(QPoint(g["X"] + r.left() + 30, g["Y"] + r.center().y()));
    const QString opened = program.waitForNewWindow(before + QStringList{popup});
    if (opened.isEmpty() || !desktop::waitForHandled(opened.toULongLong())) return QString();
    return opened;
  }
  // File > Export Playlist with the pointer, "Out" typed into the save dialog; true once
  // the package is being built (its folder beside the target).
  bool beginExport() {
    const QString dialog = fileCommand("FileExportPlaylist");
    if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong())) return false;
    desktop::key("BackSpace");  // the proposed name goes
    if (!desktop::waitForHandled(dialog.toULongLong())) return false;
    desktop::FileNameField field(dialog.toULongLong());
    if (!field.type("Out")) return false;
    desktop::screenshotOf(dialog.toULongLong(), "long-export-named");
    if (!program.returnInFileDialog(dialog, w.id())) return false;
    return desktop::waitUntil([&] { return !exportFolders().isEmpty(); }, 60000);
  }
  // What the export builds or leaves beside its target.
  QStringList exportFolders() const {
    return QDir(shared()).entryList({".Out.cvpp-*", "Out.cvpp"}, QDir::AllEntries | QDir::Hidden);
  }
  // File > Import Playlist with the pointer, Yes to the question, Big.cvpp typed into the
  // folder dialog; true once the copy is under way (its folder in the library).
  bool beginImport() {
    const QString question = fileCommand("fileImportPlaylist");
    if (question.isEmpty()) return false;
    const QMap<QString, int> q = desktop::windowGeometry(question);
    const QStringList before = program.windows();
    desktop::click(QPoint(q["X"], q["Y"]) + desktop::importQuestionYes().center());
    const QString dialog = program.waitForNewWindow(before);
    if (dialog.isEmpty() || !desktop::waitForFocus(dialog.toULongLong()) ||
        !desktop::waitForHandled(dialog.toULongLong())) {
      return false;
    }
    desktop::FileNameField field(dialog.toULongLong());
    if (!field.waitForEntries() || !field.type("Big.cvpp") || !field.waitForSelected()) {
      return false;
    }
    desktop::screenshotOf(dialog.toULongLong(), "long-import-chosen");
    if (!program.returnInFileDialog(dialog, w.id())) return false;
    // Under way once its folder is made and the record names it as made (its identity
    // written): a kill before that leaves a folder the next start cannot prove its own.
    return desktop::waitUntil(
        [&] {
          return !workingFolders().isEmpty() &&
                 fixtures::readFile(data() + "/Cantavo 2/.working-folders").contains("\n= ");
        },
        60000);
  }

  // The ways a command under way meets the end of the program.
  enum class Way { Term, Interrupt, CtrlQ, CloseBox, DisplayLost };
  // Ends the program `way` and waits for its end: status 0, or with the display lost, any
  // exit that is no crash.
  void quit(Way way) {
    int status = -1;
    switch (way) {
      case Way::Term:
        status = program.signalAndWait(SIGTERM, 120000);
        break;
      case Way::Interrupt:
        status = program.signalAndWait(SIGINT, 120000);
        break;
      case Way::CtrlQ:
        desktop::key("ctrl+q");
        status = program.waitForExit(120000);
        break;
      case Way::CloseBox:
        desktop::requestClose(w.xid());
        status = program.waitForExit(120000);
        break;
      case Way::DisplayLost:
        desktop::breakConnectionOf(w.xid());
        status = program.waitForExit(120000);
        EXPECT_GE(status, 0) << "ended by a signal or not at all";
        EXPECT_FALSE(program.output().contains("Sanitizer") ||
                     program.output().contains("runtime error"))
            << qPrintable(program.output().right(4000));
        return;
    }
    EXPECT_EQ(status, 0) << qPrintable(program.output().right(4000));
  }

  QTemporaryDir home;
  desktop::Program program{home.path() + "/data"};
  desktop::ProgramWindow w;
  QMap<QString, int> frame;
  QString mPackage;
  QByteArray mBefore;
};

}  // namespace

// Each way of quitting while the package is copied in: the copy stops, its folder goes,
// and the program ends with the working playlist as it was. The display lost (the X
// server closes the program's connection) ends it at once: the folder goes all the same.
TEST_F(LongCommandStop, AQuitDuringImportPlaylistEndsTheProgramAndLeavesNoWorkingFolder) {
  for (const Way way : {Way::Term, Way::CtrlQ, Way::CloseBox, Way::DisplayLost}) {
    SCOPED_TRACE(static_cast<int>(way));
    ASSERT_TRUE(start()) << qPrintable(program.output());
    ASSERT_TRUE(beginImport()) << qPrintable(program.output());
    // The window answers and repaints while the copy goes on.
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "long-import-under-way");
    quit(way);
    if (way != Way::DisplayLost) {
      EXPECT_TRUE(program.output().contains("Playlist import stopped; its copy removed"))
          << qPrintable(program.output().right(4000));
    }
    EXPECT_EQ(workingFolders(), QStringList{});
    EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
    EXPECT_FALSE(QFileInfo::exists(data() + "/Cantavo 2/.working-folders"));
  }
}

// A kill while the package is copied in leaves the copy's folder; the next start removes
// it, and nothing else.
TEST_F(LongCommandStop, AKillDuringImportPlaylistLeavesAFolderTheNextStartRemoves) {
  ASSERT_TRUE(start()) << qPrintable(program.output());
  ASSERT_TRUE(beginImport()) << qPrintable(program.output());
  program.signalAndWait(SIGKILL, 60000);
  ASSERT_EQ(workingFolders().size(), 1);
  // A folder of the same look that no run of the program made stays.
  ASSERT_TRUE(QDir().mkpath(library() + "/.playlist.cvpp-import-1-0"));

  desktop::Program again(data());
  again.setWorkingFolder(shared());
  ASSERT_TRUE(again.start() && w.waitForReady(again, 1)) << qPrintable(again.output());
  // Removed once the window shows, on a thread of its own.
  EXPECT_TRUE(desktop::waitUntil(
      [&] { return again.output().contains("Removed a working folder left behind: "); }, 60000))
      << qPrintable(again.output());
  EXPECT_EQ(workingFolders(), QStringList{".playlist.cvpp-import-1-0"})
      << qPrintable(again.output());
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  ASSERT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
  EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
}

// SIGTERM, SIGINT, Ctrl+Q, the close box and the display lost while the package is built
// beside its target (the keys and the close box given while the export's sheet is on the
// screen): the export stops, its folder goes, and the program ends with the playlist as it
// was.
TEST_F(LongCommandStop, AQuitDuringExportPlaylistEndsTheProgramAndLeavesNoWorkingFolder) {
  writeBigPackage(mPackage);
  mBefore = fixtures::readFile(mPackage + "/index.xml");
  for (const Way way : {Way::Term, Way::Interrupt, Way::CtrlQ, Way::CloseBox, Way::DisplayLost}) {
    SCOPED_TRACE(static_cast<int>(way));
    ASSERT_TRUE(start(kFiles)) << qPrintable(program.output());
    ASSERT_TRUE(beginExport()) << qPrintable(program.output());
    const qulonglong sheet = program.waitForWindow("^Importing Tracks$", 60000);
    ASSERT_NE(sheet, 0u) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForFocus(sheet));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "long-export-under-way");
    quit(way);
    if (way != Way::DisplayLost) {
      EXPECT_TRUE(program.output().contains("Export stopped; its package removed"))
          << qPrintable(program.output().right(4000));
    }
    EXPECT_EQ(exportFolders(), QStringList{});
    EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
    EXPECT_FALSE(QFileInfo::exists(data() + "/Cantavo 2/.working-folders"));
  }
}

namespace {

// The track ids of a saved document, in its order.
QStringList savedIds(const QByteArray& xml) {
  QStringList ids;
  static const QRegularExpression re("<track id=\"([^\"]+)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
    ids << it.next().captured(1);
  return ids;
}

}  // namespace

// A quit at the moments where one was lost or waited: as an export copies its last file
// (the event loop not run again before the export ends, the key pressed in its sheet), while
// a long track loads (its file hashed beside the decode), and at once after a Delete
// answered on a long list whose sort has just been asked for (the key pressed in the
// question). By Ctrl+Q, the close box and SIGTERM: the program ends, the playlist saved,
// no working folder left, no command left behind.
TEST_F(LongCommandStop, AQuitAtTheEndOfACommandIsHonoured) {
  constexpr int kExported = 60;
  constexpr int kRows = 30000;  // a long list: its sort lands later
  enum class Moment { LastCopy, TrackLoad, AfterDelete };
  const auto name = [](Moment m) {
    return m == Moment::LastCopy    ? "last-copy"
           : m == Moment::TrackLoad ? "track-load"
                                    : "after-delete";
  };
  const QString song = shared() + "/Long.wav";  // half an hour: some 300 MB
  ASSERT_EQ(fixtures::makeTone(song, 1800), "");
  for (const Moment moment : {Moment::LastCopy, Moment::TrackLoad, Moment::AfterDelete}) {
    for (const Way way : {Way::CtrlQ, Way::CloseBox, Way::Term}) {
      SCOPED_TRACE(
          QString("%1, way %2").arg(name(moment)).arg(static_cast<int>(way)).toStdString());
      int tracks = 1;
      QDir(mPackage + "/Media").removeRecursively();
      if (moment == Moment::LastCopy) {
        writeBigPackage(mPackage, kExported, qsizetype(8) << 20);
        tracks = kExported;
      } else if (moment == Moment::TrackLoad) {
        ASSERT_TRUE(QDir().mkpath(mPackage + "/Media"));
        ASSERT_EQ(::link(QFile::encodeName(song).constData(),
                         QFile::encodeName(mPackage + "/Media/t1.wav").constData()),
                  0);
        writeDocument(mPackage, {fixtures::trackXml("t1", "Long", "00:30:00.000")});
      } else {
        QStringList rows;
        for (int i = 0; i < kRows; ++i) {
          rows << fixtures::trackXml(QString("r%1").arg(i),
                                     QString("Song %1").arg(qint64(i) * 7919 % kRows),
                                     "00:03:00.000");
        }
        writeDocument(mPackage, rows);
        tracks = kRows;
      }
      mBefore = fixtures::readFile(mPackage + "/index.xml");
      ASSERT_TRUE(start(tracks)) << qPrintable(program.output().right(4000));
      const qsizetype from = program.output().size();
      const auto logSince = [&] { return program.output().mid(from); };
      QString shot = QString("quit-%1-%2").arg(name(moment)).arg(static_cast<int>(way));
      if (moment == Moment::LastCopy) {
        ASSERT_TRUE(beginExport()) << qPrintable(program.output().right(4000));
        ASSERT_TRUE(desktop::waitUntil(
            [&] { return logSince().count("Copying audio file to new playlist") == kExported; },
            120000))
            << qPrintable(logSince().right(4000));
      } else if (moment == Moment::TrackLoad) {
        desktop::doubleClick(w.trackRow(0));
        ASSERT_TRUE(
            desktop::waitUntil([&] { return logSince().contains("Loading track: "); }, 60000))
            << qPrintable(logSince().right(4000));
      } else {
        desktop::click(w.trackRow(0));
        const QRect first = w.trackRowRect(0);
        desktop::click(w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6));
        const QStringList before = program.windows();
        desktop::key("Delete");
        const QString question = program.waitForNewWindow(before);
        ASSERT_FALSE(question.isEmpty()) << qPrintable(logSince().right(4000));
        ASSERT_TRUE(desktop::waitForFocus(question.toULongLong()));
        ASSERT_TRUE(desktop::waitForHandled(question.toULongLong()));
        desktop::screenshotOf(question.toULongLong(), shot);
        desktop::key("Return");
      }
      if (moment != Moment::AfterDelete) desktop::screenshotOf(w.xid(), shot);
      quit(way);
      const QString out = logSince();
      EXPECT_FALSE(out.contains("did not stop within")) << qPrintable(out.right(4000));
      EXPECT_FALSE(QFileInfo::exists(data() + "/Cantavo 2/.working-folders"));
      if (moment == Moment::LastCopy) {
        // Stopped, or whole in its place: nothing half-made beside it.
        const QStringList left = exportFolders();
        EXPECT_TRUE(left.isEmpty() || left == QStringList{"Out.cvpp"})
            << qPrintable(left.join(' '));
        EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
        QDir(shared() + "/Out.cvpp").removeRecursively();
      } else if (moment == Moment::TrackLoad) {
        EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
      } else {
        // The track deleted, every other saved once. The keys and the close box come after
        // the Return; a signal may overtake it, the question then dismissed as its No.
        const bool deleted = out.contains("Deleted 1 track(s)");
        EXPECT_TRUE(deleted || way == Way::Term) << qPrintable(out.right(8000));
        const QStringList saved = savedIds(fixtures::readFile(mPackage + "/index.xml"));
        const QSet<QString> distinct(saved.begin(), saved.end());
        EXPECT_EQ(saved.size(), kRows - (deleted ? 1 : 0)) << qPrintable(out.right(6000));
        EXPECT_EQ(distinct.size(), saved.size());
      }
    }
  }
}

namespace {

// A working folder as a killed export leaves it beside its target (made, marked and named
// as made in the record of the data folder at `data`), holding `files` files; one there
// already is filled up again. False when it could not be made.
bool leaveLargeLeftover(const QString& data, const QString& folder, int files) {
  if (!QFileInfo::exists(folder)) {
    const pid_t child = ::fork();
    if (child == 0) {
      qputenv("XDG_DATA_HOME", QFile::encodeName(data));
      workingFolders::WorkingFolder made{fw::FolderItem(folder)};
      ::_exit(made.make() && QDir().mkpath(folder + "/Media") ? 0 : 1);  // killed: it stays
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  }
  const int media =
      ::open(QFile::encodeName(folder + "/Media").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (media < 0) return false;
  bool ok = true;
  for (int i = 0; ok && i < files; ++i) {
    const int fd = ::openat(media, QByteArray::number(i).append(".mp3").constData(),
                            O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ok = fd >= 0 && ::close(fd) == 0;
  }
  ::close(media);
  return ok;
}

}  // namespace

// The first start after a kill that left a working folder of 200,000 files: the window
// shows and the folder is removed on a thread meanwhile. SIGTERM, Ctrl+Q and the close box
// while it is under way each end the program within 2 s; what was not removed yet stays
// named in the record, and a later start, let run, removes it all and nothing else.
TEST_F(LongCommandStop, AQuitAtTheFirstStartAfterAKillWithALargeLeftoverEndsTheProgramAtOnce) {
  constexpr int kLeftFiles = 200000;
  const QString left = shared() + "/.Out.cvpp-export-1-0";
  const QString record = data() + "/Cantavo 2/.working-folders";
  const QStringList shared0 = QDir(shared()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  for (const Way way : {Way::Term, Way::CtrlQ, Way::CloseBox}) {
    SCOPED_TRACE(static_cast<int>(way));
    ASSERT_TRUE(leaveLargeLeftover(data(), left, kLeftFiles));
    ASSERT_TRUE(fixtures::readFile(record).contains("\n= "));
    ASSERT_TRUE(start()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return program.output().contains("Removing a working folder left behind: "); },
        60000))
        << qPrintable(program.output().right(4000));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), "start-removing-leftover");
    QElapsedTimer quitting;
    quitting.start();
    quit(way);
    EXPECT_LT(quitting.elapsed(), 2000) << qPrintable(program.output().right(4000));
    if (program.output().contains("stopped, for a later start")) {
      EXPECT_TRUE(QFileInfo(left + "/" + workingFolders::kMarkName).isFile());
      EXPECT_TRUE(fixtures::readFile(record).contains(QFile::encodeName(left)));
    }
  }
  desktop::Program again(data());
  again.setWorkingFolder(shared());
  ASSERT_TRUE(again.start() && w.waitForReady(again, 1)) << qPrintable(again.output());
  EXPECT_TRUE(desktop::waitUntil(
      [&] { return again.output().contains("Removed a working folder left behind: "); }, 600000))
      << qPrintable(again.output().right(4000));
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  ASSERT_EQ(again.waitForExit(), 0) << qPrintable(again.output().right(4000));
  EXPECT_FALSE(QFileInfo::exists(left));
  EXPECT_FALSE(QFileInfo::exists(record));
  EXPECT_EQ(QDir(shared()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), shared0);
  EXPECT_EQ(fixtures::readFile(mPackage + "/index.xml"), mBefore);
}
