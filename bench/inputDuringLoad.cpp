// How the window takes input while a track loads, measured from outside the program: the
// built program runs on a private Xvfb server under openbox (outsideWindow.h), a short track
// plays, and a 60-minute WAV is double-clicked; while it loads, a row of the track list is
// clicked and a key typed into the search field, by real X input (XTEST). A probe reads the
// row's and the field's pixels from another X connection every millisecond or so; the time
// until it shows is from the input until the region first looks as it finally does (most of
// the pixels that change have their final values: a text field's blinking caret is a few of
// them). The same click and key are given with no load, beside.
// Lines: `input_during_load_ms ms=N typed_ms=T click_ms=C` (N the worse of the two; each the
// worst of the runs; the target is 100 or less) with the figures with no load and the
// medians beside, and `input_during_load_track_ms` (how long the loads took, to show the
// input came during them).
// Inputs from scripts/bench.sh: CANTAVO_BENCH_DIR holding track-lr.wav (five minutes) and
// track-60min.wav (sixty minutes, 16-bit stereo); CANTAVO_BENCH_RUNS (runs, default 5);
// CANTAVO_BENCH_PROGRAM (another build).
#include "app/modPrefs.h"
#include "compare.h"
#include "outsideWindow.h"
#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace outside;

// The track list's heading row's height in the desktop's style.
constexpr int kHeadingHeight = 17;
// The tracks: a short one that plays, the long one, and rows to click.
constexpr int kTracks = 12;

// Reads a region of the window as often as it can (at least every 2 ms) between watch() and
// stopWatching(), keeping every picture with its time.
class FrameProbe {
 public:
  FrameProbe(const std::string& display, Window window)
      : mProbe(display, window, 1, [this](double t, const XImage& picture) {
          mFrames.emplace_back(
              t, QImage(reinterpret_cast<const uchar*>(picture.data), picture.width, picture.height,
                        picture.bytes_per_line, QImage::Format_RGB32)
                     .copy());
        }) {}
  // Watches `region` (window coordinates) from now on, once a first picture of it is taken.
  void watch(const QRect& region) {
    mProbe.watch(region, [&] { mFrames.clear(); });
    for (const double end = nowMs() + 60000; mProbe.locked([&] { return mFrames.empty(); });
         sleepMs(1)) {
      if (nowMs() > end) fail("the window's pixels cannot be read");
    }
  }
  std::vector<std::pair<double, QImage>> stopWatching() {
    std::vector<std::pair<double, QImage>> frames;
    mProbe.watch(QRect(), [&] { frames = std::move(mFrames); });
    return frames;
  }

 private:
  std::vector<std::pair<double, QImage>> mFrames;
  RegionProbe mProbe;  // last: its thread ends before the frames go
};

// When the pictures first showed the result of the input given at `sent` (ms after it): the
// first picture in which 80 % of the pixels that differ between the last picture before the
// input and the last one taken have their final values. Negative when nothing changed.
double shownAfter(const std::vector<std::pair<double, QImage>>& frames, double sent) {
  if (frames.size() < 2) return -1;
  const QImage* before = &frames.front().second;
  for (const auto& [t, picture] : frames) {
    if (t < sent) before = &picture;
  }
  const QImage& last = frames.back().second;
  std::vector<QPoint> changed;
  for (int y = 0; y < last.height(); ++y) {
    for (int x = 0; x < last.width(); ++x) {
      if (before->pixel(x, y) != last.pixel(x, y)) changed.emplace_back(x, y);
    }
  }
  if (changed.empty()) return -1;
  for (const auto& [t, picture] : frames) {
    if (t < sent) continue;
    size_t final = 0;
    for (const QPoint& p : changed) final += picture.pixel(p) == last.pixel(p) ? 1 : 0;
    if (final * 5 >= changed.size() * 4) return t - sent;
  }
  return -1;
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// `from` in the Media folder as `name`: a hard link (the 60-minute file is 635 MB), else a copy.
void placeMedia(const QString& from, const QString& name, const QString& media) {
  const QString to = media + '/' + name;
  if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
      !QFile::copy(from, to)) {
    fail(("cannot place " + from + " in the playlist").toStdString());
  }
}

