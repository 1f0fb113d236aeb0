// The transport under real X input. The built program with a generated playlist: Play,
// Pause (the clock stands still), fast forward held down, Next (the playing mark moves and
// the track plays), and tracks that end moving on as the repeat mode says. The repeat and
// Shuffle buttons' looks in the light and the dark appearance, clicked in the main window.
#include "Desktop.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/FileTypes.h"
#include "app/general.h"
#include "app/modPrefs.h"
#include "app/securityScopedBookmarks.h"
#include "library/playlist/PlaylistFixture.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/windowPalettes.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SystemColors.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

QString track(const QString& id, const QString& title, const QString& time) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + title + "\" time=\"" +
              time +
              "\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" tempo=\"100%\" semi=\"0\" "
              "cent=\"0\" balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" "
              "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l)
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"-1\" loop%1out=\"-1\"").arg(l);
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// A click at `p`. The pointer first steps aside: a synchronous move to where the pointer
// already is waits for a motion that never comes.
void clickAt(QPoint p) {
  desktop::moveTo(p + QPoint(4, 0));
  desktop::click(p);
}

// What the program shows of its window, without saving it.
QImage grab(const QString& window) {
  return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
}

// The file names of the program's track loads, in order.
QStringList loads(const QString& log) {
  QStringList files;
  const QRegularExpression re("Loading track: [^\\n]*/([^/\\n]+)\\n");
  for (auto it = re.globalMatch(log); it.hasNext();) files << it.next().captured(1);
  return files;
}

// The times the held fast forward went to, in order.
QList<double> forwardSteps(const QString& log) {
  QList<double> times;
  const QRegularExpression re("Forward to (\\d\\d):(\\d\\d):(\\d\\d)\\.(\\d\\d\\d)");
  for (auto it = re.globalMatch(log); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    times << m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt() +
                 m.captured(4).toInt() / 1000.0;
  }
  return times;
}

// How many colours a region holds: one for a plain background.
int colours(const QImage& image, const QRect& r) {
  QSet<QRgb> seen;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) seen.insert(image.pixel(x, y));
  return static_cast<int>(seen.size());
}

}  // namespace

