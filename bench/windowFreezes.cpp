// What the user feels of the track list's commands and of a track switch, measured from
// outside the program: the built program runs on a private Xvfb server under openbox,
// each command is given by real X input (XTEST), and two probes watch its window from
// other X connections of this process:
//  - a ping probe sends the window a window manager's _NET_WM_PING every 20 ms, each
//    without waiting for the last one's answer; the program answers from its event loop,
//    so the longest gap between two answers is the longest the window stood still (it
//    could not paint or take input meanwhile). A command's freeze is the longest gap from
//    its input until it has settled: its result shown, any save it started ended, the
//    window answering again.
//  - a picture probe reads the pixels of the part of the window that shows the result
//    (the track list's rows, or the playing track's title) every 2 ms; the time until the
//    result shows is from the input until that part last changed before it settled.
// Each process opens its playlist of 5,000 or 200,000 tracks (written anew for it, each
// track's values its own; 1,000 more tracks to copy and paste, whose media files of
// 64 KiB exist) and gives every command once in the order below: each figure includes a
// fresh process's first run right after the open. Several processes per size; the
// headline of each command is the worst freeze over the runs at 200,000 tracks:
//   track_switch     a double-click, while a track plays, on a 5-minute MP3 never loaded
//                    before, set to tempo 80 % and +2 semitones (twice per process, two
//                    different tracks: the first switch and the second); shown: the title
//                    in the window's toolbar and the track's settings in the sidebar
//   sort_first       the first click on the titles' heading after the open; sort: later
//                    clicks on it
//   delete_1         Delete on one selected row (the question switched off in the
//                    preferences, so that the figure is the command's, not the answer's)
//   search_type      the first key of a search typed after that Delete (it matches 2 %
//                    of the tracks); search_clear: after a sort and that Delete, the
//                    same search (all its letters typed) selected and erased with
//                    Backspace, the whole list shown again
//   select_page      Shift+Page Down from a selected row, building a selection (three
//                    presses per process)
//   paste_1000       Ctrl+V of 1,000 tracks copied from the playlist (Ctrl+C), pasted
//                    below a selected row: from the key until the list has repainted, the
//                    save after it in the freeze
//   cut_5000         Ctrl+X of 5,000 search results (a search matching them, Ctrl+A)
// Lines: for each command and size, `window_COMMAND_SIZE shown_ms=… longest_block_ms=…`
// (worst of the runs; the median and the first process's beside), then
// `window_COMMAND shown_vs_5000=R` (the medians' ratio), and the headlines
// `NAME ms=M` with M the worst freeze at 200,000 tracks (the target is 100 or less).
// Inputs from scripts/bench.sh: CANTAVO_BENCH_DIR holding track-lr.mp3, track-b.mp3 and
// track-c.mp3 (three different 5-minute MP3s); CANTAVO_BENCH_RUNS (processes per size,
// default 3 at 200,000 and 2 at 5,000); CANTAVO_BENCH_PROGRAM (another build).
#include "app/modPrefs.h"
#include "benchPlaylist.h"
#include "compare.h"
#include "mainwindow/mainWindowLayout.h"
#include "mainwindow/paneLayout.h"
#include "outsideWindow.h"
#include "platform/framework/FolderItem.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace outside;

// How long the part of the window that shows a command's result stands still before the
// command counts as settled (ms).
constexpr double kStill = 500;

// The track list's heading row's height in the desktop's style.
constexpr int kHeadingHeight = 17;

// --- the playlist ---------------------------------------------------------------------

// The three tracks the switch plays (rows 0 to 2 as the playlist opens): the first at the
// defaults, the other two at tempo 80 % and +2 semitones.
QByteArray playerTrack(char which, bool adjusted) {
  const QByteArray id = QByteArray("player") + which;
  QByteArray x = "\t<track id=\"" + id + "\" path=\"" + id + ".mp3\" name=\"Rehearsal take " +
                 which + "\" time=\"00:05:00.000\" artist=\"Ensemble\" album=\"Takes\" " +
                 "type=\"MP3\" volume=\"80%\" tempo=\"" + (adjusted ? "80%" : "100%") +
                 "\" semi=\"" + (adjusted ? "+2" : "0") +
                 "\" cent=\"0\" balance=\"50%\" bass=\"1200,1200,1200,1200,1200\" "
                 "treble=\"1200,1200,1200,1200,1200\" bookmark=\"\"";
  for (int l = 1; l <= 5; ++l) {
    x += " loop" + QByteArray::number(l) + "name=\"Loop " + QByteArray::number(l) + "\" loop" +
         QByteArray::number(l) + "in=\"-1\" loop" + QByteArray::number(l) + "out=\"-1\"";
  }
  return x + " markerlabels=\"\" markerlocs=\"\"/>\n";
}

