// The track clipboard of the built program under real X input: a right click
// opens the track list's menu, Copy then Paste from it duplicates the
// selected track, Backspace and Delete each delete after the confirmation, Ctrl+A selects
// every row, and the playlist reopens as it was left. The playing track cut or deleted
// plays on; the Edit menu shows no key for Delete, which a text field keeps for itself.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <array>
#include <csignal>
#include <iostream>
#include <random>

namespace {

QString track(const QString& id, const QString& title) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + title +
              "\" time=\"00:00:01.000\" artist=\"A\" album=\"B\" type=\"WAV\" "
              "volume=\"50%\" tempo=\"100%\" semi=\"+3\" cent=\"0\" balance=\"50%\" "
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// Title and path of each track of a saved document, in its order.
QStringList savedTracks(const QByteArray& xml) {
  QStringList out;
  const QRegularExpression re("<track [^>]*\\spath=\"([^\"]*)\"[^>]*\\sname=\"([^\"]*)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out << m.captured(2) + "@" + m.captured(1);
  }
  return out;
}

class Session {
 public:
  explicit Session(desktop::Program& program) : mProgram(program) {}
  bool start(int tracks) { return mProgram.start() && w.waitForReady(mProgram, tracks); }
  bool logged(const QString& line, int timeoutMs = 10000) {
    return desktop::waitUntil([&] { return mProgram.output().contains(line); }, timeoutMs);
  }
  // Right-clicks row r, waits for the menu and screenshots it; then goes
  // `downs` items down and takes that one with Return (the open menu takes
  // the keys).
  bool menuChoice(int r, int downs, const QString& screenName) {
    const QStringList before = mProgram.windows();
    desktop::click(w.trackRow(r), 3);
    const QString menu = mProgram.waitForNewWindow(before);
    if (menu.isEmpty()) return false;
    if (!desktop::waitForHandled(menu.toULongLong())) return false;
    desktop::screenshotOf(menu.toULongLong(), screenName);
    for (int i = 0; i < downs; ++i) desktop::key("Down");
    desktop::key("Return");
    return true;
  }
  // The colour at the right end of row r's title cell, and whether it shows
  // the row as selected (no longer its own colour: 0xF6F7F9 even, white odd).
  QRgb colourOf(int r) const {
    const QPoint p = w.inWindow(QPoint(w.at(w.trackList().right() - 30, 0).x(), w.trackRow(r).y()));
    return desktop::grabOf(w.xid()).pixel(p) & 0xFFFFFF;
  }
  bool selected(int r) const { return colourOf(r) != (r % 2 == 0 ? 0xF6F7F9u : 0xFFFFFFu); }
  desktop::ProgramWindow w;

 private:
  desktop::Program& mProgram;
};

}  // namespace

