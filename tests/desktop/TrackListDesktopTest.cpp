// The track list of the built program under real X input: a double-click
// plays a row, a title edited in place and a row dragged to a new place are
// what the closing save writes; an edit cancelled with Escape leaves the rows
// movable, and a click elsewhere gives up the edit a click on the title armed; Shift with
// Page Down, Page Up and End grows the selection from where it began;
// a search over 50,000 tracks keeps the field answering.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

namespace {

QByteArray track(const QByteArray& id, const QByteArray& title) {
  // Every attribute after the title is the same for each track: made once (the
  // search test makes 50,000 tracks).
  static const QByteArray rest = [] {
    QByteArray r =
        "\" time=\"00:00:01.000\" artist=\"A\" album=\"B\" type=\"WAV\" "
        "volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
        "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
    for (int l = 1; l <= 5; ++l)
      r += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l).toUtf8();
    return r + " markerlabels=\"\" markerlocs=\"\" />\n";
  }();
  return "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + title + rest;
}

// Whether row r shows as selected: the right end of its cell is no longer
// its own colour (0xF6F7F9 even, white odd).
bool selected(const desktop::ProgramWindow& w, int r, const QString& screen) {
  const QImage shot = desktop::screenshotOf(w.xid(), screen);
  const QPoint p = w.inWindow(QPoint(w.at(w.trackList().right() - 30, 0).x(), w.trackRow(r).y()));
  const QRgb own = r % 2 == 0 ? 0xF6F7F9 : 0xFFFFFF;
  return (shot.pixel(p) & 0xFFFFFF) != own;
}

// The track ids of a saved document, in its order.
QStringList savedOrder(const QByteArray& xml) {
  QStringList ids;
  const QRegularExpression re("<track id=\"([^\"]+)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
    ids << it.next().captured(1);
  return ids;
}

// A data home whose working package holds `tracks` (track elements, a line each), with
// the program's log on; returns the path of the package's document.
QString writeLibrary(const QString& data, const QByteArray& tracks) {
  const QString library = data + "/Cantavo 2/Library";
  const QString working = library + "/playlist.cvpp/index.xml";
  EXPECT_TRUE(fixtures::writeFile(working,
                                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist "
                                  "id=\"playlist\" name=\"Rehearsal\" columns=\"18,200\">\n" +
                                      tracks + "</playlist>\n"));
  EXPECT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  QDir().mkpath(library + "/playlist.cvpp/Media");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  EXPECT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
  return working;
}

// Starts the program on data and waits for its main window with `tracks`
// tracks listed; invalid when it did not show.
desktop::ProgramWindow startProgram(desktop::Program& program, int tracks) {
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  desktop::ProgramWindow w;
  if (program.start()) w.waitForReady(program, tracks, 120000);
  return w;
}

// Lets the press of a new click stand apart from the last one, which the
// program has handled (no double-click).
void pauseBetweenClicks() { desktop::waitPastDoubleClickInterval(); }

}  // namespace

TEST(TrackListDesktop, DoubleClickPlaysAndEditsAndDragsAreSaved) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString library = data + "/Cantavo 2/Library";
  const QString working = library + "/playlist.cvpp/index.xml";
  ASSERT_TRUE(fixtures::writeFile(
      working,
      ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
       "name=\"Rehearsal\" columns=\"18,200\">\n" +
       track("t1", "First") + track("t2", "second") + track("t3", "Third") + "</playlist>\n")));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  QDir().mkpath(library + "/playlist.cvpp/Media");
  // One tone, copied: each run of the encoder costs much on a busy machine. It lasts
  // longer than the test: a track that ends goes on to the next, whose load takes no input
  // while it decodes, and the keys typed into the editor meanwhile would be refused.
  const QString media = library + "/playlist.cvpp/Media/";
  ASSERT_EQ(fixtures::makeTone(media + "t1.wav", 120.0), "");
  for (const char* id : {"t2", "t3"})
    ASSERT_TRUE(QFile::copy(media + "t1.wav", media + id + ".wav"));
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();

  desktop::Program program(data);
  const desktop::ProgramWindow w = startProgram(program, 3);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());
  // A row's title cell, where the pane layout puts the list at the window's
  // real size (the splitter kept where the design has it, no sidebar yet).
  auto row = [&](int r, int dy = 0) { return w.trackRow(r, dy); };

  // Double-click the first row: it plays.
  desktop::doubleClick(row(0));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Track loaded successfully"); }, 60000))
      << qPrintable(program.output());
  EXPECT_TRUE(program.output().contains("t1.wav"));

  // Click the second row, then its title again (past the double-click
  // interval, so not a double-click): the editor opens after 750 ms.
  desktop::click(row(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 1, "tracklist-edit"); }, 60000));
  pauseBetweenClicks();
  desktop::click(row(1));
  ASSERT_TRUE(
      desktop::waitUntil([&] { return program.output().contains("Editing cell in place"); }, 60000))
      << qPrintable(program.output());
  desktop::key("ctrl+a");
  desktop::type("Second");  // a change of letter case only
  desktop::key("Return");
  ASSERT_TRUE(
      desktop::waitUntil([&] { return program.output().contains("In-place edit ended"); }, 60000))
      << qPrintable(program.output());

  // Drag the first row below the last one (where a fourth row would be): the
  // program logs the order it takes from the list.
  desktop::click(row(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 0, "tracklist-edit"); }, 60000));
  pauseBetweenClicks();
  desktop::drag(row(0), row(3), 12);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Playlist order taken from the track list"); }, 60000))
      << qPrintable(program.output());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QByteArray saved = fixtures::readFile(working);
  EXPECT_EQ(savedOrder(saved), QStringList({"t2", "t3", "t1"})) << saved.constData();
  EXPECT_TRUE(saved.contains("name=\"Second\"")) << saved.constData();
}