// A data home holding the working playlist: "One" (five minutes), "Long" (sixty), and rows
// to click, all of One's file; the program logs.
void writeDataHome(const QString& data, const QString& benchDir) {
  const QString library = data + "/Cantavo 2/Library";
  const QString package = library + "/playlist.cvpp";
  if (!QDir().mkpath(package + "/Media")) fail("cannot make the library");
  placeMedia(benchDir + "/track-lr.wav", "one.wav", package + "/Media");
  placeMedia(benchDir + "/track-60min.wav", "long.wav", package + "/Media");
  QByteArray x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<playlist id=\"bench\" "
      "name=\"Rehearsal\" columns=\"18,200\">\n";
  for (int i = 0; i < kTracks; ++i) {
    const QByteArray name = i == 0 ? "One" : i == 1 ? "Long" : "Row " + QByteArray::number(i);
    x += "\t<track id=\"t" + QByteArray::number(i) + "\" path=\"" +
         (i == 1 ? "long.wav" : "one.wav") + "\" name=\"" + name + "\" time=\"" +
         (i == 1 ? "01:00:00.000" : "00:05:00.000") +
         "\" artist=\"Ensemble\" album=\"Takes\" type=\"WAV\" volume=\"80%\" "
         "tempo=\"100%\" semi=\"0\" cent=\"0\" balance=\"50%\" "
         "bass=\"1200,1200,1200,1200,1200\" treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
    for (int l = 1; l <= 5; ++l) {
      const QByteArray n = QByteArray::number(l);
      x += " loop" + n + "name=\"Loop " + n + "\" loop" + n + "in=\"-1\" loop" + n + "out=\"-1\"";
    }
    x += " markerlabels=\"\" markerlocs=\"\"/>\n";
  }
  x += "</playlist>\n";
  if (!writeFile(package + "/index.xml", x) || !writeFile(library + "/index", "playlist.cvpp\n")) {
    fail("cannot write the playlist");
  }
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  if (!modPrefs::prefsWrite("debug", "1", prefs, QString())) fail("cannot write the preferences");
  modPrefs::closePrefsDB();
}

// The program on the X server, its window found and its places read.
class Session {
 public:
  Session(const std::string& display, const std::string& program, const QString& data)
      : mInput(display) {
    mPid = startProgram(display, program, data, &mLog);
    mMain = waitForMainWindow(mInput.display(), mPid, *mLog, kTracks, 120000);
    mFrames = std::make_unique<FrameProbe>(display, mMain.window);
  }
  ~Session() {
    mFrames.reset();
    stop(mPid, 30000);
    mLog.reset();
  }

  // Plays the track of row `row` (a double-click); once its load has begun, when `begun`,
  // else once it has loaded and its settings show.
  void play(int row, bool begun) {
    const double sent = mInput.click(rowPoint(row), 2);
    for (const double end = nowMs() + 120000;; sleepMs(5)) {
      if (nowMs() > end) fail("the track did not load:\n" + mLog->text());
      if (begun ? mLog->count("Loading track: ", sent) > 0 : loadedSince(sent)) break;
    }
    mSidebar = true;
  }
  // Whether a load begun at or after `since` has ended loaded and its settings show (the ten
  // equaliser bands come last).
  bool loadedSince(double since) const {
    double loaded = 0;
    return mLog->count("Track loaded successfully", since, &loaded) > 0 &&
           mLog->count("Settings sidebar: eqChanged", loaded) >= 10;
  }
  // The time the last load ended loaded, at or after `since` (0 while none has).
  double loadEnded(double since) const {
    double loaded = 0;
    mLog->count("Track loaded successfully", since, &loaded);
    return loaded;
  }

  // A click on row `row`: ms until it shows selected.
  double clickRow(int row) {
    const QRect list = trackListIn(mMain.size, mSidebar);
    const int rowHeight = *mainWindowLayout::kDesign.lstNewPlaylist.defaultRowHeight;
    const QRect region =
        inWindow(QRect(list.left() + 1, list.top() + kHeadingHeight + rowHeight * row + 1,
                       std::min(list.width() - 20, 300), rowHeight - 2));
    mFrames->watch(region);
    const double sent = mInput.click(rowPoint(row));
    sleepMs(250);
    return shown(sent, "a row's selection");
  }
  // The search field clicked, then a key typed into it: ms until the letter shows.
  double typeInSearch() {
    const QRect field = placed(mainWindowLayout::kDesign.txtSearch.place, mMain.size);
    mInput.click(at(field.center()));
    sleepMs(200);  // the focus ring drawn
    mFrames->watch(inWindow(field.adjusted(3, 3, -3, -3)));
    const double sent = mInput.keys({"w"});
    sleepMs(250);
    return shown(sent, "the typed letter");
  }
  // The search emptied (Ctrl+A, Backspace): the whole list shows again.
  void clearSearch() {
    const double sent = mInput.keys({"Control_L", "a"});
    mInput.keys({"BackSpace"});
    for (const double end = nowMs() + 60000; mLog->count("Search field \"\" after key", sent) == 0;
         sleepMs(5)) {
      if (nowMs() > end) fail("the search was not cleared:\n" + mLog->text());
    }
    sleepMs(200);
  }
  double now() const { return nowMs(); }
  // When the last input measured showed.
  double lastShown() const { return mLastShown; }

