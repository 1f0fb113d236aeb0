// Keys and clicks given while the program waits for work it started, under real X input:
// during a long track's load Space stops the load and the sound, Right Right moves two
// tracks, and "=" reaches the track once it has loaded; typed into the search field right
// after a long list's sort, every key is kept.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/mainWindowLayout.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

namespace {

class HeldInput : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }
  static void debugLog(const QString& data) {
    const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }
};

// The file names of the program's track loads, in order.
QStringList loads(const QString& log) {
  QStringList files;
  const QRegularExpression re("Loading track: [^\\n]*/([^/\\n]+)\\n");
  for (auto it = re.globalMatch(log); it.hasNext();) files << it.next().captured(1);
  return files;
}

// Whether the last load was of `file` and has ended loaded.
bool lastLoaded(const QString& log, const QString& file) {
  const qsizetype at = log.lastIndexOf("Loading track: ");
  return at >= 0 && loads(log).value(loads(log).size() - 1) == file &&
         log.indexOf("Track loaded successfully", at) > at;
}

// The semitone setting the saved playlist gives track `id`.
QString savedSemi(const QByteArray& xml, const QString& id) {
  const QRegularExpression re("<track id=\"" + id + "\"[^>]* semi=\"([^\"]*)\"");
  return re.match(QString::fromUtf8(xml)).captured(1);
}

}  // namespace

TEST_F(HeldInput, KeysDuringALongLoadStopItOrWaitForIt) {
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  // The second track is a long recording (20 minutes of 32-bit float samples, 420 MB):
  // its load takes a while; the others load at once.
  const QString package =
      fixtures::writeOnePlaylistLibrary(data, "Rehearsal",
                                        {fixtures::trackXml("t1", "One", "00:00:30.000"),
                                         fixtures::trackXml("t2", "Long", "00:20:00.000"),
                                         fixtures::trackXml("t3", "Three", "00:00:30.000"),
                                         fixtures::trackXml("t4", "Four", "00:00:30.000"),
                                         fixtures::trackXml("t5", "Five", "00:00:30.000")});
  ASSERT_FALSE(package.isEmpty());
  for (const char* id : {"t1", "t3", "t4", "t5"}) {
    ASSERT_EQ(fixtures::makeTone(package + "/Media/" + id + ".wav", 30, 330), "");
  }
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t2.wav", 1200, 220, 2, {"-c:a", "pcm_f32le"}), "");
  debugLog(data);
  if (HasFatalFailure()) return;

  desktop::Program program(data);
  ASSERT_TRUE(program.start());
  desktop::ProgramWindow w;
  ASSERT_TRUE(w.waitForReady(program, 5)) << qPrintable(program.output());
  const auto log = [&] { return program.output(); };
  const auto count = [&](const QString& text) { return log().count(text); };
  const auto& design = mainWindowLayout::kDesign;
  const QRect title =
      w.inWindow(QRect(w.placed(design.labTrack.place).topLeft() + QPoint(2, 3), QSize(200, 14)));
  const auto region = [&](const QRect& r) { return desktop::grabOf(w.xid()).copy(r); };
  const QImage noTrack = region(title);

  // The first track plays.
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t1.wav"); })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return region(title) != noTrack; }));
  desktop::waitPastDoubleClickInterval();

  // The long one is chosen while the first plays; Space during its load stops the load,
  // and the sound with it: nothing is loaded.
  desktop::doubleClick(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).size() == 2; })) << qPrintable(log());
  desktop::key("space");
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Track load stopped by key 32") == 1; }))
      << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return region(title) == noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "held-input-space-stopped-load");
  EXPECT_EQ(count("Track loaded successfully"), 1);
  EXPECT_EQ(loads(log()), QStringList({"t1.wav", "t2.wav"}));
  desktop::waitPastDoubleClickInterval();

  // Right Right during its load: two tracks on, from the long one.
  desktop::doubleClick(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).size() == 3; })) << qPrintable(log());
  desktop::key("Right");
  desktop::key("Right");
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t4.wav"); })) << qPrintable(log());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "held-input-right-right");
  EXPECT_GE(count("Track load stopped by key 29"), 1);
  EXPECT_FALSE(loads(log()).contains("t5.wav")) << qPrintable(log());
  EXPECT_EQ(loads(log()).mid(2, 2), QStringList({"t2.wav", "t3.wav"}));
  desktop::waitPastDoubleClickInterval();

  // "=" during the long one's load: the semitone goes up on it once it has loaded.
  desktop::doubleClick(w.trackRow(1));
  const qsizetype loadsBefore = loads(log()).size();
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).size() == loadsBefore + 1; }))
      << qPrintable(log());
  const qsizetype from = log().lastIndexOf("Loading track: ");
  desktop::key("equal");
  ASSERT_TRUE(desktop::waitUntil([&] { return log().indexOf("Shortcut key: 61", from) > 0; }))
      << qPrintable(log());
  EXPECT_TRUE(lastLoaded(log(), "t2.wav")) << qPrintable(log().mid(from));
  EXPECT_GT(log().indexOf("Shortcut key: 61", from),
            log().indexOf("Track loaded successfully", from))
      << "the key ran before the track had loaded";
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "held-input-semitone-after-load");
  desktop::waitPastDoubleClickInterval();

  // A double-click on another track during the long one's load: that one plays.
  desktop::doubleClick(w.trackRow(0));
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t1.wav"); })) << qPrintable(log());
  desktop::waitPastDoubleClickInterval();
  desktop::doubleClick(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).last() == "t2.wav"; }))
      << qPrintable(log());
  desktop::doubleClick(w.trackRow(4));
  ASSERT_TRUE(desktop::waitUntil([&] { return lastLoaded(log(), "t5.wav"); })) << qPrintable(log());
  EXPECT_TRUE(log().contains("Track load stopped by a double-click on row 4")) << qPrintable(log());
  desktop::waitPastDoubleClickInterval();

  // The Play button during the long one's load: the load stops, and the sound.
  desktop::doubleClick(w.trackRow(1));
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(log()).last() == "t2.wav"; }))
      << qPrintable(log());
  desktop::moveTo(w.centreOf(design.butPlay.place) + QPoint(4, 0));
  desktop::click(w.centreOf(design.butPlay.place));
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Track load stopped by a transport button"); }))
      << qPrintable(log());
  ASSERT_TRUE(desktop::waitUntil([&] { return region(title) == noTrack; }));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "held-input-play-button-stopped-load");
  EXPECT_FALSE(lastLoaded(log(), "t2.wav"));
  EXPECT_FALSE(log().contains("Refused while a command works")) << qPrintable(log());

  desktop::key("ctrl+q");
  ASSERT_EQ(program.waitForExit(), 0) << qPrintable(log());
  const QByteArray saved = fixtures::readFile(package + "/index.xml");
  EXPECT_EQ(savedSemi(saved, "t2"), "+1");
  EXPECT_EQ(savedSemi(saved, "t4"), "0");
}

