// The built program's life cycle as a user meets it, on a real X server:
// the start-up opening the library's first playlist with its tracks listed,
// closing the main window through the window system, a shutdown signal while
// a message box waits for an answer or while the start reads a large playlist,
// a library whose package cannot be read at start-up, and the door through which
// a later start reaches the running copy.
#include "Desktop.h"
#include "ProgramWindow.h"
#include "SoundServer.h"
#include "WindowManager.h"

#include "app/modPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"
#include "windows/frmPrefsDesign.h"

#include "Fixtures.h"
#include "OtherUser.h"
#include "platform/system/SingleCopy.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPalette>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <dirent.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <vector>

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
    ASSERT_TRUE(fixtures::writeFile(
        working(), ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                    "name=\"Rehearsal\" columns=\"18,200\">\n  " +
                    track("t1") + "\n</playlist>\n")
                       .toUtf8()));
    ASSERT_TRUE(fixtures::writeFile(library() + "/playlist.cvpp/Media/t1.mp3", "audio"));
    ASSERT_TRUE(fixtures::writeFile(library() + "/index", "playlist.cvpp\n"));
  }
};

// A package `folder` of the library holding `tracks` tracks.
void writePackage(const DataHome& home, const QString& folder, int tracks) {
  QString xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"" +
                folder.section('.', 0, 0) + "\" name=\"" + folder + "\" columns=\"18,200\">\n";
  for (int t = 1; t <= tracks; ++t) xml += "  " + track(QString("t%1").arg(t)) + "\n";
  fixtures::writeFile(home.library() + "/" + folder + "/index.xml",
                      (xml + "</playlist>\n").toUtf8());
  QDir().mkpath(home.library() + "/" + folder + "/Media");
}

// The number of bands of text lines in the track list's title column, in a
// screenshot of the main window; `list` is where the list lies in it. A line
// has text where some of its pixels stand out from its most common colour,
// so row and heading backgrounds of any colour count for nothing.
int textBandsInTrackList(const QImage& shot, const QRect& list) {
  // The title column, whole words: past the playing mark's column, short of
  // the scroll bar.
  const int x0 = list.x() + 20;
  const int x1 = list.x() + list.width() - 40;
  int bands = 0;
  bool inBand = false;
  for (int y = list.top(); y <= list.bottom(); ++y) {
    std::map<QRgb, int> counts;
    for (int x = x0; x < x1; ++x) ++counts[shot.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, n] : counts) {
      if (n > most) {
        background = colour;
        most = n;
      }
    }
    int ink = 0;
    for (int x = x0; x < x1; ++x) {
      const QRgb p = shot.pixel(x, y);
      ink += std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                         std::abs(qBlue(p) - qBlue(background)) >
                     150
                 ? 1
                 : 0;
    }
    const bool text = ink >= 2;
    if (text && !inBand) ++bands;
    inBand = text;
  }
  return bands;
}

// The text bands of the track list in the program's main window, once two
// screenshots in a row agree (a loaded machine may show the window before it
// has painted); the last screenshot is kept as `name`.
int settledTextBands(const desktop::ProgramWindow& w, const QString& name) {
  int last = -1;
  desktop::waitUntil(
      [&] {
        const int bands =
            textBandsInTrackList(desktop::screenshotOf(w.xid(), name), w.inWindow(w.trackList()));
        // The heading and the rows are painted in one pass: more than one band
        // is the whole list.
        const bool settled = bands > 1 && bands == last;
        last = bands;
        return settled;
      },
      60000);
  return last;
}

// The program started with its log on standard error.
bool start(desktop::Program& program) {
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  return program.start();
}

// The user changes the open playlist: a click on the track list's "Playlist"
// heading sorts its rows, which is a change to save once the program has
// taken the rows' order.
bool makeDirty(desktop::Program& program, const desktop::ProgramWindow& w) {
  const qsizetype mark = program.output().size();
  desktop::click(w.trackRow(0, -w.trackRowRect(0).height()));
  return desktop::waitUntil(
      [&] {
        return program.output().mid(mark).contains("Playlist order taken from the track list");
      },
      60000);
}

// Closes the start-up's message boxes one by one with their close buttons
// until the main window shows: the window as wide as the program has
// arranged its panes for is the main window, a narrower one is a box. The
// main window (invalid when it did not show).
// boxes (may be null) gets the number of boxes closed.
desktop::ProgramWindow answerStartUpBoxes(desktop::Program& program, int* boxes = nullptr) {
  desktop::ProgramWindow w;
  for (int box = 0; box < 6; ++box) {
    if (boxes) *boxes = box;
    QString window;
    bool isMain = false;
    if (!desktop::waitUntil(
            [&] {
              const QStringList shown = program.windows();
              if (shown.size() != 1) return false;
              window = shown[0];
              const int width = desktop::windowGeometry(window).value("WIDTH");
              isMain = width == desktop::arrangedSize(program.output()).width();
              // A window as wide as the main window before its panes are logged
              // may be the main window whose log is still on its way.
              return isMain || width < mainWindowLayout::kDesign.window.width;
            },
            60000))
      return w;
    if (isMain) {
      w.waitForReady(program);
      return w;
    }
    desktop::requestClose(window.toULongLong());
    desktop::waitUntil([&] { return !program.windows().contains(window); });
  }
  return w;
}

