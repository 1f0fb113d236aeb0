// The waveform views of the built program right after a track loads, before any other
// input: a track with two loops is double-clicked in the track list, and the detail view
// shows its waveform and both loops at once, in the light and in the dark appearance; the
// next track replaces it whole; a switch of the desktop's appearance draws the waveform
// pictures again in the new colours.
//
// The program asks the desktop portal for the appearance over D-Bus: the test runs a private
// session bus and answers as the portal there, and announces a switch as the portal does.
#include "Desktop.h"
#include "FakePortal.h"
#include "Fixtures.h"
#include "ProgramWindow.h"

#include "app/modPrefs.h"
#include "platform/framework/FolderItem.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <optional>

namespace {

using fakePortal::PortalBus;

// A track element; `edges` are the five loops' in and out times ("-1" unset).
QString track(const QString& id, const QString& name, const char* const (&edges)[5][2]) {
  QString s = "<track id=\"" + id + "\" path=\"" + id + ".wav\" name=\"" + name +
              "\" time=\"00:01:00.000\" artist=\"A\" album=\"B\" type=\"WAV\" volume=\"50%\" "
              "tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
              "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l) {
    s += QString(" loop%1name=\"Loop %1\" loop%1in=\"%2\" loop%1out=\"%3\"")
             .arg(l)
             .arg(edges[l - 1][0], edges[l - 1][1]);
  }
  return s + " markerlabels=\"\" markerlocs=\"\" />";
}

// A library whose working playlist holds two tracks of 60 s. The first: tone, then silence
// from 30 s, with loops 1 (6 to 14 s) and 3 (33 to 41 s). The second: silence, then tone
// from 30 s, with loop 2 (20 to 28 s) only.
void writeLibrary(const QString& data) {
  const QString library = data + "/Cantavo 2/Library";
  const char* const first[5][2] = {
      {"6", "14"}, {"-1", "-1"}, {"33", "41"}, {"-1", "-1"}, {"-1", "-1"}};
  const char* const second[5][2] = {
      {"-1", "-1"}, {"20", "28"}, {"-1", "-1"}, {"-1", "-1"}, {"-1", "-1"}};
  ASSERT_TRUE(
      fixtures::writeFile(library + "/playlist.cvpp/index.xml",
                          ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"playlist\" "
                           "name=\"Rehearsal\" columns=\"18,200\">\n" +
                           track("t1", "Tone first", first) + "\n" +
                           track("t2", "Tone last", second) + "\n</playlist>\n")
                              .toUtf8()));
  ASSERT_TRUE(fixtures::writeFile(library + "/index", "playlist.cvpp\n"));
  const QString media = library + "/playlist.cvpp/Media/";
  ASSERT_TRUE(QDir().mkpath(media));
  ASSERT_EQ(fixtures::makeSequence(media + "t1.wav", {{220, 30}, {0, 30}}).toStdString(), "");
  ASSERT_EQ(fixtures::makeSequence(media + "t2.wav", {{0, 30}, {220, 30}}).toStdString(), "");
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  ASSERT_TRUE(modPrefs::prefsWrite("debug", "1", prefs, QString()));
  modPrefs::closePrefsDB();
}

