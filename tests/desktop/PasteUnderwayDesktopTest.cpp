// A paste of large files under real X input: the keys, clicks and menu commands given
// while its copies are made are refused from its first moment (Delete and its Return,
// Cut, a heading's sort, the File menu of Import Playlist), and each way of quitting
// (Ctrl+Q, the close box, SIGTERM, SIGINT) ends the program once the paste has stopped
// after the file in hand. Either way the package stays whole: every track the saved
// document lists has its file, and no file lies in Media that neither the document
// lists nor the package's journal names.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "mainwindow/menuBarDesign.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <unistd.h>

#include <csignal>
#include <functional>

namespace {

// Enough copying that the paste is still under way when the keys arrive: some
// hundreds of megabytes, from one file linked under every track's name.
constexpr int kTracks = 24;
constexpr qsizetype kTrackBytes = qsizetype(16) << 20;

// The media file of each track of a saved document, in its order; and the titles.
QStringList savedAttribute(const QByteArray& xml, const char* attribute) {
  QStringList out;
  const QRegularExpression track("<track\\s[^>]*>");
  const QRegularExpression value(QString("\\s%1=\"([^\"]*)\"").arg(attribute));
  for (auto it = track.globalMatch(QString::fromUtf8(xml)); it.hasNext();) {
    out << value.match(it.next().captured(0)).captured(1);
  }
  return out;
}

class PasteUnderway : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
  }

  // A library of one playlist of `tracks` tracks, "Song 1" …, in a fresh data home.
  struct Home {
    QTemporaryDir dir;
    QString data() const { return dir.path() + "/data"; }
    QString package;
    QString media() const { return package + "/Media"; }
  };
  static void makeHome(Home& home, int count = kTracks) {
    QStringList tracks;
    for (int i = 1; i <= count; ++i) {
      tracks << fixtures::trackXml(QString("t%1").arg(i), QString("Song %1").arg(i),
                                   "00:03:00.000");
    }
    home.package = fixtures::writeOnePlaylistLibrary(home.data(), "Rehearsal", tracks);
    ASSERT_FALSE(home.package.isEmpty());
    const QString first = home.media() + "/t1.wav";
    ASSERT_TRUE(fixtures::writeFile(first, QByteArray("RIFF") + QByteArray(kTrackBytes, 'x')));
    for (int i = 2; i <= count; ++i) {
      const QByteArray name = QFile::encodeName(home.media() + QString("/t%1.wav").arg(i));
      ASSERT_EQ(::link(QFile::encodeName(first).constData(), name.constData()), 0);
    }
    const fw::FolderItem prefs(home.data() + "/Cantavo 2/prefs");
    ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
    modPrefs::closePrefsDB();
  }

  // Starts the program, copies every track and selects the second row; true once the
  // copy is done.
  bool startAndCopy(desktop::Program& program, desktop::ProgramWindow& w, int count = kTracks) {
    if (!program.start() || !w.waitForReady(program, count)) return false;
    desktop::click(w.trackRow(0));
    desktop::key("ctrl+a");
    if (!logged(program, QString("Selected all %1 rows").arg(count))) return false;
    desktop::key("ctrl+c");
    if (!logged(program, QString("Copied %1 track(s)").arg(count))) return false;
    desktop::click(w.trackRow(1));
    return true;
  }

  // The program stopped (SIGSTOP) while `input` is given, so that the paste's Ctrl+V and
  // what follows it wait in the program's queue of X events in the order they were given:
  // the paste begins with the rest still queued, and meets it at its first turn of the
  // event loop, however fast its copies are.
  static void pasteAnd(desktop::Program& program, const std::function<void()>& input) {
    const pid_t pid = static_cast<pid_t>(program.process().processId());
    ::kill(pid, SIGSTOP);
    ASSERT_TRUE(desktop::waitUntil([&] { return state(pid) == 'T'; }));
    desktop::key("ctrl+v");
    input();
    ::kill(pid, SIGCONT);
  }
  static char state(pid_t pid) {
    const QByteArray stat = fixtures::readFile(QString("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat[end + 2] : '?';
  }

  static bool logged(desktop::Program& program, const QString& line, int timeoutMs = 120000) {
    return desktop::waitUntil([&] { return program.output().contains(line); }, timeoutMs);
  }

  // How many tracks the paste appended, from its log line; -1 when none.
  static int pastedTracks(const QString& log) {
    const QRegularExpressionMatch m = QRegularExpression("Pasted (\\d+) track\\(s\\)").match(log);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  }

  // Every listed track has its file in Media, and every file in Media is listed or named
  // in the package's journal (which the next start settles).
  static void expectWhole(const Home& home, bool journalEmptied) {
    const QByteArray xml = fixtures::readFile(home.package + "/index.xml");
    const QStringList listed = savedAttribute(xml, "path");
    for (const QString& path : listed) {
      EXPECT_TRUE(QFile::exists(home.media() + "/" + path))
          << "listed without its file: " << qPrintable(path);
    }
    QSet<QString> journal;
    const QStringList lines =
        QString::fromUtf8(fixtures::readFile(home.package + "/.importing")).split('\n');
    for (const QString& line : lines.mid(1)) journal.insert(line.trimmed());
    const QSet<QString> listedSet(listed.begin(), listed.end());
    for (const QString& file : QDir(home.media()).entryList(QDir::Files | QDir::Hidden)) {
      if (listedSet.contains(file)) continue;
      EXPECT_TRUE(!journalEmptied && journal.contains(file))
          << "in Media, unlisted: " << qPrintable(file);
    }
  }
};

}  // namespace