// The program with the working package "Rehearsal" and the duplicate-keys
// box at start-up.
bool startWithBox(DataHome& home, desktop::Program& program) {
  home.writeWorking();
  home.writePrefs(true);
  return start(program);
}

// The program with the working package "Rehearsal" and no box at start-up, its
// main window in `main` and its playlist changed.
void startWithADirtyPlaylist(DataHome& home, desktop::Program& program,
                             desktop::ProgramWindow& main) {
  home.writeWorking();
  home.writePrefs(false);
  ASSERT_TRUE(start(program));
  main = answerStartUpBoxes(program);
  ASSERT_NE(main.xid(), 0u) << qPrintable(program.output());
  ASSERT_TRUE(makeDirty(program, main)) << qPrintable(program.output());
}

// After the end: the main window opened once, the playlist was saved once and
// the saved document (tabs: the program's own writing) kept its media.
void expectOneOpenAndOneSave(const desktop::Program& program, const DataHome& home) {
  const QString out = program.output();
  EXPECT_EQ(out.count("Populating existing playlists"), 1) << qPrintable(out);
  EXPECT_EQ(out.count("Saving to playlist file"), 1) << qPrintable(out);
  const QByteArray saved = fixtures::readFile(home.working());
  EXPECT_TRUE(saved.contains("\n\t<track id=\"t1\"")) << saved.constData();
  EXPECT_EQ(fixtures::readFile(home.library() + "/playlist.cvpp/Media/t1.mp3"), "audio");
}

}  // namespace

TEST(ProgramLifecycle, StartUpOpensThePlaylistNamedFirstInTheIndexAndListsItsTracks) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  // The same two playlists, named in the index in both orders: the heading and
  // the rest of the window are the same, so the difference in text bands is
  // the difference in rows.
  struct Case {
    QString index;
    QString first;
    QString other;
  };
  std::vector<int> bands;
  for (const Case& c : {Case{"five.cvpp\ntwo.cvpp\n", "five.cvpp", "two.cvpp"},
                        Case{"two.cvpp\nfive.cvpp\n", "two.cvpp", "five.cvpp"}}) {
    SCOPED_TRACE(c.first.toStdString());
    DataHome home;
    home.writePrefs(false);
    writePackage(home, "five.cvpp", 5);
    writePackage(home, "two.cvpp", 2);
    fixtures::writeFile(home.library() + "/index", c.index.toUtf8());
    desktop::Program program(home.data());
    ASSERT_TRUE(start(program));
    const desktop::ProgramWindow main = answerStartUpBoxes(program);
    ASSERT_NE(main.xid(), 0u) << qPrintable(program.output());
    const QString out = program.output();
    EXPECT_TRUE(out.contains("Opening playlist: " + c.first)) << qPrintable(out);
    EXPECT_FALSE(out.contains("Opening playlist: " + c.other)) << qPrintable(out);
    bands.push_back(settledTextBands(main, "program-started-" + c.first.section('.', 0, 0)));
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
  }
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_GE(bands[1], 2);
  EXPECT_EQ(bands[0] - bands[1], 3) << "five rows against two";
}

// A first start on an empty data folder opens a new, empty playlist, and the label below
// the track list says so, as every later start on it does: no tracks, no time.
TEST(ProgramLifecycle, TheEmptyPlaylistOfAFirstStartShowsItsTrackCountAndTotalTime) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  home.writePrefs(false);
  for (const char* run : {"first", "second"}) {
    SCOPED_TRACE(run);
    desktop::Program program(home.data());
    ASSERT_TRUE(start(program));
    const desktop::ProgramWindow main = answerStartUpBoxes(program);
    ASSERT_NE(main.xid(), 0u) << qPrintable(program.output());
    EXPECT_TRUE(program.output().contains("Total time shown: 0 tracks, 00:00:00 total time"))
        << qPrintable(program.output());
    // The label's line, directly below the list: some of its pixels are text.
    const QRect list = main.trackList();
    const QRect label =
        main.inWindow(QRect(list.left(), list.bottom() + 3, list.width(), 18 * main.scale()));
    EXPECT_TRUE(desktop::waitUntil(
        [&] {
          const QImage shot = desktop::screenshotOf(
              main.xid(), QString("program-%1-start-empty-playlist").arg(run));
          const QRgb ground = shot.pixel(label.right() - 2, label.top());
          for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = label.left(); x <= label.right(); ++x)
              if (std::abs(qGray(shot.pixel(x, y)) - qGray(ground)) > 60) return true;
          return false;
        },
        20000))
        << "no text below the track list";
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
  }
}

TEST(ProgramLifecycle, ClosingTheMainWindowSavesOnceOpensNothingAgainAndExitsWithZero) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program program(home.data());
  ASSERT_TRUE(startWithBox(home, program));
  // The duplicate-keys box comes up at start-up; the user closes it with its
  // close button, then changes the playlist.
  const desktop::ProgramWindow main = answerStartUpBoxes(program);
  ASSERT_NE(main.xid(), 0u) << qPrintable(program.output());
  ASSERT_TRUE(makeDirty(program, main)) << qPrintable(program.output());
  // The window has the focus, as a user's window has: closing it then
  // deactivates the application on the way out.
  desktop::focus(main.xid());
  ASSERT_TRUE(desktop::requestClose(main.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  expectOneOpenAndOneSave(program, home);
}

TEST(ProgramLifecycle, SigtermWhileAMessageBoxWaitsEndsNormallyAndSavesTheDirtyPlaylist) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program program(home.data());
  desktop::ProgramWindow main;
  ASSERT_NO_FATAL_FAILURE(startWithADirtyPlaylist(home, program, main));
  // The track's file is no audio: playing it brings up a message box, which
  // shows once its modal loop runs.
  desktop::doubleClick(main.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return program.windows().size() == 2; }, 60000))
      << qPrintable(program.output());
  EXPECT_EQ(program.signalAndWait(SIGTERM, 30000), 0) << qPrintable(program.output());
  expectOneOpenAndOneSave(program, home);
}