TEST(TrackListDesktop, AnEditCancelledWithEscapeLeavesTheRowsMovable) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString working =
      writeLibrary(data, track("t1", "First") + track("t2", "second") + track("t3", "Third"));
  desktop::Program program(data);
  const desktop::ProgramWindow w = startProgram(program, 3);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());

  // Select the second row, click its title again: the editor opens; Escape
  // closes it without a change.
  desktop::click(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 1, "tracklist-escape"); }, 60000));
  pauseBetweenClicks();
  desktop::click(w.trackRow(1));
  ASSERT_TRUE(
      desktop::waitUntil([&] { return program.output().contains("Editing cell in place"); }, 60000))
      << qPrintable(program.output());
  desktop::type("Changed");
  desktop::key("Escape");
  ASSERT_TRUE(
      desktop::waitUntil([&] { return program.output().contains("In-place edit ended"); }, 60000))
      << qPrintable(program.output());

  // Drag the first row below the last one: the rows move.
  desktop::click(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 0, "tracklist-escape"); }, 60000));
  pauseBetweenClicks();
  desktop::drag(w.trackRow(0), w.trackRow(3), 12);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Playlist order taken from the track list"); }, 60000))
      << qPrintable(program.output());

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QByteArray saved = fixtures::readFile(working);
  EXPECT_EQ(savedOrder(saved), QStringList({"t2", "t3", "t1"})) << saved.constData();
  EXPECT_TRUE(saved.contains("name=\"second\"")) << saved.constData();
}

// A click on the title of the selected row, and at once a click in the detail view: the
// edit the first click armed is given up, no editor opens, and the title stays.
TEST(TrackListDesktop, AClickElsewhereGivesUpTheEditThatAClickOnTheTitleArmed) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString working =
      writeLibrary(data, track("t1", "First") + track("t2", "Second") + track("t3", "Third"));
  desktop::Program program(data);
  const desktop::ProgramWindow w = startProgram(program, 3);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());

  desktop::click(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 1, "tracklist-click-elsewhere"); }));
  pauseBetweenClicks();
  // Both clicks in one go, so that the second comes well within the edit's delay however
  // busy the machine is.
  const QPoint title = w.trackRow(1);
  const QPoint detail = w.at(w.trackList().left() - 150, w.trackList().center().y());
  const qsizetype mark = program.output().size();
  ASSERT_EQ(desktop::xdo({"mousemove", QString::number(title.x()), QString::number(title.y()),
                          "click", "1", "mousemove", QString::number(detail.x()),
                          QString::number(detail.y()), "click", "1"}),
            0);
  const auto after = [&] { return program.output().mid(mark); };
  ASSERT_TRUE(desktop::waitUntil([&] {
    return after().contains("In-place edit given up") || after().contains("Editing cell in place");
  })) << qPrintable(program.output());
  EXPECT_TRUE(after().contains("In-place edit given up: the pointer left the list"))
      << qPrintable(after());
  EXPECT_FALSE(after().contains("Editing cell in place"));
  desktop::screenshotOf(w.xid(), "tracklist-click-elsewhere");
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_FALSE(program.output().contains("Editing cell in place"));
  EXPECT_TRUE(fixtures::readFile(working).contains("name=\"Second\""));
}