// Delete and Return, Ctrl+X, a click on the title heading and one on the File menu, all
// given just after Ctrl+V: none does anything, and the paste lists every copy it made.
TEST_F(PasteUnderway, CommandsGivenWhileItCopiesAreRefusedAndEveryCopyIsListed) {
  Home home;
  makeHome(home);
  desktop::Program program(home.data());
  desktop::ProgramWindow w;
  ASSERT_TRUE(startAndCopy(program, w)) << qPrintable(program.output());
  const QMap<QString, int> frame = desktop::windowGeometry(w.id());
  const QRect first = w.trackRowRect(0);
  const QPoint heading =
      w.at((first.left() + 18 + first.right() - 16) / 2, w.trackList().top() + 6);
  const QRect fileTitle = desktop::laidOutMenuBar(frame["WIDTH"])
                              .qtMenuBar()
                              ->actionGeometry(MenuBar1::instance().FindItem("FileMenu")->action());
  pasteAnd(program, [&] {
    desktop::key("Delete");
    desktop::key("Return");
    desktop::key("ctrl+x");
    desktop::click(heading);
    desktop::click(QPoint(frame["X"], frame["Y"]) + fileTitle.center());
  });
  ASSERT_TRUE(logged(program, QString("Pasting %1 track(s)").arg(kTracks)));
  // When they were not refused, the checks below show what they did to the package.
  EXPECT_TRUE(desktop::waitUntil(
      [&] { return program.output().count("Refused while a command works") >= 5; }, 20000))
      << qPrintable(program.output());
  for (const char* what : {"key Del", "key Return", "key Ctrl+X", "mouse press"}) {
    EXPECT_TRUE(program.output().contains(QString("Refused while a command works: ") + what))
        << what;
  }
  // The window goes on painting meanwhile.
  desktop::screenshotOf(w.xid(), "paste-underway-refusing");

  ASSERT_TRUE(logged(program, QString("Pasted %1 track(s), 0 left out").arg(kTracks)))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  desktop::screenshotOf(w.xid(), "paste-underway-done");
  // No question, menu or dialog came up, and nothing was deleted or cut (nor sorted:
  // the titles below keep their order).
  EXPECT_EQ(program.windows(), QStringList{w.id()});
  for (const char* line : {"Deleted", "Cut "}) {
    EXPECT_FALSE(program.output().contains(line)) << line;
  }
  ASSERT_TRUE(desktop::requestClose(w.xid()));
  ASSERT_EQ(program.waitForExit(), 0) << qPrintable(program.output());

  QStringList titles;
  for (int round = 0; round < 2; ++round) {
    for (int i = 1; i <= kTracks; ++i) titles << QString("Song %1").arg(i);
  }
  EXPECT_EQ(savedAttribute(fixtures::readFile(home.package + "/index.xml"), "name"), titles);
  expectWhole(home, true);
}

