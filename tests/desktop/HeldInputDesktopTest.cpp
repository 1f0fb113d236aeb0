// Keys given while the program waits for work it started, under real X input: typed into
// the search field right after a long list's sort, every key is kept. (A track's load holds
// nothing: TrackLoadDesktopTest.)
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

}  // namespace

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
