// The built program's life cycle as a user meets it, on a real X server:
// closing the main window through the window system, a shutdown signal while
// a message box waits for an answer, and a library whose package cannot be
// read at start-up.
#include "Desktop.h"

#include "app/modPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "platform/framework/FolderItem.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <csignal>

namespace {

// A track element with every attribute the reader asks for.
QString track(const QString& id) {
  QString s = "<track id=\"" + id + "\" path=\"" + id +
              ".mp3\" name=\"Song\" time=\"00:03:10.500\" artist=\"A\" album=\"B\" type=\"MP3\" "
              "volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// A data home whose library holds the working package "Rehearsal" (written
// with two-space indents: the program's own save uses tabs, so a save shows).
struct DataHome {
  QTemporaryDir dir;
  QString data() const { return dir.path() + "/data"; }
  QString library() const { return data() + "/Cantavo 2/Library"; }
  QString working() const { return library() + "/playlist.cvpp/index.xml"; }
  QString prefs() const { return data() + "/Cantavo 2/prefs"; }
  // Preferences: the program's log on; with `duplicateKeys`, the nudge key
  // set to Space (the play key), so the start-up shows the duplicate-keys box.
  void writePrefs(bool duplicateKeys) {
    QDir().mkpath(data() + "/Cantavo 2");
    const fw::FolderItem file(prefs());
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", file, QString()));
    if (duplicateKeys) {
      ASSERT_TRUE(modPrefs::prefsWrite("keyNudgeBackward", "32", file, QString()));
    }
    modPrefs::closePrefsDB();
  }
  void writeWorking() {
    ASSERT_TRUE(desktop::writeFile(
        working(), ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                    "name=\"Rehearsal\" columns=\"18,200\">\n  " +
                    track("t1") + "\n</playlist>\n")
                       .toUtf8()));
    ASSERT_TRUE(desktop::writeFile(library() + "/playlist.cvpp/Media/t1.mp3", "audio"));
    ASSERT_TRUE(desktop::writeFile(library() + "/index", "playlist.cvpp\n"));
  }
};

// The program started with its log on standard error.
bool start(desktop::Program& program) {
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  return program.start();
}

// A point of the track list's title column, `y` below the list's top, in
// the main window `window` (the list lies 825 from its left, 43 from its top).
QPoint inTrackList(qulonglong window, int y) {
  QProcess p;
  p.start("xdotool", {"getwindowgeometry", "--shell", QString::number(window)});
  p.waitForFinished(5000);
  int x0 = 0, y0 = 0;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    if (line.startsWith("X=")) x0 = line.mid(2).toInt();
    if (line.startsWith("Y=")) y0 = line.mid(2).toInt();
  }
  return QPoint(x0 + 900, y0 + 43 + y);
}

// The user changes the open playlist: a click on the track list's "Playlist"
// heading sorts its rows, which is a change to save.
void makeDirty(qulonglong window) {
  desktop::click(inTrackList(window, 10));
  desktop::settle(300);
}

// The width of an X window.
int widthOf(const QString& window) {
  for (const QString& line :
       desktop::xdoOutput({"getwindowgeometry", "--shell", window}).split('\n')) {
    if (line.startsWith("WIDTH=")) return line.mid(6).toInt();
  }
  return 0;
}

// Closes the start-up's message boxes one by one with their close buttons
// until the main window (its design width 1016, widened twice by a point as it
// opens) shows; its X window id, or 0.
// boxes (may be null) gets the number of boxes closed.
qulonglong answerStartUpBoxes(desktop::Program& program, int* boxes = nullptr) {
  for (int box = 0; box < 6; ++box) {
    if (boxes) *boxes = box;
    if (!desktop::waitUntil([&] { return program.windows().size() == 1; }, 30000)) return 0;
    desktop::settle(200);
    const QString window = program.windows().value(0);
    if (widthOf(window) == 1018) return window.toULongLong();
    desktop::requestClose(window.toULongLong());
    desktop::waitUntil([&] { return !program.windows().contains(window); });
  }
  return 0;
}

// The program with the working package "Rehearsal" and the duplicate-keys
// box at start-up.
bool startWithBox(DataHome& home, desktop::Program& program) {
  home.writeWorking();
  home.writePrefs(true);
  return start(program);
}

