// A quit while a long list's sort is under way (its keys made on a thread, its order
// landing later): Ctrl+Q or SIGTERM shortly after a click on the title heading of
// 200,000 tracks whose titles are out of order. The close's save writes one consistent
// playlist, every track exactly once. Input given while a search waits for such a sort.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include "mainwindow/mainWindowLayout.h"

#include <csignal>

namespace {

constexpr int kTracks = 200000;

// The track ids of a saved document, in its order.
QStringList savedIds(const QByteArray& xml) {
  QStringList ids;
  ids.reserve(kTracks);
  const QByteArray start = "<track id=\"";
  for (qsizetype at = xml.indexOf(start); at >= 0; at = xml.indexOf(start, at)) {
    at += start.size();
    const qsizetype end = xml.indexOf('"', at);
    if (end < 0) break;
    ids << QString::fromUtf8(xml.mid(at, end - at));
  }
  return ids;
}

class SortUnderway : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }

  // A library of one playlist of kTracks tracks, track i titled "Song %06d" of
  // (i × 7919) mod kTracks, in a fresh data home.
  struct Home {
    QTemporaryDir dir;
    QString data() const { return dir.path() + "/data"; }
    QString package;
    QString document() const { return package + "/index.xml"; }
  };
  static void makeHome(Home& home) {
    QStringList tracks;
    tracks.reserve(kTracks);
    for (int i = 0; i < kTracks; ++i) {
      const qint64 title = qint64(i) * 7919 % kTracks;
      tracks << fixtures::trackXml(
          QString("t%1").arg(i), QString("Song %1").arg(title, 6, 10, QChar('0')), "00:03:00.000");
    }
    makeHome(home, tracks);
  }
  static void makeHome(Home& home, const QStringList& tracks) {
    home.package = fixtures::writeOnePlaylistLibrary(home.data(), "Rehearsal", tracks);
    ASSERT_FALSE(home.package.isEmpty());
    const fw::FolderItem prefs(home.data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }
};

}  // namespace

TEST_F(SortUnderway, AQuitWhileTheSortOfALongListIsUnderWaySavesEveryTrackOnce) {
  enum class Way { CtrlQ, Term };
  for (const Way way : {Way::CtrlQ, Way::Term}) {
    const char* const name = way == Way::CtrlQ ? "ctrl-q" : "sigterm";
    SCOPED_TRACE(name);
    Home home;
    makeHome(home);
    if (HasFatalFailure()) return;
    const QStringList before = savedIds(fixtures::readFile(home.document()));
    ASSERT_EQ(before.size(), kTracks);
    desktop::Program program(home.data());
    desktop::ProgramWindow w;
    ASSERT_TRUE(program.start() && w.waitForReady(program, kTracks, 900000))
        << qPrintable(program.output().right(4000));
    desktop::screenshotOf(w.xid(), QString("sort-underway-%1-listed").arg(name));
    const QRect first = w.trackRowRect(0);
    const QPoint heading =
        w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);

    desktop::click(w.trackRow(0));
    desktop::click(heading);
    // The user's timing: the quit comes while the list's sort is still being made.
    QThread::msleep(50);
    int status = -1;
    if (way == Way::CtrlQ) {
      desktop::key("ctrl+q");
      status = program.waitForExit(900000);
    } else {
      status = program.signalAndWait(SIGTERM, 900000);
    }
    const QString out = program.output();
    ASSERT_EQ(status, 0) << qPrintable(out.right(4000));
    // The heading click changed the playlist: the close saved it.
    EXPECT_TRUE(out.contains("Saving to playlist file")) << qPrintable(out.right(4000));

    const QStringList saved = savedIds(fixtures::readFile(home.document()));
    const QSet<QString> distinct(saved.begin(), saved.end());
    EXPECT_EQ(saved.size(), kTracks);
    EXPECT_EQ(distinct.size(), kTracks) << "tracks written twice, others gone";
    EXPECT_TRUE(distinct == QSet<QString>(before.begin(), before.end()))
        << "not the tracks the playlist held";
  }
}