TEST(ClipboardDesktop, MenuCopyPasteBackspaceDeleteAndSelectAllAreKeptAcrossAReopening) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString library = data + "/Cantavo 2/Library";
  const QString package = library + "/playlist.cvpp";
  const QString working = package + "/index.xml";
  ASSERT_TRUE(fixtures::writeFile(
      working, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                "name=\"Rehearsal\" columns=\"18,200\">\n" +
                track("t1", "First") + "\n" + track("t2", "Second") + "\n" + track("t3", "Third") +
                "\n" + track("t4", "Fourth") + "\n</playlist>\n")
                   .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  for (const char* id : {"t1", "t2", "t3", "t4"}) {
    ASSERT_TRUE(fixtures::writeFile(package + "/Media/" + id + ".wav", QByteArray("RIFF") + id));
  }
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");

  QStringList left;
  {
    desktop::Program program(data);
    Session s(program);
    ASSERT_TRUE(s.start(4)) << qPrintable(program.output());

    // Select the first row, open its menu: Copy (Play Track, Cut, Copy).
    desktop::click(s.w.trackRow(0));
    ASSERT_TRUE(s.menuChoice(0, 3, "clipboard-menu-with-selection"))
        << qPrintable(program.output());
    ASSERT_TRUE(s.logged("Copied 1 track(s)")) << qPrintable(program.output());
    // And Paste: the first track again, at the end.
    ASSERT_TRUE(s.menuChoice(0, 4, "clipboard-menu-paste"));
    ASSERT_TRUE(s.logged("Pasted 1 track(s), 0 left out")) << qPrintable(program.output());
    desktop::screenshotOf(s.w.xid(), "clipboard-pasted");

    // Backspace on the second row (Second), then Delete on the third (Fourth, once
    // Second has gone): each time the confirmation comes, and Return says Yes.
    struct Deletion {
      const char* key;
      int row;
      const char* id;
      int deletions;  // "Deleted 1 track(s)" logged so far
    };
    for (const Deletion& d : {Deletion{"BackSpace", 1, "t2", 1}, Deletion{"Delete", 2, "t4", 2}}) {
      SCOPED_TRACE(d.key);
      desktop::click(s.w.trackRow(d.row));
      const QStringList before = program.windows();
      desktop::key(d.key);
      const QString confirmation = program.waitForNewWindow(before);
      ASSERT_FALSE(confirmation.isEmpty()) << qPrintable(program.output());
      // The box takes the focus as it opens: Return waits for that.
      ASSERT_TRUE(desktop::waitForFocus(confirmation.toULongLong()));
      ASSERT_TRUE(desktop::waitForHandled(confirmation.toULongLong()));
      desktop::screenshotOf(0, QString("clipboard-delete-confirmation-%1").arg(d.key));
      const QString media = package + "/Media/" + d.id + ".wav";
      EXPECT_TRUE(QFile::exists(media)) << "nothing goes before the answer";
      desktop::key("Return");
      ASSERT_TRUE(desktop::waitUntil(
          [&] { return program.output().count("Deleted 1 track(s)") == d.deletions; }, 20000))
          << qPrintable(program.output());
      // The file goes once the document without the track is saved.
      EXPECT_TRUE(desktop::waitUntil([&] { return !QFile::exists(media); }, 20000));
      EXPECT_EQ(savedTracks(fixtures::readFile(working)).size(), 5 - d.deletions);
    }

    // Ctrl+A selects the three rows left: each painted as the selected one.
    desktop::click(s.w.trackRow(0));
    ASSERT_TRUE(desktop::waitUntil([&] { return s.selected(0) && !s.selected(1); }));
    const QRgb selected = s.colourOf(0);
    EXPECT_FALSE(s.selected(2));
    desktop::key("ctrl+a");
    ASSERT_TRUE(s.logged("Selected all 3 rows")) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil([&] { return s.colourOf(2) == selected; }));
    desktop::screenshotOf(s.w.xid(), "clipboard-select-all");
    for (int r = 1; r < 3; ++r) EXPECT_EQ(s.colourOf(r), selected) << "row " << r;

    ASSERT_TRUE(desktop::requestClose(s.w.xid()));
    EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
    left = savedTracks(fixtures::readFile(working));
    ASSERT_EQ(left.size(), 3) << fixtures::readFile(working).constData();
    EXPECT_EQ(left[0], "First@t1.wav");
    EXPECT_EQ(left[1], "Third@t3.wav");
    EXPECT_TRUE(left[2].startsWith("First@") && !left[2].endsWith("@t1.wav"))
        << qPrintable(left[2]);
    const QString copy = left[2].mid(left[2].indexOf('@') + 1);
    EXPECT_EQ(fixtures::readFile(package + "/Media/" + copy), "RIFFt1");
    EXPECT_TRUE(fixtures::readFile(working).contains("semi=\"+3\""));
  }

  // Reopened: the playlist as it was left; closing saves it unchanged.
  desktop::Program again(data);
  Session s(again);
  ASSERT_TRUE(s.start(3)) << qPrintable(again.output());
  ASSERT_TRUE(s.logged("Using XML")) << qPrintable(again.output());
  desktop::screenshotOf(s.w.xid(), "clipboard-reopened");
  // Copy marks the playlist changed without changing it: the close then
  // writes what the list shows.
  ASSERT_TRUE(s.menuChoice(2, 3, "clipboard-menu-reopened"));
  ASSERT_TRUE(s.logged("Copied 1 track(s)")) << qPrintable(again.output());
  ASSERT_TRUE(desktop::requestClose(s.w.xid()));
  EXPECT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
  EXPECT_EQ(savedTracks(fixtures::readFile(working)), left);
}