// The program's own modal windows are dismissed by a shutdown signal as their close boxes
// would dismiss them: Preferences closes the only way it has, by OK, which writes the
// preferences; then the main window closes and saves the playlist.
TEST(ProgramLifecycle, SigtermWithPreferencesOpenClosesThemAndSavesTheDirtyPlaylist) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program program(home.data());
  desktop::ProgramWindow main;
  ASSERT_NO_FATAL_FAILURE(startWithADirtyPlaylist(home, program, main));
  // Preferences, from the File menu.
  desktop::focus(main.xid());
  ASSERT_TRUE(desktop::waitForFocus(main.xid()));
  const QStringList before = program.windows();
  desktop::key("alt+f");
  const QString popup = program.waitForNewWindow(before);
  ASSERT_FALSE(popup.isEmpty());
  ASSERT_TRUE(desktop::waitForHandled(popup.toULongLong()));
  MenuBar1& bar = desktop::laidOutMenuBar(main.content().width() / main.scale());
  QMenu* menu = bar.FindItem("FileMenu")->menu();
  menu->ensurePolished();
  const QRect item = menu->actionGeometry(bar.FindItem("FilePreferences")->action());
  desktop::click(desktop::clientRect(popup.toULongLong()).topLeft() +
                 QPoint(item.left() + 30, item.center().y()));
  const QString prefs = program.waitForNewWindow(before + QStringList{popup});
  ASSERT_FALSE(prefs.isEmpty()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(prefs.toULongLong()));
  // The jump keys' seconds typed as 9 (the field lies where its design puts it, on the
  // first tab).
  const fw::design::Rect& jump = frmPrefsDesign::kDesign.txtJump.place.bounds;
  const qsizetype mark = program.output().size();
  desktop::click(desktop::clientRect(prefs.toULongLong()).topLeft() +
                 QPoint(jump.left + jump.width / 2, jump.top + jump.height / 2));
  desktop::key("ctrl+a");
  desktop::type("9");
  ASSERT_TRUE(desktop::waitForHandled(prefs.toULongLong()));
  desktop::screenshotOf(prefs.toULongLong(), "sigterm-preferences-open");
  EXPECT_EQ(program.signalAndWait(SIGTERM, 30000), 0) << qPrintable(program.output());
  expectOneOpenAndOneSave(program, home);
  // Closed as by its close box, before the main window: OK took the 9.
  EXPECT_EQ(modPrefs::prefsRead("Jump", fw::FolderItem(home.prefs()), "missing", {}), "9");
  const QString out = program.output().mid(mark);
  EXPECT_GE(out.indexOf("Preferences saved"), 0) << qPrintable(out);
  EXPECT_LT(out.indexOf("Preferences saved"), out.indexOf("Saving to playlist file"))
      << qPrintable(out);
  modPrefs::closePrefsDB();
}

namespace {

// An X server of the test's own, which the test can end: the display a program runs on.
class OwnDisplay {
 public:
  ~OwnDisplay() { end(); }
  bool start() {
    mServer.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (!mServer.waitForStarted(30000)) return false;
    desktop::waitUntil([&] {
      mNumber += QString::fromLatin1(mServer.readAllStandardOutput());
      return mNumber.contains('\n') || mServer.state() == QProcess::NotRunning;
    });
    return mNumber.contains('\n');
  }
  QString name() const { return ":" + mNumber.trimmed(); }
  void end() {
    if (mServer.state() == QProcess::NotRunning) return;
    mServer.kill();
    mServer.waitForFinished(30000);
  }
  // xdotool on this display; what it printed.
  QString xdo(const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name());
    p.setProcessEnvironment(env);
    p.start("xdotool", args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
  }
  // The whole screen, saved as a screenshot.
  void screenshot(const QString& name) const {
    QProcess::execute(
        "ffmpeg", {"-loglevel", "error", "-y", "-f", "x11grab", "-video_size", "1280x800", "-i",
                   this->name(), "-frames:v", "1", desktop::screensFolder() + "/" + name + ".png"});
  }

 private:
  QProcess mServer;
  QString mNumber;
};

}  // namespace