// Typed into the search field right after a click on the title heading of 200,000 tracks:
// the search waits for the sorted order, and the keys typed meanwhile are kept.
TEST_F(HeldInput, KeysTypedWhileASearchWaitsForASortAreKept) {
  constexpr int kTracks = 200000;
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  QStringList tracks;
  tracks.reserve(kTracks);
  for (int i = 0; i < kTracks; ++i) {
    const qint64 number = qint64(i) * 7919 % kTracks;
    tracks << fixtures::trackXml(QString("t%1").arg(i),
                                 QString("Song %1").arg(number, 6, 10, QChar('0')), "00:03:00.000");
  }
  ASSERT_FALSE(fixtures::writeOnePlaylistLibrary(data, "Rehearsal", tracks).isEmpty());
  debugLog(data);
  if (HasFatalFailure()) return;

  desktop::Program program(data);
  desktop::ProgramWindow w;
  ASSERT_TRUE(program.start() && w.waitForReady(program, kTracks, 900000))
      << qPrintable(program.output().right(4000));
  const QRect first = w.trackRowRect(0);
  const QPoint heading =
      w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);

  desktop::click(heading);
  desktop::click(w.centreOf(mainWindowLayout::kDesign.txtSearch.place));
  desktop::type("Song 01234");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Search field \"Song 01234\" after key"); }, 900000))
      << qPrintable(program.output().right(4000));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains(QRegularExpression("Search rows shown: 10\\b")); },
      900000))
      << qPrintable(program.output().right(4000));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "held-input-search-after-sort");
  const QString out = program.output();
  EXPECT_TRUE(out.contains("Search waits for the rows' order"))
      << "the first key came after the sort had landed: nothing was held";
  EXPECT_FALSE(out.contains("Refused while a command works")) << qPrintable(out.right(4000));
  desktop::key("ctrl+q");
  EXPECT_EQ(program.waitForExit(900000), 0);
}