namespace {

// A data home of one playlist: tracks t1 … t<count> titled "Song 1" …, each with its own
// copy of a three-minute tone in Media (long enough to play on through a loaded
// machine's test), and the program's log on.
QString toneHome(const QString& data, int count) {
  QStringList tracks;
  for (int i = 1; i <= count; ++i) {
    tracks << fixtures::trackXml(QString("t%1").arg(i), QString("Song %1").arg(i), "00:03:00.000");
  }
  const QString package = fixtures::writeOnePlaylistLibrary(data, "Rehearsal", tracks);
  if (package.isEmpty()) return package;
  EXPECT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 180.0), "");
  for (int i = 2; i <= count; ++i) {
    EXPECT_TRUE(QFile::copy(package + "/Media/t1.wav", package + QString("/Media/t%1.wav").arg(i)));
  }
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  EXPECT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  return package;
}

}  // namespace

// The playing track cut with Ctrl+X, then another playing track deleted with the Delete
// key: each time the music goes on (the clock moves, the play button keeps its pause
// picture) and no row shows the playing mark; the deleted track's file goes with the
// save all the same.
TEST(ClipboardDesktop, ThePlayingTrackCutOrDeletedPlaysOnWithoutARow) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = toneHome(data, 4);
  ASSERT_FALSE(package.isEmpty());
  desktop::Program program(data);
  Session s(program);
  ASSERT_TRUE(s.start(4)) << qPrintable(program.output());
  const desktop::ProgramWindow& w = s.w;
  const auto& design = mainWindowLayout::kDesign;
  const QRect clock =
      w.inWindow(QRect(w.placed(design.labTime.place).topLeft() + QPoint(2, 2), QSize(110, 16)));
  const QRect playButton = w.inWindow(w.placed(design.butPlay.place));
  const auto markCell = [&](int r) {
    return w.inWindow(QRect(w.trackRowRect(r).topLeft() + QPoint(1, 3), QSize(13, 13)));
  };
  const auto region = [&](const QRect& r) { return desktop::grabOf(w.xid()).copy(r); };
  // A cell with one colour shows no mark.
  const auto marked = [&](int r) {
    const QImage cell = region(markCell(r));
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x)
        if (cell.pixel(x, y) != cell.pixel(0, 0)) return true;
    return false;
  };
  const auto moving = [&] {
    const QImage shown = region(clock);
    return desktop::waitUntil([&] { return region(clock) != shown; }, 60000);
  };
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  const QImage idle = region(playButton);

  struct Step {
    int row;          // the row played, then removed
    const char* key;  // how
    const char* logged;
    const char* screen;
  };
  QImage playing;
  for (const Step& step :
       {Step{1, "ctrl+x", "Cut 1 track(s)", "clipboard-playing-track-cut"},
        Step{0, "Delete", "Deleted 1 track(s)", "clipboard-playing-track-deleted"}}) {
    SCOPED_TRACE(step.key);
    const qsizetype loads = program.output().count("Track loaded successfully");
    desktop::waitPastDoubleClickInterval();
    desktop::doubleClick(w.trackRow(step.row));
    ASSERT_TRUE(desktop::waitUntil([&] {
      return program.output().count("Track loaded successfully") == loads + 1;
    })) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil([&] { return marked(step.row) && region(playButton) != idle; }));
    ASSERT_TRUE(moving()) << "the track plays";
    playing = region(playButton);

    const QStringList before = program.windows();
    desktop::key(step.key);
    if (QString(step.key) == "Delete") {
      const QString question = program.waitForNewWindow(before);
      ASSERT_FALSE(question.isEmpty()) << qPrintable(program.output());
      ASSERT_TRUE(desktop::waitForFocus(question.toULongLong()));
      ASSERT_TRUE(desktop::waitForHandled(question.toULongLong()));
      desktop::key("Return");
    }
    ASSERT_TRUE(s.logged(step.logged, 60000)) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    // The row that took the removed one's place is not the playing one.
    EXPECT_FALSE(marked(step.row));
    EXPECT_TRUE(moving()) << "the clock stood still: the track stopped";
    EXPECT_TRUE(region(playButton) == playing) << "the play button shows the play picture";
    desktop::screenshotOf(w.xid(), step.screen);
  }
  EXPECT_EQ(program.output().count("Stopping Track"), 0);
  // The deleted track's file goes once the document without it is saved; it plays
  // from memory.
  EXPECT_TRUE(desktop::waitUntil([&] { return !QFile::exists(package + "/Media/t1.wav"); }));
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(savedTracks(fixtures::readFile(package + "/index.xml")),
            QStringList({"Song 3@t3.wav", "Song 4@t4.wav"}));
}