// The playlist of `tracks` bench tracks (benchPlaylist's), the three player tracks before
// them and the 1,000 tracks to copy after them. Searches find: "quartz" every 50th bench
// track (2 %; no other track holds a "q"), "kettle" 5,000 bench tracks (every one at
// 5,000; no other track holds a "k"), "xylem" the 1,000 to copy (only they hold an "x").
QByteArray playlistOf(int tracks) {
  const QByteArray bench = benchPlaylist::playlistOf(tracks);
  const QByteArray extra = benchPlaylist::playlistOf(1000);
  const int everyCut = tracks / 5000;
  QByteArray x;
  x.reserve(bench.size() + extra.size() + 4096);
  const qsizetype firstTrack = bench.indexOf("\t<track ");
  x += bench.left(firstTrack);
  x += playerTrack('A', false) + playerTrack('B', true) + playerTrack('C', true);
  int i = 0;
  for (qsizetype at = firstTrack, end; (end = bench.indexOf('\n', at)) >= 0 && bench.at(at) == '\t';
       at = end + 1, ++i) {
    QByteArray line = bench.mid(at, end + 1 - at);
    if (i % everyCut == 0) {
      const QByteArray name = "name=\"Song number " + QByteArray::number(i) + '"';
      line.replace(name, name.chopped(1) + " kettle\"");
    }
    if (i % 50 == 7) line.replace("album=\"Album ", "album=\"Quartz ");
    x += line;
  }
  for (qsizetype at = extra.indexOf("\t<track "), end;
       at >= 0 && (end = extra.indexOf('\n', at)) >= 0 && extra.at(at) == '\t'; at = end + 1) {
    QByteArray line = extra.mid(at, end + 1 - at);
    line.replace("20240101120000", "20250101120000");
    line.replace("name=\"Song number ", "name=\"Extra number ");
    line.replace("album=\"Album ", "album=\"Xylem ");
    x += line;
  }
  return x + "</playlist>\n";
}

bool writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// A data home holding the playlist of `tracks` tracks as the working playlist, its media
// (the three MP3s, the 1,000 to copy), and preferences: the program logs, and Delete asks
// no question.
void writeDataHome(const QString& data, int tracks, const QString& mp3Dir) {
  QDir(data).removeRecursively();
  const QString library = data + "/Cantavo 2/Library";
  const QString package = library + "/playlist.cvpp";
  if (!QDir().mkpath(package + "/Media")) fail("cannot make the library");
  if (!writeFile(package + "/index.xml", playlistOf(tracks)) ||
      !writeFile(library + "/index", "playlist.cvpp\n")) {
    fail("cannot write the playlist");
  }
  const char* sources[] = {"track-lr.mp3", "track-b.mp3", "track-c.mp3"};
  for (int k = 0; k < 3; ++k) {
    if (!QFile::copy(mp3Dir + '/' + sources[k],
                     package + "/Media/player" + QChar('A' + k) + ".mp3")) {
      fail(("cannot copy " + mp3Dir + '/' + sources[k]).toStdString());
    }
  }
  const QByteArray audio(64 * 1024, 'a');
  for (int i = 0; i < 1000; ++i) {
    if (!writeFile(package + QStringLiteral("/Media/20250101120000%1.mp3").arg(i), audio)) {
      fail("cannot write the media to copy");
    }
  }
  const fw::FolderItem prefs(data + "/Cantavo 2/prefs");
  if (!modPrefs::prefsWrite("debug", "1", prefs, QString()) ||
      !modPrefs::prefsWrite("ConfirmList", "0", prefs, QString())) {
    fail("cannot write the preferences");
  }
  modPrefs::closePrefsDB();
}

// --- one process ----------------------------------------------------------------------

struct Figure {
  double shown = 0, block = 0;
};
// Figures by command, one per run (a process may give a command more than once).
using Figures = std::map<std::string, std::vector<Figure>>;