// A search's rows sorted before they are shown, the search typed on and then cleared: a
// playlist of 5,000 tracks titled "<word> <word> <n>", 30 of them "Real 01 tone mp3",
// "Real 02 chord flac" and so on. The title heading clicked, "Real tone" typed, the heading
// clicked again, BackSpace, then Ctrl+A BackSpace: the whole list shows again, its order
// taken, and the window goes on answering keys.
TEST_F(SortUnderway, ASearchsRowsSortedAndTheSearchClearedShowTheWholeListAgain) {
  constexpr int kList = 5000;
  const QStringList words = {"Blue", "River", "Stone", "Waltz", "Amber", "Night", "Cedar", "Lake"};
  QStringList tracks;
  for (int i = 0; i < kList; ++i) {
    const QString title =
        i % 166 == 7 && i / 166 < 30
            ? QString("Real %1 %2")
                  .arg(i / 166 + 1, 2, 10, QChar('0'))
                  .arg(i / 166 % 2 ? "chord flac" : "tone mp3")
            : QString("%1 %2 %3")
                  .arg(words[(i * 7) % words.size()], words[(i * 3 + 1) % words.size()])
                  .arg(i);
    tracks << fixtures::trackXml(QString("t%1").arg(i), title, "00:03:00.000");
  }
  Home home;
  makeHome(home, tracks);
  if (HasFatalFailure()) return;
  desktop::Program program(home.data());
  desktop::ProgramWindow w;
  ASSERT_TRUE(program.start() && w.waitForReady(program, kList, 300000))
      << qPrintable(program.output().right(4000));
  const auto logSince = [&](qsizetype from) { return program.output().mid(from); };
  const auto logged = [&](qsizetype from, const QString& line) {
    return desktop::waitUntil([&] { return logSince(from).contains(line); }, 60000);
  };
  const QRect first = w.trackRowRect(0);
  const QPoint heading =
      w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);
  const QPoint field = w.centreOf(mainWindowLayout::kDesign.txtSearch.place);

  qsizetype from = program.output().size();
  desktop::click(heading);
  ASSERT_TRUE(logged(from, "Playlist order taken from the track list"))
      << qPrintable(logSince(from));
  desktop::click(field);
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));  // the field focused by the click
  from = program.output().size();
  desktop::type("Real tone");
  // The heading clicked again at once, over the search's rows (none: the words are apart).
  desktop::click(heading);
  desktop::click(field);
  desktop::key("BackSpace");
  ASSERT_TRUE(logged(from, "Search field \"Real ton\"")) << qPrintable(logSince(from));
  // Its results (none), which may be logged at once after it.
  from = program.output().indexOf("Search field \"Real ton\"", from);
  ASSERT_TRUE(logged(from, "Results: -1")) << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "sort-search-typed-on");

  from = program.output().size();
  desktop::key("ctrl+a");
  desktop::key("BackSpace");
  ASSERT_TRUE(logged(from, "Search field \"\"")) << qPrintable(logSince(from));
  ASSERT_TRUE(logged(from, QString("Track list filled with %1 tracks").arg(kList)))
      << qPrintable(logSince(from));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "sort-search-cleared");
  // The window answers: a key typed now is taken, and the order settled.
  from = program.output().size();
  desktop::type("S");
  EXPECT_TRUE(logged(from, "Search field \"S\"")) << qPrintable(logSince(from));
  EXPECT_FALSE(program.output().contains("did not settle"))
      << qPrintable(program.output().right(4000));

  desktop::key("ctrl+q");
  ASSERT_EQ(program.waitForExit(120000), 0) << qPrintable(program.output().right(4000));
  const QStringList saved = savedIds(fixtures::readFile(home.document()));
  EXPECT_EQ(saved.size(), kList);
}

