// The whole program's CPU load while it plays: the real main window (both waveform views
// following the playhead, the track list, the toolbar clock) plays a five-minute track in
// real time for 30 s on the null output, with tempo 75 %, +2 semitones and every equaliser
// band away from 0 dB. Printed as the process's CPU time (every thread: the render thread,
// the output thread and the GUI) ÷ the wall time; the target is 0.03 or less.
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3) and CANTAVO_BENCH_DIR
// (a scratch folder).
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "compare.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "trackScratch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kPlaySeconds = 30;

[[noreturn]] void fail(const char* what) { bench::failWith("playback_cpu", what); }

void runEventLoop(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TrackScratch scratch = bench::trackScratch("playback_cpu", "playbackcpu");
  const QString& root = scratch.root;

  QApplication app(argc, argv);
  // A first start's notices (default library, unset shortcut keys) are answered quietly;
  // any message while the track plays fails the benchmark.
  bench::answerQuietly();
  frmNewMain& window = frmNewMain::instance();
  window.tmrInit.setRunMode(fw::Timer::RunModes::Off);
  bench::failOnMessage("playback_cpu");

  fw::Dictionary& dic = bench::oneTrackPlaylist(scratch);
  dic.setValue("t.artist", "Artist");
  dic.setValue("t.album", "Album");
  dic.setValue("t.tempo", "75%");
  dic.setValue("t.semi", "+2");
  dic.setValue("t.cent", "0");
  dic.setValue("t.volume", "50%");
  dic.setValue("t.balance", "50%");
  dic.setValue("t.bass", "1500,900,1400,1000,1300");
  dic.setValue("t.treble", "1100,1350,950,1450,1600");
  window.lstNewPlaylist.DeleteAllRows();
  window.lstNewPlaylist.AddRow("Track");
  window.lstNewPlaylist.setCellTag(0, 0, "t");
  window.lstNewPlaylist.setListIndex(-1);

  // Play with nothing loaded: the first row loads and plays. The detail view is zoomed in
  // as far as it goes, so that following the playhead turns its pages.
  window.clickedPlay();
  if (!general::boolPlaying || playerModule::intTempo != 75 || playerModule::intSemi != 2)
    fail("the track does not play with its settings");
  window.sliderZoom.setValue(window.sliderZoom.max());
  runEventLoop(1000);  // the first page turns and paints settle

  QElapsedTimer wall;
  const double cpuStart = bench::cpuSeconds();
  wall.start();
  runEventLoop(kPlaySeconds * 1000);
  const double cpu = bench::cpuSeconds() - cpuStart;
  const double elapsed = wall.nsecsElapsed() / 1e9;
  if (!general::boolPlaying) fail("playback stopped");
  std::printf("playback_cpu ratio=%.4f cpu_s=%.3f wall_s=%.3f position_s=%.1f target=0.03\n",
              cpu / elapsed, cpu, elapsed, playerModule::player->CurrentTime());
  playerModule::unloadTrack();
  window.Close();
  QDir(root).removeRecursively();
  return 0;
}