TEST(TransportDesktop, TheBuiltProgramPlaysPausesWindsAndMovesOn) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir home;
  const QString data = home.path() + "/data";
  const QString package = fixtures::writeOnePlaylistLibrary(
      data, "Rehearsal",
      {track("t1", "Long", "00:00:40.000"), track("t2", "Middle", "00:00:04.000"),
       track("t3", "Short", "00:00:01.500")});
  ASSERT_FALSE(package.isEmpty());
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t1.wav", 40, 220), "");
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t2.wav", 4, 330), "");
  ASSERT_EQ(fixtures::makeTone(package + "/Media/t3.wav", 1.5, 440), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();

  desktop::Program program(data);
  qputenv("CANTAVO_LOG", "stderr");
  qputenv("CANTAVO_AUDIO", "null");
  ASSERT_TRUE(program.start());
  desktop::ProgramWindow w;
  ASSERT_TRUE(w.waitForReady(program, 3)) << qPrintable(program.output());
  const QString window = w.id();
  // The toolbar's buttons, the clock and the track title where the design
  // puts them; the playing mark's place in a row's first cell.
  const auto& design = mainWindowLayout::kDesign;
  const QPoint play = w.centreOf(design.butPlay.place), next = w.centreOf(design.butFF.place);
  const QPoint repeat = w.centreOf(design.butLoop.place);
  const QPoint shuffle = w.centreOf(design.butShuffle.place);
  const QRect clock =
      w.inWindow(QRect(w.placed(design.labTime.place).topLeft() + QPoint(2, 2), QSize(110, 16)));
  const QRect title =
      w.inWindow(QRect(w.placed(design.labTrack.place).topLeft() + QPoint(2, 3), QSize(200, 14)));
  const QRect playButton = w.inWindow(w.placed(design.butPlay.place));
  const QRect repeatButton = w.inWindow(w.placed(design.butLoop.place));
  const QRect shuffleButton = w.inWindow(w.placed(design.butShuffle.place));
  const auto markCell = [&](int r) {
    return w.inWindow(QRect(w.trackRowRect(r).topLeft() + QPoint(1, 3), QSize(13, 13)));
  };
  const auto count = [&](const QString& text) { return program.output().count(text); };
  const auto region = [&](const QRect& r) { return grab(window).copy(r); };
  // The window shows the focused palette once its buttons are drawn in its
  // colour (the light appearance of this desktop).
  const QRgb focusedButton = windowPalettes::windowPalette(true, false).colButtonImage.rgb();
  ASSERT_TRUE(desktop::waitUntil([&] {
    const QImage button = region(playButton);
    for (int y = 0; y < button.height(); ++y)
      for (int x = 0; x < button.width(); ++x)
        if ((button.pixel(x, y) & 0xFFFFFF) == (focusedButton & 0xFFFFFF)) return true;
    return false;
  }));
  const QImage start = desktop::screenshotOf(w.xid(), "transport-start");

  // Play: the first row loads and the clock runs.
  clickAt(play);
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Playing Track") == 1; }, 60000))
      << qPrintable(program.output());
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(program.output()).size() == 1; }, 60000))
      << qPrintable(program.output());
  EXPECT_EQ(loads(program.output()), QStringList({"t1.wav"}));
  QImage shown = region(clock);
  EXPECT_TRUE(desktop::waitUntil([&] { return region(clock) != shown; }, 60000));
  desktop::screenshotOf(w.xid(), "transport-playing");

  // Pause: the clock stands still.
  clickAt(play);
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Stopping Track") == 1; }, 60000));
  // The last tick's label may still be painted once the pause is logged: once the
  // program has handled and drawn all that, nothing more.
  ASSERT_TRUE(desktop::waitForHandled(w.xid()));
  shown = region(clock);
  EXPECT_FALSE(desktop::waitUntil([&] { return region(clock) != shown; }, 1500));
  EXPECT_EQ(region(playButton), start.copy(playButton));  // the play look again

  // Fast forward held down: two seconds per repeat; the release changes no track.
  desktop::moveTo(next);
  desktop::press();
  EXPECT_TRUE(
      desktop::waitUntil([&] { return forwardSteps(program.output()).size() >= 3; }, 60000));
  desktop::release();
  clickAt(play);
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Playing Track") == 2; }, 60000));
  const QList<double> steps = forwardSteps(program.output());
  ASSERT_GE(steps.size(), 3);
  for (qsizetype i = 1; i < steps.size(); ++i) EXPECT_NEAR(steps[i] - steps[i - 1], 2.0, 1e-9);
  EXPECT_EQ(loads(program.output()), QStringList({"t1.wav"}));
  desktop::screenshotOf(w.xid(), "transport-wound");

  // Next: the playing mark moves to the second row, which plays.
  clickAt(next);
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(program.output()).size() == 2; }, 60000));
  EXPECT_EQ(loads(program.output()).last(), "t2.wav");
  EXPECT_TRUE(desktop::waitUntil(
      [&] {
        const QImage now = grab(window);
        return colours(now, markCell(1)) > 3 && colours(now, markCell(0)) == 1 &&
               colours(now, markCell(2)) == 1;
      },
      60000));
  shown = region(clock);
  EXPECT_TRUE(desktop::waitUntil([&] { return region(clock) != shown; }, 3000));
  desktop::screenshotOf(w.xid(), "transport-next");

  // Repeat off: the second track ends, the third follows, and after it nothing is loaded.
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(program.output()).size() == 3; }, 60000));
  EXPECT_EQ(loads(program.output()).last(), "t3.wav");
  EXPECT_TRUE(desktop::waitUntil(
      [&] {
        return region(title) == start.copy(title) && region(playButton) == start.copy(playButton);
      },
      60000));
  desktop::screenshotOf(w.xid(), "transport-ended");

  // Repeat all: the last row, once ended, wraps to the first.
  const QImage off = region(repeatButton);
  clickAt(repeat);
  ASSERT_TRUE(desktop::waitUntil([&] { return region(repeatButton) != off; }, 60000));
  const QImage all = region(repeatButton);
  desktop::screenshotOf(w.xid(), "transport-repeat-all");
  clickAt(w.trackRow(2));
  clickAt(play);
  // The wrap's load ended (the window takes no click while a track loads).
  ASSERT_TRUE(desktop::waitUntil(
      [&] {
        return loads(program.output()).size() == 5 && count("Track loaded successfully") == 5;
      },
      60000))
      << qPrintable(program.output());
  EXPECT_EQ(loads(program.output()).mid(3), QStringList({"t3.wav", "t1.wav"}));
  clickAt(play);
  ASSERT_TRUE(desktop::waitUntil([&] { return count("Stopping Track") == 2; }, 60000));

  // Repeat one: a track that ends starts again.
  clickAt(repeat);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return region(repeatButton) != all && region(repeatButton) != off; }, 60000));
  desktop::screenshotOf(w.xid(), "transport-repeat-one");
  desktop::doubleClick(w.trackRow(2));
  ASSERT_TRUE(desktop::waitUntil([&] { return loads(program.output()).size() == 6; }, 60000));
  EXPECT_TRUE(desktop::waitUntil([&] { return count("Track repeated") >= 2; }, 60000));
  EXPECT_EQ(loads(program.output()).size(), 6);
  clickAt(repeat);
  EXPECT_TRUE(desktop::waitUntil([&] { return region(repeatButton) == off; }, 60000));

  // Shuffle latches its lit look and lets it go.
  const QImage plain = region(shuffleButton);
  clickAt(shuffle);
  EXPECT_TRUE(desktop::waitUntil([&] { return region(shuffleButton) != plain; }, 60000));
  desktop::screenshotOf(w.xid(), "transport-shuffle");
  clickAt(shuffle);
  EXPECT_TRUE(desktop::waitUntil([&] { return region(shuffleButton) == plain; }, 60000));

  ASSERT_TRUE(desktop::requestClose(w.xid()));
  EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
}