namespace {

// The working package holding `tracks` tracks, the first of them a tone (a WAV file of
// five minutes), the others without media.
void writeTonePlaylist(const DataHome& home, int tracks) {
  QString xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
      "name=\"Rehearsal\" columns=\"18,200\">\n";
  xml.reserve(tracks * 700);
  for (int t = 1; t <= tracks; ++t) {
    QString element = track(QString("t%1").arg(t));
    if (t == 1) element.replace("t1.mp3", "t1.wav").replace("type=\"MP3\"", "type=\"WAV\"");
    xml += "  " + element + "\n";
  }
  ASSERT_TRUE(fixtures::writeFile(home.working(), (xml + "</playlist>\n").toUtf8()));
  ASSERT_TRUE(QDir().mkpath(home.library() + "/playlist.cvpp/Media"));
  ASSERT_EQ(fixtures::makeTone(home.library() + "/playlist.cvpp/Media/t1.wav", 300), "");
  ASSERT_TRUE(fixtures::writeFile(home.library() + "/index", "playlist.cvpp\n"));
}

// The started program on `display`, its playlist of `tracks` tracks listed: the user plays
// the first track by a double-click on its row, and raises its tempo by `steps` presses of
// its key. The track's entry changes, not yet saved. `changed`: the log's length before
// the first press.
void playAndRaiseTheTempo(const OwnDisplay& display, desktop::Program& program, int tracks,
                          int steps, qsizetype& changed) {
  ASSERT_TRUE(
      desktop::waitUntil([&] { return desktop::filledTracks(program.output()) == tracks; }, 600000))
      << qPrintable(program.output());
  QString window;
  ASSERT_TRUE(desktop::waitUntil([&] {
    window = display
                 .xdo({"search", "--onlyvisible", "--pid",
                       QString::number(program.process().processId())})
                 .section('\n', 0, 0)
                 .trimmed();
    return !window.isEmpty();
  }));
  // Once the window has the size its panes are arranged for (its menu bar lies above the
  // content the program arranged).
  const auto geometry = [&](const QString& key) {
    return display.xdo({"getwindowgeometry", "--shell", window})
        .section(key + "=", 1)
        .section('\n', 0, 0)
        .toInt();
  };
  ASSERT_TRUE(desktop::waitUntil([&] {
    return geometry("WIDTH") == desktop::arrangedSize(program.output()).width();
  })) << qPrintable(program.output());
  const QSize content = desktop::arrangedSize(program.output());
  const int bar = geometry("HEIGHT") - content.height();
  const QRect row = desktop::trackRowAt(content, 0);
  display.xdo({"windowfocus", "--sync", window});
  const qsizetype loaded = program.output().size();
  display.xdo({"mousemove", "--window", window, QString::number(row.center().x()),
               QString::number(row.center().y() + bar), "click", "--repeat", "2", "--delay", "80",
               "1"});
  ASSERT_TRUE(
      desktop::waitUntil([&] { return desktop::settingsFilled(program.output(), loaded); }, 120000))
      << qPrintable(program.output().mid(loaded));
  changed = program.output().size();
  for (int step = 1; step <= steps; ++step) {
    display.xdo({"key", "bracketright"});
    const QString logged = QString("tempoChanged %1").arg(100 + step);
    ASSERT_TRUE(desktop::waitUntil([&] { return program.output().mid(changed).contains(logged); }))
        << qPrintable(program.output().mid(changed));
  }
}

// The tempo the saved working document gives track t1.
std::string savedTempoOfFirstTrack(const DataHome& home) {
  const QByteArray saved = fixtures::readFile(home.working());
  const qsizetype at = saved.indexOf("<track id=\"t1\" ");
  if (at < 0) return std::string();
  const qsizetype end = saved.indexOf('>', at);
  const QString element = QString::fromUtf8(saved.mid(at, end - at));
  return element.section("tempo=\"", 1).section('"', 0, 0).toStdString();
}

// What the working package holds, hidden names too.
std::string packageEntries(const DataHome& home) {
  return QDir(home.library() + "/playlist.cvpp")
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
      .join(' ')
      .toStdString();
}

}  // namespace

// The X server goes away while a track sounds through the real output (a private sound
// server, its sink's monitor recorded) and the playlist has a change not yet saved: the
// program ends without a crash, its output thread still running, and the change is in the
// saved document.
TEST(ProgramLifecycle, TheDisplayGoingAwaySavesTheChangedPlaylistAndEndsWithoutACrash) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!desktop::SoundServer::available()) GTEST_SKIP() << "needs PulseAudio (install-deps.sh)";
  desktop::SoundServer server;
  ASSERT_TRUE(server.start()) << qPrintable(server.log());
  ASSERT_TRUE(server.record());
  OwnDisplay display;
  ASSERT_TRUE(display.start()) << "no X server of the test's own";
  DataHome home;
  home.writePrefs(false);
  writeTonePlaylist(home, 1);
  desktop::Program program(home.data(), QString(),
                           QStringList{"DISPLAY=" + display.name()} + server.environment());
  qputenv("CANTAVO_LOG", "stderr");
  qunsetenv("CANTAVO_AUDIO");
  ASSERT_TRUE(program.start());
  qsizetype changed = 0;
  playAndRaiseTheTempo(display, program, 1, 1, changed);
  if (HasFatalFailure()) return;
  // Sounding now: the last tenth of a second of the recording carries the tone (a peak of
  // 1/8 at full volume, 1/16 at the track's 50 %).
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const std::vector<float>& r = server.recording();
        const size_t tenth = 2 * desktop::SoundServer::kRate / 10;
        return r.size() > tenth &&
               std::any_of(r.end() - static_cast<std::ptrdiff_t>(tenth), r.end(),
                           [](float s) { return std::abs(s) > 0.03f; });
      },
      120000))
      << qPrintable(program.output().mid(changed));
  display.screenshot("display-gone-before");
  EXPECT_EQ(savedTempoOfFirstTrack(home), "100%");

  display.end();
  const int status = program.waitForExit();
  const QString out = program.output().mid(changed);
  EXPECT_GE(status, 0) << "ended by a signal or not at all: " << qPrintable(out);
  EXPECT_FALSE(out.contains("Sanitizer") || out.contains("runtime error")) << qPrintable(out);
  EXPECT_EQ(savedTempoOfFirstTrack(home), "101%") << qPrintable(out);
}

