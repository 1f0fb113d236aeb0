// The track clipboard of the built program under real X input: a right click
// opens the track list's menu, Copy then Paste from it duplicates the
// selected track, Backspace deletes after the confirmation, Ctrl+A selects
// every row, and the playlist reopens as it was left.
#include "Desktop.h"
#include "Fixtures.h"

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

QMap<QString, int> geometryOf(const QString& window) { return desktop::windowGeometry(window); }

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

QImage screenArea(const QRect& r) {
  return QGuiApplication::primaryScreen()
      ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
      .toImage();
}

// Waits until the screen in `r` differs from `before` in a few hundredths of
// its pixels at least (a menu or a dialog came up there).
bool waitForChange(const QRect& r, const QImage& before, int timeoutMs = 10000) {
  return desktop::waitUntil(
      [&] {
        const QImage now = screenArea(r);
        int changed = 0;
        for (int y = 0; y < now.height(); y += 4) {
          for (int x = 0; x < now.width(); x += 4) {
            changed += now.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
          }
        }
        // A menu or a box shows its frame and its texts there.
        return changed * 16 * 100 > now.width() * now.height() * 3;
      },
      timeoutMs);
}

// Waits until the screen in `r` holds still (a menu that closed is gone);
// returns what it shows then.
QImage stillArea(const QRect& r) {
  QImage last = screenArea(r);
  desktop::waitUntil([&] {
    desktop::settle(100);
    QImage now = screenArea(r);
    const bool same = now == last;
    last = std::move(now);
    return same;
  });
  return last;
}

class Session {
 public:
  explicit Session(desktop::Program& program) : mProgram(program) {}
  bool start() {
    if (!mProgram.start()) return false;
    if (!desktop::waitUntil(
            [&] {
              const QStringList w = mProgram.windows();
              return w.size() == 1 && geometryOf(w[0])["WIDTH"] >= 1016;
            },
            30000)) {
      return false;
    }
    desktop::settle(500);
    window = mProgram.windows().value(0);
    g = desktop::mainContentGeometry(window);
    desktop::xdo({"windowfocus", "--sync", window});
    return true;
  }
  // The title cell of row r (the list starts 825 from the window's left and
  // 43 from its top, under its heading; rows are 19 high).
  QPoint row(int r) const { return QPoint(g["X"] + 900, g["Y"] + 43 + 23 + 19 * r + 9); }
  bool logged(const QString& line, int timeoutMs = 10000) {
    return desktop::waitUntil([&] { return mProgram.output().contains(line); }, timeoutMs);
  }
  // Right-clicks row r, waits for the menu and screenshots it; then goes
  // `downs` items down and takes that one with Return.
  bool menuChoice(int r, int downs, const QString& screenName) {
    const QRect area(row(r).x(), row(r).y(), 160, 140);
    const QImage before = stillArea(area);
    desktop::click(row(r), 3);
    if (!waitForChange(area, before)) return false;
    desktop::settle(200);
    screenArea(area.adjusted(-20, -10, 20, 10))
        .save(desktop::screensFolder() + "/" + screenName + ".png");
    for (int i = 0; i < downs; ++i) desktop::key("Down");
    desktop::key("Return");
    return true;
  }
  QString window;
  QMap<QString, int> g;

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
                "\n</playlist>\n")
                   .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  for (const char* id : {"t1", "t2", "t3"}) {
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
    ASSERT_TRUE(s.start()) << qPrintable(program.output());

    // Select the first row, open its menu: Copy (Play Track, Cut, Copy).
    desktop::click(s.row(0));
    desktop::settle(300);
    ASSERT_TRUE(s.menuChoice(0, 3, "clipboard-menu-with-selection"))
        << qPrintable(program.output());
    ASSERT_TRUE(s.logged("Copied 1 track(s)")) << qPrintable(program.output());
    // And Paste: the first track again, at the end.
    ASSERT_TRUE(s.menuChoice(0, 4, "clipboard-menu-paste"));
    ASSERT_TRUE(s.logged("Pasted 1 track(s), 0 left out")) << qPrintable(program.output());
    desktop::screenshotOf(s.window.toULongLong(), "clipboard-pasted");

    // Backspace on the second row: the confirmation comes, Return says Yes.
    desktop::click(s.row(1));
    desktop::settle(300);
    const QRect middle(s.g["X"] + 300, s.g["Y"] + 150, 420, 240);
    const QImage before = stillArea(middle);
    desktop::key("BackSpace");
    ASSERT_TRUE(waitForChange(middle, before)) << qPrintable(program.output());
    desktop::screenshotOf(0, "clipboard-delete-confirmation");
    EXPECT_TRUE(QFile::exists(package + "/Media/t2.wav")) << "nothing goes before the answer";
    desktop::key("Return");
    ASSERT_TRUE(s.logged("Deleted 1 track(s)")) << qPrintable(program.output());
    EXPECT_FALSE(QFile::exists(package + "/Media/t2.wav"));

    // Ctrl+A selects the three rows left: each painted as the selected one.
    desktop::click(s.row(0));
    desktop::settle(300);
    const auto colourOf = [&](int r) {
      return screenArea(QRect(s.g["X"] + 830, s.row(r).y(), 1, 1)).pixel(0, 0);
    };
    const QRgb selected = colourOf(0);
    const QRgb unselected[] = {colourOf(1), colourOf(2)};
    desktop::key("ctrl+a");
    ASSERT_TRUE(s.logged("Selected all 3 rows")) << qPrintable(program.output());
    ASSERT_TRUE(desktop::waitUntil([&] { return colourOf(2) == selected; }));
    desktop::screenshotOf(s.window.toULongLong(), "clipboard-select-all");
    for (int r = 1; r < 3; ++r) {
      EXPECT_NE(unselected[r - 1], selected) << "row " << r;
      EXPECT_EQ(colourOf(r), selected) << "row " << r;
    }

    ASSERT_TRUE(desktop::requestClose(s.window.toULongLong()));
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
  ASSERT_TRUE(s.start()) << qPrintable(again.output());
  ASSERT_TRUE(s.logged("Using XML")) << qPrintable(again.output());
  desktop::screenshotOf(s.window.toULongLong(), "clipboard-reopened");
  // Copy marks the playlist changed without changing it: the close then
  // writes what the list shows.
  ASSERT_TRUE(s.menuChoice(2, 3, "clipboard-menu-reopened"));
  ASSERT_TRUE(s.logged("Copied 1 track(s)")) << qPrintable(again.output());
  ASSERT_TRUE(desktop::requestClose(s.window.toULongLong()));
  EXPECT_EQ(again.waitForExit(), 0) << qPrintable(again.output());
  EXPECT_EQ(savedTracks(fixtures::readFile(working)), left);
}