class Session {
 public:
  Session(const std::string& display, const std::string& program, const QString& data, int tracks,
          const QString& screens)
      : mTracks(tracks), mScreens(screens), mInput(display) {
    mPid = startProgram(display, program, data, &mLog);
    // Its window, once the playlist is listed and the panes arranged.
    mMain = waitForMainWindow(mInput.display(), mPid, *mLog, tracks + 1003, 180000);
    mOpened = nowMs();
    mPing = std::make_unique<PingProbe>(display, mMain.window);
    mPicture = std::make_unique<PictureProbe>(display, mMain.window);
    // Painted and answering: the rows of the list show.
    watch(rowsRegion());
    settle(mOpened, false, false);
  }
  ~Session() {
    mPicture.reset();
    mPing.reset();
    stop(mPid, 30000);
    // The first processes' logs beside their screenshots.
    if (!mScreens.isEmpty()) {
      writeFile(QStringLiteral("%1/%2-program.log").arg(mScreens).arg(mTracks),
                QByteArray::fromStdString(mLog->text()));
    }
    mLog.reset();
  }

  // The commands, each given once in this order; their figures added to `figures`.
  void run(Figures& figures) {
    const auto& design = mainWindowLayout::kDesign;
    // The track switch: the first track played, then the switches to the other two.
    click(rowPoint(0), 2, titleRegion());
    mSidebar = true;
    for (const int row : {1, 2}) {
      const Figure f = click(rowPoint(row), 2, titleRegion(), false, true, true);
      figures[row == 1 ? "track_switch_first" : "track_switch_second"].push_back(f);
      figures["track_switch"].push_back(f);
    }
    shot("switch");
    // Paused for the list's commands (the sidebar stays).
    click(at(placed(design.butPlay.place, mMain.size).center()), 1, titleRegion(), false, false);
    // Sorts by a click on the heading of the titles (the column the list shows at the
    // window's size): the first after the open, then later ones.
    const QPoint heading = at(listRect().topLeft() + QPoint(18 + 60, 8));
    figures["sort_first"].push_back(click(heading, 1, rowsRegion()));
    for (int i = 0; i < 2; ++i) figures["sort"].push_back(click(heading, 1, rowsRegion()));
    shot("sorted");
    // Delete one row.
    click(rowPoint(3), 1, rowsRegion());
    figures["delete_1"].push_back(keys({"Delete"}, true));
    // A search's first key, then the rest of it; then selected and erased.
    const QPoint search = at(placed(design.txtSearch.place, mMain.size).center());
    click(search, 1, rowsRegion(), false, false);
    figures["search_type"].push_back(keys({"q"}));
    type("uartz");
    shot("searched");
    keys({"Control_L", "a"}, false, false);
    figures["search_clear"].push_back(keys({"BackSpace"}));
    // A selection built with Shift+Page Down.
    click(rowPoint(0), 1, rowsRegion());
    for (int i = 0; i < 3; ++i) figures["select_page"].push_back(keys({"Shift_L", "Next"}));
    shot("selected");
    // 1,000 tracks copied (a search for them, all selected, Ctrl+C), the search erased,
    // and pasted below a selected row.
    click(search, 1, rowsRegion(), false, false);
    type("xylem");
    click(rowPoint(0), 1, rowsRegion());
    keys({"Control_L", "a"});
    keys({"Control_L", "c"}, false, false);
    click(search, 1, rowsRegion(), false, false);
    keys({"Control_L", "a"}, false, false);
    keys({"BackSpace"});
    click(rowPoint(5), 1, rowsRegion());
    figures["paste_1000"].push_back(keys({"Control_L", "v"}, true));
    shot("pasted");
    // 5,000 search results cut.
    click(search, 1, rowsRegion(), false, false);
    type("kettle");
    click(rowPoint(0), 1, rowsRegion());
    keys({"Control_L", "a"});
    figures["cut_5000"].push_back(keys({"Control_L", "x"}));
    shot("cut");
    if (mLog->count("Refused while a command works", mOpened) > 0) {
      fail("the program refused input:\n" + mLog->text());
    }
  }

 private:
  QPoint at(QPoint content) const { return mMain.origin + QPoint(0, mMain.contentTop) + content; }
  QRect inWindow(const QRect& content) const { return content.translated(0, mMain.contentTop); }
  QRect listRect() const { return trackListIn(mMain.size, mSidebar); }
  // The rows of the list (its left part: the playing mark, the title and the next columns)
  // and below them the count of its tracks and their total time.
  QRect rowsRegion() const {
    const QRect list = listRect();
    const int top = list.top() + kHeadingHeight + 1;
    return inWindow(QRect(list.left() + 1, top, std::min(list.width() - 20, 520),
                          mMain.size.height() - top - 1));
  }
  QRect titleRegion() const {
    return inWindow(placed(mainWindowLayout::kDesign.labTrack.place, mMain.size));
  }
  QPoint rowPoint(int r) const {
    const QRect list = listRect();
    const int rowHeight = *mainWindowLayout::kDesign.lstNewPlaylist.defaultRowHeight;
    return at(QPoint(list.left() + 18 + 100,
                     list.top() + kHeadingHeight + rowHeight * r + rowHeight / 2));
  }