// The display goes away while the playlist is long enough that its save takes many frames
// (a progress sheet would show and give the event loop turns): the save runs to its end
// without the loop, nothing half-written stays in the package, and the program ends itself.
TEST(ProgramLifecycle, TheDisplayGoingAwayDuringALongSaveKeepsTheChange) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  constexpr int kTracks = 150000;
  OwnDisplay display;
  ASSERT_TRUE(display.start()) << "no X server of the test's own";
  DataHome home;
  home.writePrefs(false);
  writeTonePlaylist(home, kTracks);
  desktop::Program program(home.data(), QString(), QStringList{"DISPLAY=" + display.name()});
  ASSERT_TRUE(start(program));
  qsizetype changed = 0;
  playAndRaiseTheTempo(display, program, kTracks, 3, changed);
  if (HasFatalFailure()) return;
  display.screenshot("display-gone-long-save-before");
  const std::string before = packageEntries(home);
  EXPECT_EQ(savedTempoOfFirstTrack(home), "100%");

  display.end();
  const int status = program.waitForExit(900000);
  const QString out = program.output().mid(changed);
  EXPECT_GE(status, 0) << "ended by a signal or not at all: " << qPrintable(out.right(4000));
  EXPECT_FALSE(out.contains("Sanitizer") || out.contains("runtime error"))
      << qPrintable(out.right(4000));
  EXPECT_EQ(savedTempoOfFirstTrack(home), "103%") << qPrintable(out.right(4000));
  EXPECT_EQ(packageEntries(home), before);
}

// A hang-up (a closed terminal, a logout) ends the program as SIGTERM does: the changed
// tempo saved, a normal exit.
TEST(ProgramLifecycle, AHangUpSavesTheChangedTempoAndEndsNormally) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  OwnDisplay display;
  ASSERT_TRUE(display.start()) << "no X server of the test's own";
  DataHome home;
  home.writePrefs(false);
  writeTonePlaylist(home, 1);
  // The program learns the hang-up's meaning from the test's own: a run under nohup would
  // hand it down ignored.
  ::signal(SIGHUP, SIG_DFL);
  desktop::Program program(home.data(), QString(), QStringList{"DISPLAY=" + display.name()});
  ASSERT_TRUE(start(program));
  qsizetype changed = 0;
  playAndRaiseTheTempo(display, program, 1, 1, changed);
  if (HasFatalFailure()) return;
  display.screenshot("hang-up-before");
  EXPECT_EQ(program.signalAndWait(SIGHUP), 0) << qPrintable(program.output().mid(changed));
  EXPECT_EQ(savedTempoOfFirstTrack(home), "101%") << qPrintable(program.output().mid(changed));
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
  ASSERT_NE(answerStartUpBoxes(program).xid(), 0u) << qPrintable(program.output());
  EXPECT_TRUE(program.output().contains("Opening playlist: playlist.cvpp"));
  EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
}

// A shutdown signal while the start reads a large working playlist (no event loop runs
// beside that reading) ends the reading before its next window: the program ends within
// two seconds of the signal, with nothing opened, kept aside or written, its package as
// it was.
TEST(ProgramLifecycle, ASigtermWhileTheStartReadsALargePlaylistEndsItPromptly) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  home.writePrefs(false);
  writePackage(home, "playlist.cvpp", 200000);
  ASSERT_TRUE(fixtures::writeFile(home.library() + "/index", "playlist.cvpp\n"));
  const QByteArray before = fixtures::readFile(home.working());
  desktop::Program program(home.data());
  ASSERT_TRUE(start(program));
  // The listing's read of the working package has begun (the read ahead before it).
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Check for playlist index:"); }, 60000))
      << qPrintable(program.output());
  EXPECT_EQ(program.signalAndWait(SIGTERM, 2000), 0) << qPrintable(program.output());
  const QString out = program.output();
  EXPECT_TRUE(out.contains("Playlists not read: the program is quitting")) << qPrintable(out);
  EXPECT_FALSE(out.contains("Opening playlist:")) << qPrintable(out);
  EXPECT_EQ(QDir(home.library()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{"playlist.cvpp"});
  EXPECT_TRUE(fixtures::readFile(home.working()) == before);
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
      ASSERT_TRUE(fixtures::writeFile(chosen, "not a folder"));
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
    const desktop::ProgramWindow main = answerStartUpBoxes(program, &boxes);
    ASSERT_NE(main.xid(), 0u) << qPrintable(program.output());
    EXPECT_EQ(boxes, 1) << qPrintable(
        program.output());  // "Unable to access the selected library folder, ..."
    EXPECT_TRUE(QFileInfo::exists(home.library() + "/playlist.cvpp/index.xml"));
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0) << qPrintable(program.output());
  }
}

