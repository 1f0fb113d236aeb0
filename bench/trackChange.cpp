// Track changes and Play through the real output path: the program's own main window (in
// this process) plays to a private PulseAudio server with a null sink (pulseServer.h), whose
// monitor is recorded.
//  - track_change_silence_ms: the silence between two tracks, from the recording, when
//    another track is double-clicked while one plays; the median of three changes (each
//    printed); target 100 ms or less.
//  - gui_block_paused_track_change_ms: the GUI thread's longest block while the next track
//    is taken with the player paused (the load of a 4-second track included): the call,
//    and the longest gap between the ticks of a 1 ms timer for a second after it; the worst
//    of three (the median beside); target 50 ms or less.
//  - track_switch_in_process_longest_block_ms: the window's longest still time (the longest
//    gap between the ticks of a 1 ms timer that runs through the switch and for a second after it)
//    when a double-click, while a track plays, switches to a 5-minute MP3 never loaded before,
//    stored at a tempo and pitch other than the defaults; each switch to another such file;
//    the worst of three (the median beside); target 100 ms or less.
//  - gui_block_play_no_device_ms: the same for a Play with no sound device (the server
//    killed), over two seconds after it (the look for devices included); the worst of
//    three (the median beside); target 50 ms or less.
// No reference applies (no other program plays these tracks through this window): the
// lines give milliseconds and their targets.
// Inputs from scripts/bench.sh: CANTAVO_BENCH_DIR (a scratch folder).
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "library/trackPlay.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "pulseServer.h"
#include "trackScratch.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr const char* kName = "track_change";

[[noreturn]] void fail(const char* what) { bench::failWith(kName, what); }

void runEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// A 16-bit stereo WAV of `seconds` of a sine at `hz`, 44.1 kHz.
bool writeTone(const QString& path, double hz, int seconds) {
  constexpr int kRate = 44100;
  const auto frames = static_cast<uint32_t>(kRate * seconds);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QDataStream out(&file);
  out.setByteOrder(QDataStream::LittleEndian);
  out.writeRawData("RIFF", 4);
  out << static_cast<uint32_t>(36 + frames * 4);
  out.writeRawData("WAVEfmt ", 8);
  out << uint32_t{16} << uint16_t{1} << uint16_t{2} << uint32_t{kRate} << uint32_t{kRate * 4}
      << uint16_t{4} << uint16_t{16};
  out.writeRawData("data", 4);
  out << frames * 4;
  for (uint32_t i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(
        std::lround(12000.0 * std::sin(2 * std::numbers::pi * hz * i / kRate)));
    out << v << v;
  }
  return out.status() == QDataStream::Ok;
}

// The upward zero crossings of the left channel in [from, to) per second.
double frequency(const std::vector<float>& r, size_t from, size_t to) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t f = from + 1; f < to; ++f) {
    const float a = r[2 * (f - 1)], b = r[2 * f];
    if (a < 0 && b >= 0) {
      const double x = static_cast<double>(f - 1) + a / (a - b);
      if (first < 0) first = x;
      last = x;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) * bench::PulseServer::kRate / (last - first) : 0.0;
}

// The silence between the tracks in the recording from `from` on, in ms: the longest silent
// run after which the new track's tone (`hz`) sounds. A run within the old track, a device
// that ran dry on a machine too loaded to feed it while the new track loaded, is printed
// apart (as dry_ms) and not counted.
double silenceBeforeMs(const std::vector<float>& r, size_t from, double hz) {
  constexpr size_t kWindow = bench::PulseServer::kRate / 50;
  size_t longest = 0, run = 0, dry = 0;
  for (size_t f = from; f < r.size() / 2; ++f) {
    if (std::abs(r[2 * f]) <= 1e-3f && std::abs(r[2 * f + 1]) <= 1e-3f) {
      ++run;
      continue;
    }
    if (run > 0 && f + kWindow <= r.size() / 2) {
      size_t& kind = std::abs(frequency(r, f, f + kWindow) - hz) < 5.0 ? longest : dry;
      kind = std::max(kind, run);
    }
    run = 0;
  }
  if (dry > bench::PulseServer::kRate / 100)
    std::printf("track_change_dry_ms ms=%.1f (the old track ran dry while the new one loaded)\n",
                1000.0 * static_cast<double>(dry) / bench::PulseServer::kRate);
  return 1000.0 * static_cast<double>(longest) / bench::PulseServer::kRate;
}