// The Edit menu's Delete item shows no key beside it, where Paste shows Ctrl+V; the Delete
// key deletes in the track list all the same, after its question. Typed into the title's
// in-place editor or the search field, the key edits the text and deletes no track.
TEST(ClipboardDesktop, TheDeleteKeyDeletesInTheListWhileTextFieldsKeepItAndTheMenuShowsNoKey) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  QStringList tracks;
  for (const char* id : {"t1", "t2", "t3"})
    tracks << fixtures::trackXml(id, QString("First ") + id, "00:00:01.000");
  const QString package = fixtures::writeOnePlaylistLibrary(data, "Rehearsal", tracks);
  ASSERT_FALSE(package.isEmpty());
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  desktop::Program program(data);
  Session s(program);
  ASSERT_TRUE(s.start(3)) << qPrintable(program.output());
  desktop::click(s.w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return s.selected(0); }));

  // The Edit menu, opened with the pointer on its title.
  const QMap<QString, int> frame = desktop::windowGeometry(s.w.id());
  MenuBar1& bar = desktop::laidOutMenuBar(frame["WIDTH"]);
  const QRect title = bar.qtMenuBar()->actionGeometry(bar.FindItem("EditMenu")->action());
  QStringList before = program.windows();
  desktop::click(QPoint(frame["X"], frame["Y"]) + title.center());
  const QString popup = program.waitForNewWindow(before);
  ASSERT_FALSE(popup.isEmpty()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(popup.toULongLong()));
  const QImage shot = desktop::screenshotOf(popup.toULongLong(), "clipboard-edit-menu");
  // Where the same menu lays its items out in this process; the key column is the
  // right part of an item, which its caption does not reach.
  QMenu* menu = bar.FindItem("EditMenu")->menu();
  menu->ensurePolished();
  const auto keyInk = [&](const char* item) {
    const QRect r = menu->actionGeometry(bar.FindItem(item)->action());
    const QColor ground = shot.pixelColor(r.right() - 1, r.center().y());
    int ink = 0;
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
      for (int x = r.left() + r.width() * 3 / 5; x < r.right() - 2; ++x) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                std::abs(c.blue() - ground.blue()) >
            120)
          ++ink;
      }
    }
    return ink;
  };
  ASSERT_GT(keyInk("EditPaste"), 0) << "Ctrl+V is not where the key column was looked for";
  EXPECT_EQ(keyInk("EditClear"), 0) << "the Delete item shows a key";
  desktop::key("Escape");
  ASSERT_TRUE(desktop::waitUntil([&] { return !program.windows().contains(popup); }));

  // The key in the list: the third track goes, once the question is answered Yes.
  desktop::click(s.w.trackRow(2));
  ASSERT_TRUE(desktop::waitUntil([&] { return s.selected(2); }));
  before = program.windows();
  desktop::key("Delete");
  const QString question = program.waitForNewWindow(before);
  ASSERT_FALSE(question.isEmpty()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForFocus(question.toULongLong()));
  ASSERT_TRUE(desktop::waitForHandled(question.toULongLong()));
  desktop::key("Return");
  ASSERT_TRUE(s.logged("Deleted 1 track(s)", 60000)) << qPrintable(program.output());

  // The key in the title's in-place editor: it takes the first letter.
  desktop::click(s.w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return s.selected(0); }));
  desktop::waitPastDoubleClickInterval();
  desktop::click(s.w.trackRow(0));
  ASSERT_TRUE(s.logged("Editing cell in place", 60000)) << qPrintable(program.output());
  desktop::key("Home");
  desktop::key("Delete");
  desktop::key("Return");
  ASSERT_TRUE(s.logged("In-place edit ended", 60000)) << qPrintable(program.output());

  // The key in the search field: the field's, not the track list's.
  desktop::click(s.w.centreOf(mainWindowLayout::kDesign.txtSearch.place));
  desktop::type("First");
  ASSERT_TRUE(s.logged("Search field \"First\"", 60000)) << qPrintable(program.output());
  desktop::key("Home");
  desktop::key("Delete");
  ASSERT_TRUE(s.logged("Search field \"irst\"", 60000)) << qPrintable(program.output());
  EXPECT_EQ(program.windows().size(), 1) << "a question came up";
  EXPECT_EQ(program.output().count("Deleted "), 1);
  desktop::screenshotOf(s.w.xid(), "clipboard-search-field-delete-key");
  ASSERT_TRUE(desktop::requestClose(s.w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(savedTracks(fixtures::readFile(package + "/index.xml")),
            QStringList({"irst t1@t1.wav", "First t2@t2.wav"}));
}

namespace {

// A data home whose working playlist holds kTracks tracks, each with its own
// small file in Media; rewritten whole before each run.
struct KillHome {
  static constexpr int kTracks = 1000;
  QTemporaryDir dir;
  QString data() const { return dir.path() + "/data"; }
  QString package() const { return data() + "/Cantavo 2/Library/playlist.cvpp"; }
  void write() {
    QDir(package()).removeRecursively();
    QString xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
        "name=\"Rehearsal\" columns=\"18,200\">\n";
    const QByteArray audio(4096, 'a');
    for (int i = 0; i < kTracks; ++i) {
      const QString id = QString("t%1").arg(i, 4, 10, QLatin1Char('0'));
      xml += track(id, "Song " + id) + "\n";
      ASSERT_TRUE(fixtures::writeFile(package() + "/Media/" + id + ".wav", audio));
    }
    ASSERT_TRUE(fixtures::writeFile(package() + "/index.xml", (xml + "</playlist>\n").toUtf8()));
    ASSERT_TRUE(fixtures::writeFile(data() + "/Cantavo 2/Library/index", "playlist.cvpp\n"));
    if (!QFile::exists(data() + "/Cantavo 2/prefs")) {
      const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
      ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
      modPrefs::closePrefsDB();
    }
  }
  // The files the saved document lists, and those in Media, sorted.
  QStringList listed() const {
    QStringList paths;
    for (const QString& t : savedTracks(fixtures::readFile(package() + "/index.xml"))) {
      paths << t.mid(t.indexOf('@') + 1);
    }
    paths.sort();
    return paths;
  }
  QStringList media() const {
    QStringList names =
        QDir(package() + "/Media")
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
  }
};

// The runs of each command: CANTAVO_CLIPBOARD_KILLS="paste,cut,delete" (a long
// series is "20,10,10"); otherwise one at each moment.
std::array<int, 3> killRuns() {
  const QStringList n = qEnvironmentVariable("CANTAVO_CLIPBOARD_KILLS").split(',');
  if (n.size() == 3) return {n[0].toInt(), n[1].toInt(), n[2].toInt()};
  return {3, 3, 4};
}

}  // namespace

// SIGKILL during a paste of 1,000 tracks (Ctrl+A, Ctrl+C, Ctrl+V), during a cut and
// its paste (Ctrl+X, Ctrl+V) and right after Delete is answered Yes, at moments
// taken from what the program writes: after a random number of the paste's copies
// or of the delete's removals, once its save has begun, once it is written. After
// each the next start lists the old tracks with their files or the new ones with
// theirs, and Media holds nothing the saved document does not list.
TEST(ClipboardDesktop, AKillDuringAPasteACutOrADeleteLeavesTheOldTracksOrTheNewOnes) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  KillHome home;
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  constexpr int n = KillHome::kTracks;
  enum Kind { Paste, CutPaste, Delete };
  const char* const kNames[] = {"paste", "cut and paste", "delete"};
  const std::array<int, 3> runs = killRuns();
  bool screenshot = true;
  for (int kind = Paste; kind <= Delete; ++kind) {
    int keptOld = 0;
    int keptNew = 0;
    for (int run = 0; run < runs[static_cast<size_t>(kind)]; ++run) {
      SCOPED_TRACE(std::string(kNames[kind]) + " run " + std::to_string(run));
      home.write();
      const QStringList before = home.listed();
      ASSERT_EQ(before.size(), n);
      desktop::Program program(home.data());
      desktop::ProgramWindow w;
      ASSERT_TRUE(program.start() && w.waitForReady(program, n)) << qPrintable(program.output());
      const auto logged = [&](const QString& line, qsizetype count = 1) {
        return desktop::waitUntil([&] { return program.output().count(line) >= count; }, 120000);
      };
      desktop::click(w.trackRow(0));
      desktop::key("ctrl+a");
      ASSERT_TRUE(logged(QString("Selected all %1 rows").arg(n))) << qPrintable(program.output());

      // The moment of the kill, in turns: 0 after a random number of copies (or
      // removals), 1 once the save has begun, 2 once it is written; for a delete
      // also 3, as soon as its question has gone.
      const int moment = run % (kind == Delete ? 4 : 3);
      const int count = std::uniform_int_distribution<int>(1, n)(random);
      const qsizetype saves = program.output().count("Saving to playlist file");
      const qsizetype writes = program.output().count("Write successful");
      if (kind == Delete) {
        const QStringList windows = program.windows();
        desktop::key("Delete");
        const QString question = program.waitForNewWindow(windows);
        ASSERT_FALSE(question.isEmpty()) << qPrintable(program.output());
        ASSERT_TRUE(desktop::waitForFocus(question.toULongLong()));
        ASSERT_TRUE(desktop::waitForHandled(question.toULongLong()));
        desktop::key("Return");
        if (moment == 3) {
          ASSERT_TRUE(desktop::waitUntil([&] { return !program.windows().contains(question); }));
        }
      } else {
        desktop::key(kind == Paste ? "ctrl+c" : "ctrl+x");
        ASSERT_TRUE(
            logged(QString(kind == Paste ? "Copied %1 track(s)" : "Cut %1 track(s)").arg(n)))
            << qPrintable(program.output());
        desktop::key("ctrl+v");
      }
      const QString step =
          kind == Delete ? "Removed a file no track lists" : "Pasting media file to";
      switch (moment) {
        case 0:
          ASSERT_TRUE(logged(step, count)) << qPrintable(program.output());
          break;
        case 1:
          ASSERT_TRUE(logged("Saving to playlist file", saves + 1)) << qPrintable(program.output());
          break;
        case 2:
          ASSERT_TRUE(logged("Write successful", writes + 1)) << qPrintable(program.output());
          break;
        default:
          break;
      }
      const qsizetype done = program.output().count(step);
      program.signalAndWait(SIGKILL);
      std::cout << kNames[kind] << " run " << run << ": killed "
                << (moment == 0   ? "after " + std::to_string(count) + " steps"
                    : moment == 1 ? std::string("once the save began")
                    : moment == 2 ? std::string("once the save was written")
                                  : std::string("as the question went"))
                << " (" << done << " of " << n << " done): " << home.listed().size()
                << " listed beside " << home.media().size() << " files in Media";

      // The next start: the old tracks or the new ones, each with its file.
      desktop::Program again(home.data());
      desktop::ProgramWindow w2;
      ASSERT_TRUE(again.start() && w2.waitForReady(again)) << qPrintable(again.output());
      ASSERT_TRUE(desktop::waitUntil([&] { return desktop::filledTracks(again.output()) >= 0; }))
          << qPrintable(again.output());
      const QStringList after = home.listed();
      std::cout << "; the next start lists " << desktop::filledTracks(again.output()) << " beside "
                << home.media().size() << std::endl;
      EXPECT_EQ(desktop::filledTracks(again.output()), after.size());
      EXPECT_EQ(home.media(), after) << "Media holds exactly the listed files";
      EXPECT_FALSE(QFileInfo::exists(home.package() + "/.importing"));
      const bool old = after == before;
      const int newSize = kind == Paste ? 2 * n : kind == CutPaste ? n : 0;
      EXPECT_TRUE(old || after.size() == newSize) << after.size();
      if (kind == CutPaste && !old) {
        EXPECT_FALSE(after.contains("t0000.wav")) << "the cut tracks' files went";
      }
      if (moment == 2) {
        EXPECT_FALSE(old) << "the save was written";
      }
      (old ? keptOld : keptNew) += 1;
      if (screenshot && !old && kind == Paste) {
        desktop::screenshotOf(w2.xid(), "clipboard-after-a-killed-paste");
        screenshot = false;
      }
      ASSERT_TRUE(desktop::requestClose(w2.xid()));
      EXPECT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
    }
    std::cout << kNames[kind] << ": the old tracks " << keptOld << " times, the new ones "
              << keptNew << " times" << std::endl;
  }
}