// Given while a search waits for the sort of 200,000 tracks to land: a row clicked, Delete,
// another row clicked, Delete, Return, then the field clicked and the rest of the search
// typed. The search's results replace the rows the clicks pointed at: those clicks and the
// keys they gave to the list are dropped, so no track is removed, no question asks about one
// and Return plays nothing; the text typed after the field's click reaches the field whole.
// Then, during another such wait, a row clicked and Ctrl+X, then Ctrl+Q: the quit drops them,
// and the playlist is saved whole.
TEST_F(SortUnderway, InputGivenWhileASearchWaitsActsOnWhatItPointedAtOrNotAtAll) {
  qputenv("CANTAVO_RANK_AHEAD", "off");
  Home home;
  makeHome(home);
  if (HasFatalFailure()) return;
  desktop::Program program(home.data());
  desktop::ProgramWindow w;
  ASSERT_TRUE(program.start() && w.waitForReady(program, kTracks, 900000))
      << qPrintable(program.output().right(4000));
  const auto log = [&] { return program.output(); };
  const QRect first = w.trackRowRect(0);
  const QPoint heading =
      w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);
  const QPoint field = w.centreOf(mainWindowLayout::kDesign.txtSearch.place);

  qsizetype from = log().size();
  desktop::click(heading);
  desktop::click(field);
  desktop::type("S");
  desktop::click(w.trackRow(1));
  desktop::key("Delete");
  desktop::click(w.trackRow(3));
  desktop::key("Delete");
  desktop::key("Return");
  desktop::click(field);
  desktop::type("ong 01234");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return log().indexOf("Search field \"Song 01234\" after key", from) > 0; }, 900000))
      << qPrintable(log().mid(from).right(4000));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return log().mid(from).contains(QRegularExpression("Search rows shown: 10\\b")); },
      900000))
      << qPrintable(log().mid(from).right(4000));
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "sort-search-wait-input");
  QString out = log().mid(from);
  ASSERT_TRUE(out.contains("Search waits for the rows' order"))
      << "the first key came after the sort had landed: nothing was held";
  EXPECT_EQ(out.count("Held input dropped: mouse press (what it pointed at is gone)"), 2)
      << qPrintable(out.right(4000));
  EXPECT_EQ(out.count("Held input dropped: key Del (the click that gave it its control was "
                      "dropped)"),
            2)
      << qPrintable(out.right(4000));
  EXPECT_TRUE(
      out.contains("Held input dropped: key Return (the click that gave it its control "
                   "was dropped)"))
      << qPrintable(out.right(4000));
  EXPECT_FALSE(out.contains("Shortcut key: 13")) << qPrintable(out.right(4000));
  EXPECT_FALSE(out.contains("Refused while a command works")) << qPrintable(out.right(4000));

  // The search cleared, the heading clicked the other way while the list is whole again and
  // a search typed: during its wait, a row clicked and Ctrl+X, then the quit.
  from = log().size();
  desktop::key("ctrl+a");
  desktop::key("BackSpace");
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        return log().mid(from).contains(QString("Track list filled with %1 tracks").arg(kTracks));
      },
      900000))
      << qPrintable(log().mid(from).right(4000));
  from = log().size();
  desktop::click(heading);
  desktop::click(field);
  desktop::type("S");
  desktop::click(w.trackRow(2));
  desktop::key("ctrl+x");
  desktop::key("ctrl+q");
  ASSERT_EQ(program.waitForExit(900000), 0) << qPrintable(log().right(4000));
  out = log().mid(from);
  EXPECT_TRUE(out.contains("Search waits for the rows' order")) << qPrintable(out.right(4000));
  // Dropped as the quit is asked, or as it comes after it (the quit key is read from the
  // window system's stream ahead of the events before it).
  EXPECT_TRUE(
      out.contains(QRegularExpression("Held input dropped(, \\d+ events: |: key Ctrl\\+X \\()"
                                      "the quit was asked")))
      << qPrintable(out.right(4000));
  EXPECT_FALSE(out.contains("Cut 1 track")) << qPrintable(out.right(4000));
  const QStringList saved = savedIds(fixtures::readFile(home.document()));
  EXPECT_EQ(saved.size(), kTracks);
  EXPECT_EQ(QSet<QString>(saved.begin(), saved.end()).size(), kTracks);
}