// Each way of quitting while the paste copies: the paste stops after the file in hand,
// and the program ends with what it pasted saved.
TEST_F(PasteUnderway, AQuitWhileItCopiesEndsTheProgramOnceThePasteHasStopped) {
  enum class Way { CtrlQ, CloseBox, Term, Interrupt };
  for (const Way way : {Way::CtrlQ, Way::CloseBox, Way::Term, Way::Interrupt}) {
    SCOPED_TRACE(static_cast<int>(way));
    Home home;
    makeHome(home);
    desktop::Program program(home.data());
    desktop::ProgramWindow w;
    ASSERT_TRUE(startAndCopy(program, w)) << qPrintable(program.output());
    int status = -1;
    const auto pasted = [&] {
      return logged(program, QString("Pasting %1 track(s)").arg(kTracks));
    };
    switch (way) {
      case Way::CtrlQ:
        pasteAnd(program, [] { desktop::key("ctrl+q"); });
        ASSERT_TRUE(pasted());
        status = program.waitForExit(120000);
        break;
      case Way::CloseBox:
        pasteAnd(program, [&] { desktop::requestClose(w.xid()); });
        ASSERT_TRUE(pasted());
        status = program.waitForExit(120000);
        break;
      // A signal comes through its own channel, not behind the keys: it is sent as soon
      // as the paste has begun.
      case Way::Term:
        pasteAnd(program, [] {});
        ASSERT_TRUE(pasted());
        status = program.signalAndWait(SIGTERM, 120000);
        break;
      case Way::Interrupt:
        pasteAnd(program, [] {});
        ASSERT_TRUE(pasted());
        status = program.signalAndWait(SIGINT, 120000);
        break;
    }
    ASSERT_EQ(status, 0) << qPrintable(program.output());
    // Cut short: the copies after the one in hand were not made.
    const int appended = pastedTracks(program.output());
    EXPECT_GE(appended, 0) << qPrintable(program.output());
    EXPECT_LT(appended, kTracks) << qPrintable(program.output());
    EXPECT_EQ(savedAttribute(fixtures::readFile(home.package + "/index.xml"), "path").size(),
              kTracks + appended);
    expectWhole(home, false);
  }
}

// Once the paste's sheet is on the screen it has the keyboard focus, and the main window
// under it is blocked: Ctrl+Q pressed in the sheet, and the main window's close box, are
// the quit all the same. The paste stops after the file in hand and the program ends with
// what it pasted saved.
TEST_F(PasteUnderway, AQuitWhileItsSheetShowsEndsTheProgram) {
  // Far more copying than the steps below take: the paste is under way throughout.
  constexpr int kMany = 200;
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the main window's close box" : "Ctrl+Q in the sheet");
    Home home;
    makeHome(home, kMany);
    desktop::Program program(home.data());
    desktop::ProgramWindow w;
    ASSERT_TRUE(startAndCopy(program, w, kMany)) << qPrintable(program.output());
    pasteAnd(program, [] {});
    const QString sheet = program.waitForNewWindow({w.id()});
    ASSERT_FALSE(sheet.isEmpty()) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForFocus(sheet.toULongLong())) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitForHandled(sheet.toULongLong()));
    desktop::screenshotOf(sheet.toULongLong(), "paste-underway-sheet");
    if (closeBox) {
      ASSERT_TRUE(desktop::requestClose(w.xid()));
    } else {
      desktop::key("ctrl+q");
    }
    ASSERT_EQ(program.waitForExit(120000), 0) << qPrintable(program.output());
    EXPECT_TRUE(program.output().contains(QString("Refused while a command works: ") +
                                          (closeBox ? "close" : "key Ctrl+Q")))
        << qPrintable(program.output());
    // Cut short: the copies after the one in hand were not made.
    const int appended = pastedTracks(program.output());
    EXPECT_GE(appended, 0) << qPrintable(program.output());
    EXPECT_LT(appended, kMany) << qPrintable(program.output());
    EXPECT_EQ(savedAttribute(fixtures::readFile(home.package + "/index.xml"), "path").size(),
              kMany + appended);
    expectWhole(home, false);
  }
}
