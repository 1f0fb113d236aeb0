// An in-place rename begun on a long list whose sort lands meanwhile, under real X input:
// the tracks' titles are out of order, the fourth row is selected, the title heading
// clicked and at once that row's title, which begins the edit on the selected track while
// the sort is in flight. On 200,000 tracks the editor opens and the sort lands under it;
// on 24,000 (a list still sorted away from the window's thread) the sort lands before the
// editor would open. Either way the saved playlist renames the track that was clicked, or
// none (the edit given up): never the track that stands in the clicked row once the rows
// have moved.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>

#include <cstdio>

namespace {

// The row clicked: its track is "t3", whose title the sort takes far down the list.
constexpr int kRow = 3;

class MovingRows : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    // The titles left unranked until the click: its sort is in flight as the edit begins.
    qputenv("CANTAVO_RANK_AHEAD", "off");
    ASSERT_TRUE(home.isValid());
  }

  // A library of one playlist of `tracks` tracks "t<i>" titled "Song NNNNNN" of
  // (i × 7919) mod tracks: each number once, in no order.
  void writeLibrary(int tracks) {
    QByteArray xml;
    xml.reserve(static_cast<qsizetype>(tracks) * 600);
    const QByteArray rest = [] {
      QByteArray r =
          "\" time=\"00:00:01.000\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" "
          "tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
          "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" "
          "bookmark=\"\"";
      for (int l = 1; l <= 5; ++l)
        r += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l).toUtf8();
      return r + " markerlabels=\"\" markerlocs=\"\" />\n";
    }();
    for (int i = 0; i < tracks; ++i) {
      const QByteArray id = "t" + QByteArray::number(i);
      const QByteArray title =
          "Song " +
          QByteArray::number(static_cast<qint64>(i) * 7919 % tracks).rightJustified(6, '0');
      xml += "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + title + rest;
    }
    const QString library = data() + "/Cantavo 2/Library";
    ASSERT_TRUE(fixtures::writeFile(working(),
                                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist "
                                    "id=\"playlist\" name=\"Rehearsal\" columns=\"18,200\">\n" +
                                        xml + "</playlist>\n"));
    ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
    ASSERT_TRUE(QDir().mkpath(library + "/playlist.cvpp/Media"));
    const fw::FolderItem prefs(data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }

  static bool stopped(pid_t pid) {
    const QByteArray stat = fixtures::readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() && stat[end + 2] == 'T';
  }

  QString data() const { return home.path() + "/data"; }
  QString working() const { return data() + "/Cantavo 2/Library/playlist.cvpp/index.xml"; }

  bool logged(const QString& line, qsizetype from, int timeoutMs = 600000) {
    return desktop::waitUntil([&] { return program.output().indexOf(line, from) >= 0; }, timeoutMs);
  }
  QString log() { return program.output().right(3000); }

  // The whole scenario on `tracks` tracks; the screenshots are named after `name`.
  void renameAsTheRowsSort(int tracks, const QString& name) {
    writeLibrary(tracks);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(w.waitForReady(program, tracks, 600000)) << qPrintable(log());
    desktop::click(w.trackRow(kRow));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::waitPastDoubleClickInterval();

    // The heading, then at once the selected row's title.
    const qsizetype mark = program.output().size();
    const QRect first = w.trackRowRect(0);
    const QPoint heading =
        w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);
    const QPoint title = w.trackRow(kRow);
    // Both are given while the program is stopped, so that they wait in its queue of X
    // events in that order: the title's press is taken at the sort's first turn of the
    // event loop, while the sort is in flight, however fast the sort is.
    const pid_t pid = static_cast<pid_t>(program.process().processId());
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(desktop::waitUntil([&] { return stopped(pid); }));
    QElapsedTimer clock;
    clock.start();
    const int given = desktop::xdo(
        {"mousemove", QString::number(heading.x()), QString::number(heading.y()), "click", "1",
         "mousemove", QString::number(title.x()), QString::number(title.y()), "click", "1"});
    ::kill(pid, SIGCONT);
    ASSERT_EQ(given, 0);
    const QString opened = "Editing cell in place";
    const QString givenUp = "In-place edit given up: the rows moved";
    const QString landed = "Playlist order taken from the track list";
    ASSERT_TRUE(desktop::waitUntil(
        [&] {
          const QString after = program.output().mid(mark);
          return after.contains(opened) || after.contains(givenUp);
        },
        600000))
        << qPrintable(log());
    const qint64 answered = clock.elapsed();
    const bool editing = program.output().indexOf(opened, mark) >= 0;
    const bool landedFirst = program.output().indexOf(landed, mark) >= 0;
    // Whatever the editor does, it is done under the rows as the sort left them.
    ASSERT_TRUE(logged(landed, mark)) << qPrintable(log());
    std::fprintf(stderr, "%s after %lld ms, the order taken after %lld ms\n",
                 editing ? "the editor opened" : "the edit was given up",
                 static_cast<long long>(answered), static_cast<long long>(clock.elapsed()));
    ASSERT_TRUE(desktop::waitForHandled(w.xid()));
    desktop::screenshotOf(w.xid(), name + "-sorted");
    if (editing) {
      EXPECT_FALSE(landedFirst) << "an editor opened on a row whose track had moved";
      const qsizetype before = program.output().size();
      desktop::key("ctrl+a");
      desktop::type("RENAMED");
      desktop::key("Return");
      ASSERT_TRUE(logged("In-place edit ended", before)) << qPrintable(log());
      desktop::screenshotOf(w.xid(), name + "-renamed");
    }

    ASSERT_TRUE(desktop::requestClose(w.xid()));
    ASSERT_EQ(program.waitForExit(600000), 0) << qPrintable(log());
    const QByteArray xml = fixtures::readFile(working());
    EXPECT_EQ(xml.count("<track "), tracks);
    QStringList renamed;
    const QRegularExpression re("<track id=\"([^\"]+)\"[^>]* name=\"RENAMED\"");
    for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
      renamed << it.next().captured(1);
    }
    EXPECT_EQ(renamed, editing ? QStringList{"t3"} : QStringList());
  }

  QTemporaryDir home;
  desktop::Program program{data()};
  desktop::ProgramWindow w;
};

}  // namespace

// 200,000 tracks: the editor opens on the clicked track, then the sort lands under it; the
// editor moves with its track, far down the list, and the view with it.
TEST_F(MovingRows, AnEditorOpenWhenTheSortLandsRenamesTheClickedTrack) {
  renameAsTheRowsSort(200000, "moving-rows-200000");
}

// 24,000 tracks: the sort lands between the click and the editor's opening; the clicked
// track has gone from under the pointer, and the edit is given up.
TEST_F(MovingRows, AnEditWhoseTrackMovesAwayBeforeItOpensIsGivenUp) {
  renameAsTheRowsSort(24000, "moving-rows-24000");
}