// One running copy per data folder and per library. A second start on the
// running copy's library (from the same data folder, or from another whose
// preferences name that library) brings the running copy's window to the front
// over whatever covered it and ends with 0; it reads and writes nothing, so
// the change made in the first is what its close saves.
TEST(ProgramLifecycle, ASecondStartOnTheLibraryBringsTheRunningWindowToTheFrontAndEndsWithZero) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  for (const bool sameDataFolder : {true, false}) {
    SCOPED_TRACE(sameDataFolder ? "the same data folder" : "another data folder, the same library");
    DataHome home;
    home.writeWorking();
    home.writePrefs(false);
    desktop::Program first(home.data());
    ASSERT_TRUE(start(first));
    const desktop::ProgramWindow main = answerStartUpBoxes(first);
    ASSERT_NE(main.xid(), 0u) << qPrintable(first.output());
    ASSERT_TRUE(makeDirty(first, main)) << qPrintable(first.output());

    // Another window over the main window, with the keyboard focus.
    QWidget cover;
    cover.setWindowFlag(Qt::FramelessWindowHint);
    cover.setAutoFillBackground(true);
    QPalette magenta = cover.palette();
    magenta.setColor(QPalette::Window, QColor(255, 0, 255));
    cover.setPalette(magenta);
    cover.setGeometry(main.content());
    ASSERT_TRUE(desktop::showActive(&cover));
    ASSERT_TRUE(desktop::waitForPaint(&cover));
    const auto coveredShare = [&](const QString& name) {
      const QImage shot = desktop::screenshotOf(main.xid(), name);
      const QRect content = main.inWindow(QRect(QPoint(0, 0), main.content().size()));
      int covered = 0;
      for (int y = content.top(); y <= content.bottom(); y += 4)
        for (int x = content.left(); x <= content.right(); x += 4)
          covered += shot.pixel(x, y) == qRgb(255, 0, 255) ? 1 : 0;
      return covered * 16.0 / (content.width() * content.height());
    };
    ASSERT_GT(coveredShare("single-copy-covered"), 0.9);

    DataHome other;
    if (!sameDataFolder) {
      other.writePrefs(false);
      const fw::FolderItem file(other.prefs());
      ASSERT_TRUE(modPrefs::prefsWrite("librarypath", home.library(), file, QString()));
      ASSERT_TRUE(modPrefs::prefsWrite(
          "librarybookmark",
          securityScopedBookmarks::createBookmarkData(fw::FolderItem(home.library())), file,
          QString()));
      modPrefs::closePrefsDB();
    }
    const QByteArray before = fixtures::readFile(home.working());
    desktop::Program second(sameDataFolder ? home.data() : other.data());
    ASSERT_TRUE(start(second));
    EXPECT_EQ(second.waitForExit(60000), 0) << qPrintable(second.output());
    EXPECT_TRUE(second.output().contains("brought it to the front")) << qPrintable(second.output());
    EXPECT_FALSE(second.output().contains("Populating existing playlists"))
        << qPrintable(second.output());
    EXPECT_EQ(fixtures::readFile(home.working()), before);

    // The running copy was asked, and its window is in front with the focus.
    EXPECT_TRUE(desktop::waitUntil(
        [&] { return first.output().contains("A later start asked for the main window"); }, 60000))
        << qPrintable(first.output());
    EXPECT_TRUE(desktop::waitForFocus(main.xid(), 20000));
    ASSERT_TRUE(desktop::waitForHandled(main.xid()));
    EXPECT_LT(
        coveredShare(sameDataFolder ? "single-copy-to-front" : "single-copy-to-front-library"),
        0.01);

    // Its change is what its close saves.
    EXPECT_EQ(first.signalAndWait(SIGTERM), 0) << qPrintable(first.output());
    expectOneOpenAndOneSave(first, home);
  }
}

// A second start while the first is still opening, its main window's open waiting on a
// start-up message (the duplicate-keys box): the message comes to the front over what
// covered it, and no main window shows before its panes are laid out; once the message is
// answered the main window shows, laid out.
TEST(ProgramLifecycle, ASecondStartDuringAStartUpMessageBringsTheMessageForward) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  desktop::Program first(home.data());
  ASSERT_TRUE(startWithBox(home, first));
  QString box;
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList shown = first.windows();
        if (shown.size() != 1) return false;
        box = shown[0];
        return desktop::windowGeometry(box).value("WIDTH") < mainWindowLayout::kDesign.window.width;
      },
      60000))
      << qPrintable(first.output());
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));

  // Another window over the box, with the keyboard focus.
  QWidget cover;
  cover.setWindowFlag(Qt::FramelessWindowHint);
  cover.setGeometry(desktop::screenRect(box).adjusted(-20, -20, 20, 20));
  ASSERT_TRUE(desktop::showActive(&cover));

  desktop::Program second(home.data());
  ASSERT_TRUE(start(second));
  EXPECT_EQ(second.waitForExit(60000), 0) << qPrintable(second.output());
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return first.output().contains("A later start asked for the main window"); }, 60000))
      << qPrintable(first.output());
  EXPECT_TRUE(desktop::waitForFocus(box.toULongLong(), 20000));
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  EXPECT_EQ(first.windows(), QStringList{box});
  desktop::screenshotOf(box.toULongLong(), "second-start-during-start-up-message");

  const desktop::ProgramWindow main = answerStartUpBoxes(first);
  ASSERT_NE(main.xid(), 0u) << qPrintable(first.output());
  EXPECT_GT(settledTextBands(main, "second-start-main-window-after-message"), 1);
  EXPECT_EQ(first.signalAndWait(SIGTERM), 0) << qPrintable(first.output());
}

