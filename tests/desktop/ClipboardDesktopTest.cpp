// The track clipboard of the built program under real X input: a right click
// opens the track list's menu, Copy then Paste from it duplicates the
// selected track, Backspace and Delete each delete after the confirmation, Ctrl+A selects
// every row, and the playlist reopens as it was left.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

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
      EXPECT_FALSE(QFile::exists(media));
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