bool near(QRgb pixel, QRgb want, int tolerance = 6) {
  return std::abs(qRed(pixel) - qRed(want)) <= tolerance &&
         std::abs(qGreen(pixel) - qGreen(want)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
}

// A run of columns [first, last] of one row.
struct Span {
  int first = -1;
  int last = -1;
  int width() const { return first < 0 ? 0 : last - first + 1; }
  double centre() const { return (first + last) / 2.0; }
};

// The waveform views' columns in the window at its design size (the sidebar on the left and
// the track list on the right have coloured parts of their own).
constexpr int kViewsLeft = 240;
constexpr int kViewsRight = 824;

// The longest run of pixels of row `y`, between the views' columns, that `is` accepts.
Span longestRun(const QImage& shot, int y, const std::function<bool(QRgb)>& is) {
  Span best, run;
  for (int x = kViewsLeft; x <= std::min(kViewsRight, shot.width() - 1); ++x) {
    if (is(shot.pixel(x, y))) {
      if (run.first < 0) run.first = x;
      run.last = x;
      if (run.width() > best.width()) best = run;
    } else {
      run = Span();
    }
  }
  return best;
}

bool reddish(QRgb p) { return qRed(p) > qGreen(p) + 40 && qRed(p) > qBlue(p) + 40; }
bool greenish(QRgb p) { return qGreen(p) > qRed(p) + 30 && qGreen(p) > qBlue(p) + 30; }
bool bluish(QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 30; }

// The detail view's layout in the window at its design size: the canvas begins at y 42, its
// loop band is rows 31 to 61 and its waveform picture starts at row 63; unzoomed it spans the
// overview, whose waveform picture lies in the window's last rows.
constexpr int kDetailTop = 42;
constexpr int kLoopBandRow = kDetailTop + 46;
constexpr int kDetailPictureTop = kDetailTop + 63;
// A row of the detail picture that the tone fills and silence leaves clear (away from the
// centre line).
constexpr int kWaveformRow = kDetailPictureTop + 60;
// The middle row of the detail view's scroll bar (15 high, from y 480).
constexpr int kScrollBarRow = 487;

int lightness(const QImage& shot, int x, int y) { return QColor(shot.pixel(x, y)).lightness(); }

bool waveformColour(QRgb p) { return near(p, qRgb(0x84, 0x95, 0xA6)); }

// Whether every column of `run` shows the tone's waveform in the detail picture.
bool waveformUnder(const QImage& shot, const Span& run) {
  if (run.width() <= 0) return false;
  for (int x = run.first; x <= run.last; ++x) {
    if (!waveformColour(shot.pixel(x, kWaveformRow))) return false;
  }
  return true;
}

// What the detail view shows of the first track: both loops in the loop band, loop 3 as far
// from loop 1 as their times say, and the tone's waveform under loop 1, which lies in the
// tone's half.
struct DetailView {
  Span loop1, loop3;
  bool waveform = false;
  bool shown() const {
    if (loop1.width() < 20 || std::abs(loop1.width() - loop3.width()) > 3) return false;
    // 8 s wide each, 27 s apart.
    return std::abs((loop3.centre() - loop1.centre()) - loop1.width() * 27.0 / 8.0) < 4 && waveform;
  }
};

DetailView detailView(const QImage& shot) {
  DetailView v;
  v.loop1 = longestRun(shot, kLoopBandRow, reddish);
  v.loop3 = longestRun(shot, kLoopBandRow, greenish);
  v.waveform = waveformUnder(shot, v.loop1);
  return v;
}

// How many pixels of column x, in the window's last 90 rows, are of `colour`.
int countInOverview(const QImage& shot, int x, QRgb colour) {
  int n = 0;
  for (int y = shot.height() - 90; y < shot.height(); ++y) n += near(shot.pixel(x, y), colour);
  return n;
}

class WaveformProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    ASSERT_TRUE(bus.start()) << "no private session bus";
    writeLibrary(data());
  }
  QString data() const { return home.path() + "/data"; }

  // Starts the program, waits for its window at the design size and double-clicks the
  // track's row: the only input before the views are read.
  void startAndLoad() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    qputenv("CANTAVO_LOG", "stderr");
    qputenv("CANTAVO_AUDIO", "null");
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(w.waitForReady(program, 2)) << qPrintable(program.output());
    window = w.xid();
    playRow(0);
  }

  // Double-clicks row `row` of the track list and waits for its load.
  void playRow(int row) {
    const int loadsBefore = program.output().count("Track loaded successfully");
    desktop::doubleClick(w.trackRow(row));
    ASSERT_TRUE(desktop::waitUntil(
        [&] { return program.output().count("Track loaded successfully") > loadsBefore; }, 60000))
        << qPrintable(program.output());
  }

  // The window's content as the screen shows it, in the controls' coordinates.
  QImage grab() const {
    return content(
        QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage());
  }
  // The content area of a picture of the whole window (the menu bar above it cut off).
  QImage content(const QImage& shot) const {
    return shot.copy(w.inWindow(QRect(QPoint(0, 0), w.content().size())));
  }

  // Waits until the detail view shows the track; returns the last screenshot.
  QImage waitForDetailView(const QString& name, DetailView& view) {
    QImage shot;
    desktop::waitUntil(
        [&] {
          shot = grab();
          view = detailView(shot);
          return view.shown();
        },
        60000);
    return content(desktop::screenshotOf(window, name));
  }

  void quit() {
    ASSERT_TRUE(desktop::requestClose(window));
    EXPECT_EQ(program.waitForExit(), 0) << qPrintable(program.output());
  }

  QTemporaryDir home;
  PortalBus bus;
  desktop::Program program{home.path() + "/data"};
  desktop::ProgramWindow w;
  qulonglong window = 0;
};