 private:
  double shown(double sent, const char* what) {
    const double ms = shownAfter(mFrames->stopWatching(), sent);
    if (ms < 0) fail(std::string(what) + " never showed:\n" + mLog->text());
    mLastShown = sent + ms;
    return ms;
  }
  QPoint at(QPoint content) const { return mMain.origin + QPoint(0, mMain.contentTop) + content; }
  QRect inWindow(const QRect& content) const { return content.translated(0, mMain.contentTop); }
  QPoint rowPoint(int r) const {
    const QRect list = trackListIn(mMain.size, mSidebar);
    const int rowHeight = *mainWindowLayout::kDesign.lstNewPlaylist.defaultRowHeight;
    return at(QPoint(list.left() + 18 + 100,
                     list.top() + kHeadingHeight + rowHeight * r + rowHeight / 2));
  }

  Input mInput;
  pid_t mPid = -1;
  std::unique_ptr<Log> mLog;
  MainWindow mMain;
  bool mSidebar = false;
  double mLastShown = 0;
  std::unique_ptr<FrameProbe> mFrames;
};

double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  gBenchName = "input_during_load";
  const std::string program = outside::programUnderBench();
  const QString benchDir = qEnvironmentVariable("CANTAVO_BENCH_DIR");
  if (benchDir.isEmpty() || !QFile::exists(benchDir + "/track-60min.wav")) {
    fail("CANTAVO_BENCH_DIR holds no track-60min.wav");
  }
  const int runs = std::max(1, qEnvironmentVariableIntValue("CANTAVO_BENCH_RUNS") > 0
                                   ? qEnvironmentVariableIntValue("CANTAVO_BENCH_RUNS")
                                   : 5);

  std::string display;
  pid_t xvfb = -1, openbox = -1;
  if (!startDesktop(&display, &xvfb, &openbox)) fail("Xvfb or openbox did not start");
  // Beside the bench's files: the long track is linked, not copied, into the playlist.
  QTemporaryDir home(benchDir + "/input-during-load-XXXXXX");
  writeDataHome(home.path() + "/data", benchDir);

  std::vector<double> typed, click, idleTyped, idleClick, loads;
  {
    Session s(display, program, home.path() + "/data");
    s.play(0, false);
    for (int run = 0; run < runs; ++run) {
      // With no load: the short track plays.
      idleClick.push_back(s.clickRow(2 + run % (kTracks - 2)));
      idleTyped.push_back(s.typeInSearch());
      s.clearSearch();
      s.play(0, false);  // the search unloaded it
      // During the long track's load, the short one playing.
      const double began = s.now();
      s.play(1, true);
      click.push_back(s.clickRow(2 + (run + 1) % (kTracks - 2)));
      typed.push_back(s.typeInSearch());
      const double inputEnded = s.lastShown();
      for (const double end = s.now() + 300000; !s.loadedSince(began); sleepMs(10)) {
        if (s.now() > end) fail("the long track did not load");
      }
      const double ended = s.loadEnded(began);
      if (ended < inputEnded) {
        fail(
            "the long track had loaded before the input was measured: the figures would not "
            "be of input during a load");
      }
      loads.push_back(ended - began);
      s.clearSearch();
      s.play(0, false);
    }
  }
  stop(openbox, 5000);
  stop(xvfb, 5000);

  std::printf(
      "input_during_load_ms ms=%.0f typed_ms=%.0f click_ms=%.0f no_load_typed_ms=%.0f "
      "no_load_click_ms=%.0f (the worst of %d runs during a 60-minute WAV's load and with no "
      "load, seen from outside; medians %.0f, %.0f, %.0f and %.0f; the target is 100 or less)\n",
      std::max(worst(typed), worst(click)), worst(typed), worst(click), worst(idleTyped),
      worst(idleClick), runs, bench::median(typed), bench::median(click), bench::median(idleTyped),
      bench::median(idleClick));
  std::printf(
      "input_during_load_track_ms median=%.0f shortest=%.0f (the long track's loads, from the "
      "double-click until loaded: the input was given and shown within them)\n",
      bench::median(loads), *std::min_element(loads.begin(), loads.end()));
  return 0;
}