// The lock of a copy that was killed goes with it: the next start opens the
// library as usual.
TEST(ProgramLifecycle, AStartAfterTheRunningCopyWasKilledOpensTheLibrary) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  home.writeWorking();
  home.writePrefs(false);
  desktop::Program killed(home.data());
  ASSERT_TRUE(start(killed));
  ASSERT_NE(answerStartUpBoxes(killed).xid(), 0u) << qPrintable(killed.output());
  killed.signalAndWait(SIGKILL);
  desktop::Program next(home.data());
  ASSERT_TRUE(start(next));
  const desktop::ProgramWindow main = answerStartUpBoxes(next);
  ASSERT_NE(main.xid(), 0u) << qPrintable(next.output());
  EXPECT_TRUE(next.output().contains("Populating existing playlists"));
  EXPECT_FALSE(next.output().contains("brought it to the front"));
  desktop::screenshotOf(main.xid(), "single-copy-after-kill");
  EXPECT_EQ(next.signalAndWait(SIGTERM), 0) << qPrintable(next.output());
}

// A holder that does not answer (here a process that only locks the data
// folder): the start says that the library is in use, and ends with 1 once
// the user has closed the box, having read and written nothing.
TEST(ProgramLifecycle, AHolderThatDoesNotAnswerIsNamedAndTheStartEnds) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  DataHome home;
  home.writeWorking();
  home.writePrefs(false);
  QProcess holder;
  holder.start("flock", {home.data() + "/Cantavo 2", "sh", "-c", "echo locked; exec sleep 600"});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  desktop::Program program(home.data());
  ASSERT_TRUE(start(program));
  QString box;
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList shown = program.windows();
        if (shown.size() == 1) box = shown[0];
        return !box.isEmpty();
      },
      60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  desktop::screenshotOf(box.toULongLong(), "single-copy-in-use");
  desktop::requestClose(box.toULongLong());
  EXPECT_EQ(program.waitForExit(60000), 1) << qPrintable(program.output());
  EXPECT_TRUE(program.output().contains("This library is in use by another copy of Cantavo 2."))
      << qPrintable(program.output());
  EXPECT_FALSE(program.output().contains("Populating existing playlists"));
  holder.kill();
  holder.waitForFinished(5000);
}

namespace {

// The descriptors the process pid has open.
int descriptorsOf(qint64 pid) {
  int n = 0;
  if (DIR* d = ::opendir(QByteArray("/proc/" + QByteArray::number(pid) + "/fd").constData())) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(d);
  }
  return n;
}

// Whether a byte has come to be read from fd, within timeoutMs, while the
// event loop turns; it is read.
bool awaitByte(int fd, char want) {
  return desktop::waitUntil(
      [&] {
        char byte = 0;
        pollfd p = {fd, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && ::read(fd, &byte, 1) == 1) {
          if (byte == want) return true;
        }
        return false;
      },
      120000);
}

// Connections of our own user to the door at `door`, `count` of them, held
// open by a child process that says nothing through them.
class Flood {
 public:
  Flood(const QByteArray& door, int count) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    const sockaddr_un address = otherUser::addressOf(door);
    mPid = ::fork();
    if (mPid == 0) {
      rlimit limit = {};
      ::getrlimit(RLIMIT_NOFILE, &limit);
      limit.rlim_cur = limit.rlim_max = std::max<rlim_t>(limit.rlim_max, count + 64);
      ::setrlimit(RLIMIT_NOFILE, &limit);
      std::vector<int> held;
      while (static_cast<int>(held.size()) < count) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) ::_exit(1);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
          held.push_back(fd);
        } else {
          ::close(fd);  // the queue is full: again
          ::usleep(200);
        }
      }
      [[maybe_unused]] const ssize_t w = ::write(fds[1], "F", 1);
      ::pause();
      ::_exit(0);
    }
    ::close(fds[1]);
    mReport = fds[0];
  }
  ~Flood() {
    end();
    if (mReport >= 0) ::close(mReport);
  }
  // Waits until every connection is made.
  bool waitUntilHeld() { return mReport >= 0 && awaitByte(mReport, 'F'); }
  void end() {
    if (mPid > 0) {
      ::kill(mPid, SIGKILL);
      ::waitpid(mPid, nullptr, 0);
      mPid = -1;
    }
  }

 private:
  pid_t mPid = -1;
  int mReport = -1;
};

}  // namespace