  // Watches `region` from now on, once the probe has read it as it is.
  void watch(const QRect& region) {
    if (region == mWatched) return;
    mPicture->watch(region);
    mWatched = region;
    const double from = nowMs();
    for (const double end = from + 60000; mPicture->lastSample() <= from; sleepMs(5)) {
      if (nowMs() > end) fail("the window's pixels cannot be read");
    }
  }
  // `times` clicks at p (2: a double-click), settled; its figure. With `settings`, a
  // track's load: shown once the sidebar shows its settings too (the program logs each
  // value as the sidebar takes it: the ten equaliser bands come last).
  Figure click(QPoint p, int times, const QRect& region, bool saves = false, bool changes = true,
               bool settings = false) {
    watch(region);
    const double sent = mInput.click(p, times);
    Figure f = settle(sent, saves, changes);
    if (settings) {
      double populating = 0, band = 0;
      for (const double end = nowMs() + 60000;; sleepMs(5)) {
        if (nowMs() > end) fail("the track's settings did not show:\n" + mLog->text());
        if (mLog->count("Populating settings", sent, &populating) > 0 &&
            mLog->count("Settings sidebar: eqChanged", populating, &band) >= 10) {
          break;
        }
      }
      f.shown = std::max(f.shown, band - sent);
    }
    return f;
  }
  // Keys pressed together in the window, settled, watching the list's rows.
  Figure keys(const std::vector<const char*>& names, bool saves = false, bool changes = true) {
    watch(rowsRegion());
    return settle(mInput.keys(names), saves, changes);
  }
  // Letters typed one after another, settled once.
  void type(const std::string& letters) {
    watch(rowsRegion());
    double sent = 0;
    for (const char c : letters) sent = mInput.keys({std::string(1, c).c_str()});
    settle(sent, false, false);
  }

  // Waits until the command whose input went at `sent` has settled: the watched region
  // changed (when `changes`) and then stood still for kStill ms, the window answering pings,
  // and when `saves`, the playlist saved (any save begun meanwhile ended). Its time until
  // shown (the region's last change) and its longest freeze.
  Figure settle(double sent, bool saves, bool changes = true) {
    const double end = nowMs() + 60000;
    for (;; sleepMs(20)) {
      if (nowMs() > end) {
        shot("unsettled");
        const std::string log = mLog->text();
        fail("a command did not settle; the program's log ends:\n" +
             log.substr(log.size() > 3000 ? log.size() - 3000 : 0));
      }
      const double t = nowMs();
      const double last = mPicture->lastChange(sent);
      if (changes && last == 0) continue;
      if (t - std::max(last, sent) < kStill || mPicture->lastSample() < t - 100) continue;
      if (t - mPing->lastAnswer() > 60) continue;
      if (saves && mLog->count("Playlist saved", sent) == 0) continue;
      if (mLog->count("Saving to playlist file", sent) > mLog->count("Playlist saved", sent)) {
        continue;
      }
      Figure f;
      f.shown = last > 0 ? last - sent : 0;
      f.block = mPing->longestGap(sent, t);
      return f;
    }
  }

  // A screenshot of the window, to see what was measured.
  void shot(const char* name) {
    if (mScreens.isEmpty() && std::strcmp(name, "unsettled") != 0) return;
    Display* d = mInput.display();
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, mMain.window, &a)) return;
    XImage* image = XGetImage(d, mMain.window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return;
    QImage(reinterpret_cast<const uchar*>(image->data), image->width, image->height,
           image->bytes_per_line, QImage::Format_RGB32)
        .save(QStringLiteral("%1/%2-%3.png").arg(mShots).arg(mTracks).arg(name));
    XDestroyImage(image);
  }
  int mTracks;
  QString mScreens;
  QString mShots = qEnvironmentVariable("CANTAVO_BENCH_DIR") + "/window-screens";
  Input mInput;
  pid_t mPid = -1;
  std::unique_ptr<Log> mLog;
  MainWindow mMain;
  double mOpened = 0;
  bool mSidebar = false;
  QRect mWatched;
  std::unique_ptr<PingProbe> mPing;
  std::unique_ptr<PictureProbe> mPicture;
};