namespace {}  // namespace

TEST(TransportDesktop, RepeatAndShuffleLooksInTheLightAndTheDark) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  QTemporaryDir dir;
  LibraryFixture::openableLibrary(dir.path(), {"t1"});
  frmNewMain& w = frmNewMain::instance();
  w.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  desktop::showActive(w.widget());

  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    w.setTheme(1);
    w.Refresh();
    const QString look = dark ? "dark" : "light";
    const QPoint repeat = desktop::centreOf(w.butLoop.widget());
    const QPoint shuffle = desktop::centreOf(w.butShuffle.widget());
    const auto button = [&](borderlessButton& b) {
      return w.widget()
          ->grab(QRect(b.widget()->mapTo(w.widget(), QPoint(0, 0)), b.widget()->size()))
          .toImage();
    };
    const QImage off = button(w.butLoop);
    // Off, all, one, off: each press a new look, the third back to the first.
    const char* names[] = {"all", "one", "off"};
    std::vector<QImage> seen{off};
    for (int press = 0; press < 3; ++press) {
      clickAt(repeat);
      ASSERT_TRUE(desktop::waitUntil([&] { return general::intRepeat == (press + 1) % 3; }, 60000));
      seen.push_back(button(w.butLoop));
      desktop::screenshot(w.widget(), QString("transport-repeat-%1-%2").arg(names[press], look));
    }
    EXPECT_NE(seen[1], seen[0]);
    EXPECT_NE(seen[2], seen[1]);
    EXPECT_NE(seen[2], seen[0]);
    EXPECT_EQ(seen[3], seen[0]);
    // The lit looks carry the palette's highlight colour, the plain one does not.
    const QColor lit = w.butPlay.imageColorHighlight();
    const auto hasLit = [&](const QImage& image) {
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          const QColor c = image.pixelColor(x, y);
          if (std::abs(c.red() - lit.red()) + std::abs(c.green() - lit.green()) +
                  std::abs(c.blue() - lit.blue()) <
              40)
            return true;
        }
      return false;
    };
    EXPECT_FALSE(hasLit(seen[0]));
    EXPECT_TRUE(hasLit(seen[1]));
    EXPECT_TRUE(hasLit(seen[2]));

    const QImage plain = button(w.butShuffle);
    clickAt(shuffle);
    ASSERT_TRUE(desktop::waitUntil([&] { return general::boolRandom; }, 60000));
    EXPECT_TRUE(hasLit(button(w.butShuffle)));
    desktop::screenshot(w.widget(), "transport-shuffle-" + look);
    clickAt(shuffle);
    ASSERT_TRUE(desktop::waitUntil([&] { return !general::boolRandom; }, 60000));
    EXPECT_EQ(button(w.butShuffle), plain);
  }
  fw::followAppearance(false);
  general::boolDirty = false;
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