// Thousands of connections of our own user held open to the running copy's
// door, the program limited to 1,024 descriptors: it keeps only a handful
// for them, its window is resized and painted during the flood, a later start
// after it still brings the window to the front, and a close during a flood
// saves the change.
TEST(ProgramLifecycle, AFloodAtTheDoorNeitherJamsTheWindowNorItsSave) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  for (const int count : {1100, 5000}) {
    SCOPED_TRACE(count);
    DataHome home;
    home.writeWorking();
    home.writePrefs(false);
    desktop::Program first(home.data());
    first.process().setChildProcessModifier([] {
      const rlimit limit = {1024, 1024};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(start(first));
    desktop::ProgramWindow main = answerStartUpBoxes(first);
    ASSERT_NE(main.xid(), 0u) << qPrintable(first.output());
    const QByteArray door = QFile::encodeName(home.data() + "/Cantavo 2/") + sys::singleCopy::kDoor;
    const qint64 pid = first.process().processId();
    const int usual = descriptorsOf(pid);
    {
      Flood flood(door, count);
      ASSERT_TRUE(flood.waitUntilHeld());
      const int during = descriptorsOf(pid);
      std::printf("%d connections: the program has %d descriptors open, %d before\n", count, during,
                  usual);
      EXPECT_LE(during - usual, 5);
      // The window made larger: the panes are arranged for the new size and painted.
      const QSize before = main.content().size();
      const QMap<QString, int> g = desktop::windowGeometry(main.id());
      desktop::xdo({"windowsize", main.id(), QString::number(g.value("WIDTH") + 160),
                    QString::number(g.value("HEIGHT") + 100)});
      ASSERT_TRUE(desktop::waitUntil([&] {
        return desktop::arrangedSize(first.output()) == before + QSize(160, 100);
      })) << qPrintable(first.output());
      ASSERT_TRUE(main.update(first));
      EXPECT_GT(settledTextBands(main, QString("door-flood-%1-resized").arg(count)), 1);
    }
    // After the flood, a later start still reaches the running copy.
    desktop::Program second(home.data());
    ASSERT_TRUE(start(second));
    EXPECT_EQ(second.waitForExit(60000), 0) << qPrintable(second.output());
    EXPECT_TRUE(second.output().contains("brought it to the front")) << qPrintable(second.output());
    EXPECT_TRUE(desktop::waitUntil([&] {
      return first.output().contains("A later start asked for the main window");
    })) << qPrintable(first.output());

    // A change, then a close during another flood: it is saved.
    ASSERT_TRUE(makeDirty(first, main)) << qPrintable(first.output());
    Flood flood(door, count);
    ASSERT_TRUE(flood.waitUntilHeld());
    EXPECT_EQ(first.signalAndWait(SIGTERM), 0) << qPrintable(first.output());
    expectOneOpenAndOneSave(first, home);
    EXPECT_FALSE(first.output().contains("Too many open files")) << qPrintable(first.output());
    // The door goes with the program.
    EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(door)));
  }
}

// Another user who can write in the data folder takes the door's place
// before the program starts, and again while it runs: the program holds its
// folder and makes its own door, a later start reaches it, and once the
// stranger has the place again a later start believes no answer of theirs:
// it says the library is in use and ends with 1, not as if it had been
// answered.
TEST(ProgramLifecycle, ADoorTakenByAnotherUserNeitherStopsTheStartNorFoolsALaterOne) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  if (!otherUser::available()) GTEST_SKIP() << "needs root to act as another user";
  DataHome home;
  home.writeWorking();
  home.writePrefs(false);
  const QString folder = home.data() + "/Cantavo 2";
  ASSERT_EQ(::chmod(QFile::encodeName(home.dir.path()).constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  const QByteArray door = QFile::encodeName(folder + "/") + sys::singleCopy::kDoor;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t stranger = otherUser::answerAt(door, fds[1]);
  otherUser::Reaper reaper{stranger};
  ASSERT_TRUE(awaitByte(fds[0], 'L'));

  desktop::Program first(home.data());
  ASSERT_TRUE(start(first));
  const desktop::ProgramWindow main = answerStartUpBoxes(first);
  ASSERT_NE(main.xid(), 0u) << qPrintable(first.output());
  EXPECT_EQ(sys::singleCopy::holdFolder(folder, false), sys::singleCopy::Hold::Busy);
  EXPECT_FALSE(first.output().contains("Could not open the door")) << qPrintable(first.output());

  desktop::Program second(home.data());
  ASSERT_TRUE(start(second));
  EXPECT_EQ(second.waitForExit(60000), 0) << qPrintable(second.output());
  EXPECT_TRUE(desktop::waitUntil([&] {
    return first.output().contains("A later start asked for the main window");
  })) << qPrintable(first.output());

  // The stranger takes the place again.
  ::kill(stranger, SIGKILL);
  ::waitpid(stranger, nullptr, 0);
  stranger = otherUser::answerAt(door, fds[1]);
  ASSERT_TRUE(awaitByte(fds[0], 'L'));
  desktop::Program third(home.data());
  ASSERT_TRUE(start(third));
  // Its message box: the one window besides the main window.
  const QString box = third.waitForNewWindow({main.id()});
  ASSERT_FALSE(box.isEmpty()) << qPrintable(third.output());
  EXPECT_TRUE(awaitByte(fds[0], 'C')) << "the stranger was reached";
  ASSERT_TRUE(desktop::waitForHandled(box.toULongLong()));
  desktop::screenshotOf(box.toULongLong(), "door-taken-by-another-user");
  desktop::requestClose(box.toULongLong());
  EXPECT_EQ(third.waitForExit(60000), 1) << qPrintable(third.output());
  EXPECT_TRUE(third.output().contains("A process of another user listens at the door"))
      << qPrintable(third.output());
  EXPECT_TRUE(third.output().contains("This library is in use by another copy of Cantavo 2."));
  EXPECT_FALSE(third.output().contains("brought it to the front"));

  EXPECT_EQ(first.signalAndWait(SIGTERM), 0) << qPrintable(first.output());
  ::close(fds[0]);
  ::close(fds[1]);
}