TEST_F(WaveformProgram, TheDetailViewShowsTheLoadedTrackAndItsLoopsAtOnceThenFollowsTheAppearance) {
  bus.answerDark(false);
  startAndLoad();
  DetailView view;
  QImage shot = waitForDetailView("program-waveform-loaded-light", view);
  ASSERT_TRUE(view.shown()) << "loop 1 " << view.loop1.first << "-" << view.loop1.last
                            << ", loop 3 " << view.loop3.first << "-" << view.loop3.last
                            << ", waveform " << view.waveform;
  // The overview's picture in the light colour, at 20 s (in the tone, outside both loops).
  const int at20 = static_cast<int>(view.loop1.centre() + view.loop1.width() * 10.0 / 8.0);
  EXPECT_GE(countInOverview(shot, at20, qRgb(0xC3, 0xC3, 0xC3)), 20);
  // The silent half: the light picture's ground above its centre line.
  EXPECT_TRUE(near(shot.pixel(static_cast<int>(view.loop3.centre()), kDetailPictureTop + 20),
                   qRgb(0xFF, 0xFF, 0xFF)));
  // The scroll bar under the detail view wears the light appearance.
  EXPECT_GT(lightness(shot, static_cast<int>(view.loop3.centre()), kScrollBarRow), 200);

  // The desktop turns dark: the pictures are drawn again in the dark colours, the detail
  // view shows the track in them and its scroll bar follows, as the standard controls do.
  // The overview and the detail view repaint on their own turns: wait for both.
  const auto switchedDark = [&](const QImage& image) {
    return countInOverview(image, at20, qRgb(0x26, 0x44, 0x6C)) >= 20 &&
           detailView(image).shown() &&
           near(image.pixel(static_cast<int>(view.loop3.centre()), kDetailPictureTop + 20),
                qRgb(0x29, 0x2A, 0x2C)) &&
           lightness(image, static_cast<int>(view.loop3.centre()), kScrollBarRow) < 110;
  };
  bus.setDark(true);
  EXPECT_TRUE(desktop::waitUntil([&] { return switchedDark(grab()); }, 60000))
      << qPrintable(program.output());
  shot = content(desktop::screenshotOf(window, "program-waveform-switched-dark"));
  EXPECT_TRUE(switchedDark(shot));
  quit();
}

TEST_F(WaveformProgram, InTheDarkTheDetailViewShowsTheLoadedTrackAtOnceAndTheNextOneWhole) {
  bus.answerDark(true);
  startAndLoad();
  DetailView view;
  const QImage shot = waitForDetailView("program-waveform-loaded-dark", view);
  ASSERT_TRUE(view.shown()) << "loop 1 " << view.loop1.first << "-" << view.loop1.last
                            << ", loop 3 " << view.loop3.first << "-" << view.loop3.last
                            << ", waveform " << view.waveform;
  const int at20 = static_cast<int>(view.loop1.centre() + view.loop1.width() * 10.0 / 8.0);
  EXPECT_GE(countInOverview(shot, at20, qRgb(0x26, 0x44, 0x6C)), 20);
  EXPECT_TRUE(near(shot.pixel(static_cast<int>(view.loop3.centre()), kDetailPictureTop + 20),
                   qRgb(0x29, 0x2A, 0x2C)));
  EXPECT_LT(lightness(shot, static_cast<int>(view.loop3.centre()), kScrollBarRow), 110);

  // The second track replaces the first in the detail view at once: its loop 2 and its tone
  // (from 30 s) show, and nothing of the first track's loops or waveform stays.
  playRow(1);
  const double perSecond = view.loop1.width() / 8.0;
  Span loop2;
  QImage second;
  const bool replaced = desktop::waitUntil(
      [&] {
        second = grab();
        loop2 = longestRun(second, kLoopBandRow, bluish);
        return std::abs(loop2.centre() - (view.loop1.centre() + 14 * perSecond)) < 3 &&
               std::abs(loop2.width() - view.loop1.width()) <= 3 &&
               longestRun(second, kLoopBandRow, reddish).width() == 0 &&
               longestRun(second, kLoopBandRow, greenish).width() == 0 &&
               waveformUnder(second, view.loop3) &&
               !waveformColour(second.pixel(static_cast<int>(view.loop1.centre()), kWaveformRow));
      },
      60000);
  desktop::screenshotOf(window, "program-waveform-second-track-dark");
  EXPECT_TRUE(replaced) << "loop 2 " << loop2.first << "-" << loop2.last << ", loop 1 was "
                        << view.loop1.first << "-" << view.loop1.last << ", loop 3 was "
                        << view.loop3.first << "-" << view.loop3.last << ", red "
                        << longestRun(second, kLoopBandRow, reddish).width() << ", green "
                        << longestRun(second, kLoopBandRow, greenish).width() << ", tone "
                        << waveformUnder(second, view.loop3);
  quit();
}

}  // namespace