// Shift with Page Down twice and Page Up once selects a page of rows from the clicked
// one, as Shift with Down grows it a row at a time; Delete takes them all. Then Shift+End
// from the first row selects every row left.
TEST(TrackListDesktop, ShiftWithThePageKeysAndEndGrowsTheSelectionThatDeleteTakes) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  constexpr int kTracks = 100;
  QByteArray tracks;
  QStringList ids;
  for (int i = 0; i < kTracks; ++i) {
    ids << QString("t%1").arg(i, 3, 10, QLatin1Char('0'));
    tracks += track(ids.last().toUtf8(), "Song " + ids.last().toUtf8());
  }
  const QString working = writeLibrary(data, tracks);
  desktop::Program program(data);
  const desktop::ProgramWindow w = startProgram(program, kTracks);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output());
  // Delete, and Yes to its question: the number of tracks it took.
  const auto deleteSelected = [&] {
    const QStringList before = program.windows();
    const qsizetype mark = program.output().size();
    desktop::key("Delete");
    const QString question = program.waitForNewWindow(before);
    if (question.isEmpty() || !desktop::waitForFocus(question.toULongLong()) ||
        !desktop::waitForHandled(question.toULongLong()))
      return -1;
    desktop::key("Return");
    const QRegularExpression re("Deleted (\\d+) track\\(s\\)");
    QRegularExpressionMatch m;
    desktop::waitUntil([&] { return (m = re.match(program.output(), mark)).hasMatch(); }, 60000);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };

  desktop::click(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return selected(w, 1, "tracklist-shift-pages"); }, 60000));
  desktop::key("shift+Next");
  desktop::key("shift+Next");
  desktop::key("shift+Prior");  // back toward the row clicked
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "tracklist-shift-pages");
  const int page = deleteSelected();
  EXPECT_GE(page, 3) << qPrintable(program.output());
  // The rows from the clicked one on went, together.
  QStringList left = ids;
  left.remove(1, qMax(0, page));
  ASSERT_TRUE(desktop::waitUntil([&] { return savedOrder(fixtures::readFile(working)) == left; }))
      << fixtures::readFile(working).constData();

  desktop::key("Home");
  desktop::key("shift+End");
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "tracklist-shift-end");
  EXPECT_EQ(deleteSelected(), left.size()) << qPrintable(program.output());
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  EXPECT_EQ(savedOrder(fixtures::readFile(working)), QStringList());
}

namespace {

// The texts of the search field that the program answered, in order, as it
// logs them.
QStringList fieldChanges(const QString& log) {
  QStringList out;
  const QRegularExpression re("Search field \"([^\"]*)\" after key ");
  for (auto it = re.globalMatch(log); it.hasNext();) {
    const auto m = it.next();
    if (!m.captured(1).isEmpty()) out << m.captured(1);
  }
  return out;
}

}  // namespace

TEST(TrackListDesktop, TypingIntoASearchOverFiftyThousandTracksAnswersEachKeyInTurn) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  // "s" matches every track; "so" only the songs, every second one.
  QByteArray tracks;
  tracks.reserve(50000 * 700);
  for (int i = 0; i < 50000; ++i) {
    const QByteArray n = QByteArray::number(i);
    tracks += track("t" + n, (i % 2 ? "Sax " : "Song ") + n);
  }
  writeLibrary(data, tracks);
  desktop::Program program(data);
  const desktop::ProgramWindow w = startProgram(program, 50000);
  ASSERT_NE(w.xid(), 0u) << qPrintable(program.output().right(3000));
  desktop::click(w.centreOf(mainWindowLayout::kDesign.txtSearch.place));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));  // the field focused by the click
  // The list's rows and the count and total time below them, before the search.
  const QRect list = w.trackList();
  const QRect rows =
      w.inWindow(QRect(list.left(), list.top(), list.width(), list.height() + 21 * w.scale()));
  const QImage before = desktop::grabOf(w.xid()).copy(rows).convertToFormat(QImage::Format_RGB32);

  // The second letter comes once the first search has handed its 50,000 matches
  // over, while their rows are being made: it is taken in turn and answered.
  desktop::key("s");
  ASSERT_TRUE(
      desktop::waitUntil([&] { return program.output().contains("Results: 49999"); }, 60000))
      << qPrintable(program.output().right(3000));
  desktop::key("o");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Search rows shown: 25000"); }, 120000))
      << qPrintable(program.output().right(3000));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));  // painted, its scroll bar too
  const QImage searched = desktop::screenshotOf(w.xid(), "tracklist-search-50000");

  EXPECT_EQ(fieldChanges(program.output()), (QStringList{"s", "so"}))
      << qPrintable(program.output().right(3000));
  // The search's result is that of both letters.
  const QStringList results = program.output().split('\n').filter("Results: ");
  ASSERT_FALSE(results.isEmpty());
  EXPECT_TRUE(results.last().endsWith("Results: 24999")) << qPrintable(results.join('\n'));

  // Erased, the search puts the whole list back in one step, as it showed before.
  desktop::key("ctrl+a");
  desktop::key("BackSpace");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Track list put back as the search found it"); },
      60000))
      << qPrintable(program.output().right(3000));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  const QImage cleared = desktop::screenshotOf(w.xid(), "tracklist-search-cleared-50000");
  EXPECT_TRUE(cleared.copy(rows).convertToFormat(QImage::Format_RGB32) == before);

  // Made once the rows were shown, the search texts answer the same search typed again:
  // the same rows.
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Search texts made: 50000 tracks"); }, 60000))
      << qPrintable(program.output().right(3000));
  desktop::key("s");
  desktop::key("o");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().count("Search rows shown: 25000") == 2; }, 120000))
      << qPrintable(program.output().right(3000));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  const QImage again = desktop::screenshotOf(w.xid(), "tracklist-search-texts-50000");
  EXPECT_TRUE(program.output().contains("Search reads the texts made ahead"));
  EXPECT_TRUE(again.copy(rows) == searched.copy(rows));

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output().right(3000));
}