double worstOf(const std::vector<Figure>& v, double Figure::*field) {
  double w = 0;
  for (const Figure& f : v) w = std::max(w, f.*field);
  return w;
}
double medianOf(const std::vector<Figure>& v, double Figure::*field) {
  std::vector<double> x;
  for (const Figure& f : v) x.push_back(f.*field);
  return bench::median(x);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  gBenchName = "window_freezes";
  const std::string program = outside::programUnderBench();
  const QString mp3Dir = qEnvironmentVariable("CANTAVO_BENCH_DIR");
  if (mp3Dir.isEmpty()) fail("CANTAVO_BENCH_DIR names no folder of MP3s");
  const QString screens = mp3Dir + "/window-screens";
  QDir().mkpath(screens);
  const int runs = qEnvironmentVariableIntValue("CANTAVO_BENCH_RUNS");
  const std::vector<std::pair<int, int>> sizes = {{5000, runs > 0 ? runs : 2},
                                                  {200000, runs > 0 ? runs : 3}};

  std::string display;
  pid_t xvfb = -1, openbox = -1;
  if (!startDesktop(&display, &xvfb, &openbox)) fail("Xvfb or openbox did not start");
  std::printf("load_average %s",
              [] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("?\n");
              }()
                  .c_str());

  QTemporaryDir home(QDir::tempPath() + "/cantavo-window-XXXXXX");
  std::map<int, Figures> bySize;
  std::map<int, std::vector<double>> processSeconds;
  // The sizes by turns, so that both meet the same load.
  const int rounds = std::max(sizes[0].second, sizes[1].second);
  for (int round = 0; round < rounds; ++round) {
    for (const auto& [tracks, count] : sizes) {
      if (round >= count) continue;
      const double began = nowMs();
      writeDataHome(home.path() + "/data", tracks, mp3Dir);
      {
        Session session(display, program, home.path() + "/data", tracks,
                        round == 0 ? screens : QString());
        session.run(bySize[tracks]);
      }
      processSeconds[tracks].push_back((nowMs() - began) / 1000);
    }
  }
  stop(openbox, 5000);
  stop(xvfb, 5000);

  const char* commands[] = {"track_switch_first",
                            "track_switch_second",
                            "track_switch",
                            "sort_first",
                            "sort",
                            "delete_1",
                            "search_type",
                            "search_clear",
                            "select_page",
                            "paste_1000",
                            "cut_5000"};
  for (const char* c : commands) {
    for (const int tracks : {5000, 200000}) {
      const std::vector<Figure>& v = bySize[tracks][c];
      if (v.empty()) continue;
      std::printf(
          "window_%s_%d shown_ms=%.0f longest_block_ms=%.0f (worst of %zu; medians "
          "%.0f and %.0f; first process's %.0f and %.0f)",
          c, tracks, worstOf(v, &Figure::shown), worstOf(v, &Figure::block), v.size(),
          medianOf(v, &Figure::shown), medianOf(v, &Figure::block), v.front().shown,
          v.front().block);
      std::printf("\n");
    }
    const auto& small = bySize[5000][c];
    const auto& large = bySize[200000][c];
    if (!small.empty() && !large.empty()) {
      std::printf(
          "window_%s shown_vs_5000=%.2f (medians %.0f and %.0f ms; the target is 1.5 or "
          "less)\n",
          c, medianOf(large, &Figure::shown) / medianOf(small, &Figure::shown),
          medianOf(large, &Figure::shown), medianOf(small, &Figure::shown));
    }
  }
  const std::pair<const char*, const char*> headlines[] = {
      {"track_switch_longest_block_ms", "track_switch"},
      {"search_type_200000_longest_block_ms", "search_type"},
      {"search_clear_200000_longest_block_ms", "search_clear"},
      {"paste_1000_longest_block_ms", "paste_1000"},
      {"sort_200000_first_longest_block_ms", "sort_first"},
      {"sort_200000_longest_block_ms", "sort"},
      {"select_page_200000_longest_block_ms", "select_page"},
      {"cut_5000_longest_block_ms", "cut_5000"},
      {"delete_1_longest_block_ms", "delete_1"}};
  for (const auto& [name, c] : headlines) {
    const auto& v = bySize[200000][c];
    std::printf(
        "%s ms=%.0f (the worst of %zu at 200,000 tracks, seen from outside; the target "
        "is 100 or less)\n",
        name, worstOf(v, &Figure::block), v.size());
  }
  std::printf(
      "window_process_s at_5000=%.1f at_200000=%.1f (a process's whole run, its "
      "playlist written, started, every command given, ended; medians)\n",
      bench::median(processSeconds[5000]), bench::median(processSeconds[200000]));
  std::printf("load_average %s",
              [] {
                QFile f(QStringLiteral("/proc/loadavg"));
                return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("?\n");
              }()
                  .c_str());
  return 0;
}
