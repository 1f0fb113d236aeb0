// The track list of the built program under real X input: a double-click
// plays a row, a title edited in place and a row dragged to a new place are
// what the closing save writes.
#include "Desktop.h"
#include "Fixtures.h"

#include "app/modPrefs.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>

namespace {

// X, Y and WIDTH of an X window.
QMap<QString, int> geometryOf(const QString& window) {
  QProcess p;
  p.start("xdotool", {"getwindowgeometry", "--shell", window});
  p.waitForFinished(5000);
  QMap<QString, int> out;
  for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
    const qsizetype eq = line.indexOf('=');
    if (eq > 0) out[line.left(eq)] = line.mid(eq + 1).toInt();
  }
  return out;
}

QString track(const QString& id, const QString& title) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + title +
              "\" time=\"00:00:01.000\" artist=\"A\" album=\"B\" type=\"WAV\" "
              "volume=\"50%\" tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// The track ids of a saved document, in its order.
QStringList savedOrder(const QByteArray& xml) {
  QStringList ids;
  const QRegularExpression re("<track id=\"([^\"]+)\"");
  for (auto it = re.globalMatch(QString::fromUtf8(xml)); it.hasNext();)
    ids << it.next().captured(1);
  return ids;
}

}  // namespace

TEST(TrackListDesktop, DoubleClickPlaysAndEditsAndDragsAreSaved) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString library = data + "/Cantavo 2/Library";
  const QString working = library + "/playlist.cvpp/index.xml";
  ASSERT_TRUE(fixtures::writeFile(
      working, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                "name=\"Rehearsal\" columns=\"18,200\">\n" +
                track("t1", "First") + "\n" + track("t2", "second") + "\n" + track("t3", "Third") +
                "\n</playlist>\n")
                   .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  QDir().mkpath(library + "/playlist.cvpp/Media");
  for (const char* id : {"t1", "t2", "t3"}) {
    ASSERT_EQ(fixtures::makeTone(library + "/playlist.cvpp/Media/" + id + ".wav", 1.0), "");
  }
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();

  desktop::Program program(data);
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        const QStringList w = program.windows();
        return w.size() == 1 && geometryOf(w[0])["WIDTH"] >= 1016;
      },
      30000))
      << qPrintable(program.output());
  desktop::settle(500);
  const QString window = program.windows().value(0);
  const QMap<QString, int> g = geometryOf(window);
  desktop::xdo({"windowfocus", "--sync", window});
  // A row's title cell: the list starts 825 from the window's left and 43
  // from its top, under its heading row; rows are 19 high.
  auto row = [&](int r, int dy = 0) {
    return QPoint(g["X"] + 900, g["Y"] + 43 + 23 + 19 * r + 9 + dy);
  };

  // Double-click the first row: it plays.
  desktop::doubleClick(row(0));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return program.output().contains("Track loaded successfully"); }, 20000))
      << qPrintable(program.output());
  EXPECT_TRUE(program.output().contains("t1.wav"));

  // Click the second row, then its title again: the editor opens after 750 ms.
  desktop::click(row(1));
  desktop::settle(600);
  desktop::click(row(1));
  desktop::settle(1500);
  desktop::key("ctrl+a");
  desktop::type("Second");  // a change of letter case only
  desktop::key("Return");
  desktop::settle(300);

  // Drag the first row below the last one. A loaded machine may lose the
  // press of a drag; the program logs the order it takes from the list, so a
  // drag that did not land is made again.
  const QString reordered = QStringLiteral("Playlist order taken from the track list");
  for (int attempt = 0; attempt < 3 && !program.output().contains(reordered); ++attempt) {
    desktop::click(row(0));
    desktop::settle(300);
    desktop::drag(row(0), row(2, 7), 12);
    desktop::waitUntil([&] { return program.output().contains(reordered); }, 5000);
  }
  ASSERT_TRUE(program.output().contains(reordered)) << qPrintable(program.output());

  ASSERT_TRUE(desktop::requestClose(window.toULongLong()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  const QByteArray saved = fixtures::readFile(working);
  EXPECT_EQ(savedOrder(saved), QStringList({"t2", "t3", "t1"})) << saved.constData();
  EXPECT_TRUE(saved.contains("name=\"Second\"")) << saved.constData();
}