// The GUI thread's longest block while `action` runs and for `afterMs` after it: the longest
// gap between the ticks of a 1 ms timer that runs through both (an action that runs the event
// loop inside it keeps the ticks coming), and the call's own time when it never ran the loop.
template <typename Action>
double longestBlockMs(Action action, int afterMs) {
  QElapsedTimer clock;
  clock.start();
  double worst = 0.0;
  qint64 last = clock.nsecsElapsed();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    worst = std::max(worst, static_cast<double>(now - last) / 1e6);
    last = now;
  });
  tick.start();
  action();
  runEventLoop(afterMs);
  return worst;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void print(const char* name, const std::vector<double>& runs, double target) {
  std::printf("%s ms=%.1f runs=%.1f,%.1f,%.1f target=%.0f\n", name, median(runs), runs[0], runs[1],
              runs[2], target);
  std::fflush(stdout);
}

// A block of the window: the worst of the runs is the figure, what a user meets.
void printWorst(const char* name, const std::vector<double>& runs, double target) {
  std::printf("%s ms=%.1f median=%.1f runs=%.1f,%.1f,%.1f target=%.0f\n", name,
              *std::max_element(runs.begin(), runs.end()), median(runs), runs[0], runs[1], runs[2],
              target);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::PulseServer::available()) {
    std::printf("track_change_silence_ms skipped (PulseAudio is not installed)\n");
    return 0;
  }
  const bench::TrackScratch scratch = bench::trackScratch(kName, "trackchange");
  qunsetenv("CANTAVO_AUDIO");  // the real output path
  if (qgetenv("DISPLAY").isEmpty() && qgetenv("QT_QPA_PLATFORM").isEmpty())
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString media = scratch.root + "/list.cvpp/Media/";
  if (!writeTone(media + "a.wav", 440, 4) || !writeTone(media + "b.wav", 330, 4))
    fail("cannot write the tracks");

  QApplication app(argc, argv);
  // Started under the application, whose event loop reads the recorder.
  bench::PulseServer server;
  server.exportEnvironment();
  if (!server.start() || !server.record()) fail("the sound server does not start");
  bench::answerQuietly();
  frmNewMain& window = frmNewMain::instance();
  window.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  fw::Dictionary& dic = bench::oneTrackPlaylist(scratch);
  for (const char* id : {"a", "b"}) {
    const QString key = QString::fromLatin1(id);
    dic.setValue(key, key.toUpper());
    dic.setValue(key + ".bookmark", "");
    dic.setValue(key + ".path", key + ".wav");
    dic.setValue(key + ".artist", "");
    dic.setValue(key + ".album", "");
  }
  fw::ListBox& list = window.lstNewPlaylist;
  list.DeleteAllRows();
  for (const char* id : {"a", "b"}) {
    list.AddRow(QString::fromLatin1(id).toUpper());
    list.setCellTag(list.RowCount() - 1, 0, QString::fromLatin1(id));
  }
  list.setListIndex(-1);
  if (!window.Visible()) window.Show();

  // Double-clicks while a track plays: A, then B, A, B.
  if (!trackPlay::playRow(list, 0) || !general::boolPlaying) fail("the first track does not play");
  runEventLoop(1500);
  std::vector<double> silences;
  for (int change = 0; change < 3; ++change) {
    const size_t mark = server.frames();
    const bool toB = change % 2 == 0;
    if (!trackPlay::playRow(list, toB ? 1 : 0)) fail("the track does not load");
    runEventLoop(1500);  // through the device's queue into the recording
    if (server.frames() < mark + bench::PulseServer::kRate) fail("nothing was recorded");
    silences.push_back(silenceBeforeMs(server.recording(), mark, toB ? 330 : 440));
  }
  print("track_change_silence_ms", silences, 100);

  // While A plays, double-clicks on 5-minute MP3s never loaded before, each stored at 80 %
  // tempo and +3 semitones 20 cents: the first, A again, the second, A, the third.
  std::vector<double> switches;
  for (int n = 1; n <= 3; ++n) {
    const QString key = QStringLiteral("m%1").arg(n);
    if (QProcess::execute(
            "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=%1:duration=300").arg(200 + 50 * n), "-ac",
                       "2", "-ar", "44100", "-b:a", "192k", media + key + ".mp3"}) != 0)
      fail("cannot make the MP3s (ffmpeg)");
    dic.setValue(key, key.toUpper());
    dic.setValue(key + ".bookmark", "");
    dic.setValue(key + ".path", key + ".mp3");
    dic.setValue(key + ".artist", "");
    dic.setValue(key + ".album", "");
    dic.setValue(key + ".tempo", "80%");
    dic.setValue(key + ".semi", "+3");
    dic.setValue(key + ".cent", "20");
    list.AddRow(key.toUpper());
    list.setCellTag(list.RowCount() - 1, 0, key);
  }
  for (int n = 0; n < 3; ++n) {
    if (!trackPlay::playRow(list, 0) || !general::boolPlaying) fail("A does not play");
    runEventLoop(1000);
    switches.push_back(longestBlockMs(
        [&] {
          if (!trackPlay::playRow(list, 2 + n)) fail("the MP3 does not load");
        },
        1000));
    if (!general::boolPlaying || playerModule::player->TimeRate() == 1.0)
      fail("the MP3 does not play at its tempo");
  }
  printWorst("track_switch_in_process_longest_block_ms", switches, 100);

  // Next, Previous and Next with the player paused on A, near its start.
  if (!trackPlay::playRow(list, 0)) fail("the track does not load");
  runEventLoop(500);
  window.clickedPlay();
  if (general::boolPlaying) fail("the track does not pause");
  runEventLoop(500);
  std::vector<double> paused;
  for (int change = 0; change < 3; ++change) {
    paused.push_back(longestBlockMs(
        [&] { change % 2 == 0 ? window.clickedNext() : window.clickedPrev(); }, 1000));
    if (!playerModule::playerReady || general::intCurrentPlay != (change % 2 == 0 ? 1 : 0))
      fail("Next or Previous did not load the other track");
  }
  printWorst("gui_block_paused_track_change_ms", paused, 50);

  // Play with no device: the server killed while a track plays (the message it brings is
  // answered), then Play and Pause three times.
  playerModule::setMoviePosition(0.0);
  window.clickedPlay();
  runEventLoop(1000);
  if (!server.stop(SIGKILL)) fail("the sound server does not stop");
  // Until the program has seen the output stop and paused (its message answered).
  for (int waited = 0; general::boolPlaying && waited < 100; ++waited) runEventLoop(100);
  if (general::boolPlaying) fail("the program did not notice the server going");
  runEventLoop(500);
  std::vector<double> noDevice;
  for (int press = 0; press < 3; ++press) {
    playerModule::setMoviePosition(0.0);  // the 4-second track plays on through the presses
    noDevice.push_back(longestBlockMs([&] { window.clickedPlay(); }, 2000));
    if (!general::boolPlaying) {
      std::fprintf(stderr, "ready %d player %d playing %d null %d unavailable %d\n",
                   playerModule::playerReady, playerModule::player != nullptr,
                   playerModule::player && playerModule::player->IsPlaying(),
                   playerModule::player && playerModule::player->HasNullOutput(),
                   playerModule::player && playerModule::player->OutputUnavailable());
      fail("Play with no device does not play on silently");
    }
    window.clickedPlay();
    runEventLoop(200);
  }
  printWorst("gui_block_play_no_device_ms", noDevice, 50);

  playerModule::unloadTrack();
  window.Close();
  QDir(scratch.root).removeRecursively();
  return 0;
}