// After the end: the main window opened once, the playlist was saved once and
// the saved document (tabs: the program's own writing) kept its media.
void expectOneOpenAndOneSave(const desktop::Program& program, const DataHome& home) {
  const QString out = program.output();
  EXPECT_EQ(out.count("Populating existing playlists"), 1) << qPrintable(out);
  EXPECT_EQ(out.count("Saving to playlist file"), 1) << qPrintable(out);
  const QByteArray saved = desktop::readFile(home.working());
  EXPECT_TRUE(saved.contains("\n\t<track id=\"t1\"")) << saved.constData();
  EXPECT_EQ(desktop::readFile(home.library() + "/playlist.cvpp/Media/t1.mp3"), "audio");
}

}  // namespace

TEST(ProgramLifecycle, ClosingTheMainWindowSavesOnceOpensNothingAgainAndExitsWithZero) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program program(home.data());
  ASSERT_TRUE(startWithBox(home, program));
  // The duplicate-keys box comes up at start-up; the user closes it with its
  // close button, then changes the playlist.
  const qulonglong main = answerStartUpBoxes(program);
  ASSERT_NE(main, 0u) << qPrintable(program.output());
  makeDirty(main);
  // The window has the focus, as a user's window has: closing it then
  // deactivates the application on the way out.
  desktop::xdo({"windowfocus", "--sync", QString::number(main)});
  desktop::settle(300);
  ASSERT_TRUE(desktop::requestClose(main));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  expectOneOpenAndOneSave(program, home);
}

TEST(ProgramLifecycle, SigtermWhileAMessageBoxWaitsEndsNormallyAndSavesTheDirtyPlaylist) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program program(home.data());
  home.writeWorking();
  home.writePrefs(false);
  ASSERT_TRUE(start(program));
  const qulonglong main = answerStartUpBoxes(program);
  ASSERT_NE(main, 0u) << qPrintable(program.output());
  makeDirty(main);
  // The track's file is no audio: playing it brings up a message box.
  desktop::doubleClick(inTrackList(main, 23 + 9));
  ASSERT_TRUE(desktop::waitUntil([&] { return program.windows().size() == 2; }, 30000))
      << qPrintable(program.output());
  desktop::settle(300);
  EXPECT_EQ(program.signalAndWait(SIGTERM, 30000), 0) << qPrintable(program.output());
  expectOneOpenAndOneSave(program, home);
}

TEST(ProgramLifecycle, AFifoAsAPackageDocumentDoesNotHoldUpTheStart) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  home.writeWorking();
  QDir().mkpath(home.library() + "/Other.cvpp/Media");
  ASSERT_EQ(::mkfifo(QFile::encodeName(home.library() + "/Other.cvpp/index.xml").constData(), 0600),
            0);
  home.writePrefs(false);
  desktop::Program program(home.data());
  ASSERT_TRUE(start(program));
  ASSERT_NE(answerStartUpBoxes(program), 0u) << qPrintable(program.output());
  EXPECT_TRUE(program.output().contains("Opening playlist: playlist.cvpp"));
  EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
}

TEST(ProgramLifecycle, ALibraryFolderThatCannotBeUsedIsReportedOnceAndTheDefaultLibraryOpens) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  // A folder that is gone with its parent (an unplugged drive), and a path
  // that names a file.
  for (const char* what : {"missing", "file"}) {
    SCOPED_TRACE(what);
    DataHome home;
    home.writePrefs(false);
    const QString chosen =
        home.dir.path() + (QString(what) == "file" ? "/Elsewhere" : "/Drive/Library");
    if (QString(what) == "file") {
      ASSERT_TRUE(desktop::writeFile(chosen, "not a folder"));
    }
    const fw::FolderItem file(home.prefs());
    ASSERT_TRUE(modPrefs::prefsWrite("librarypath", chosen, file, QString()));
    ASSERT_TRUE(modPrefs::prefsWrite(
        "librarybookmark", securityScopedBookmarks::createBookmarkData(fw::FolderItem(chosen)),
        file, QString()));
    modPrefs::closePrefsDB();
    desktop::Program program(home.data());
    ASSERT_TRUE(start(program));
    int boxes = 0;
    const qulonglong main = answerStartUpBoxes(program, &boxes);
    ASSERT_NE(main, 0u) << qPrintable(program.output());
    EXPECT_EQ(boxes, 1) << qPrintable(
        program.output());  // "Unable to access the selected library folder, ..."
    EXPECT_TRUE(QFileInfo::exists(home.library() + "/playlist.cvpp/index.xml"));
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
  }
}
