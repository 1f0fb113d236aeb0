// The whole program's memory with a track loaded and shown:
//   process_memory  the main window open, a five-minute track loaded through the player
//                   module (decoded, both waveform pictures made) and both waveform views
//                   painted, the program then at rest (its resident size steady for a
//                   second, as memory_at_rest_50000 waits for it): the process's resident
//                   memory ÷ the decoded samples' size
// Printed beside it: the process's peak (its high-water mark, transient buffers of the
// load included), and its resident memory before the load (the window alone).
// Measured first thing in a fresh process, on a fresh data folder (the pictures rendered,
// not read from the cache). Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute
// MP3) and CANTAVO_BENCH_DIR (a scratch folder). The sound goes to the null output.
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "compare.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "platform/media/AUPlayerMBS.h"
#include "trackScratch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what) { bench::failWith("process_memory", what); }

// A field of /proc/self/status in MB.
double statusMb(const char* field) {
  const double mb = bench::statusMb(field);
  if (mb < 0) fail("cannot read the field from /proc/self/status");
  return mb;
}

// Lets the window handle what is pending: the views' repaints among it.
void settle() {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 300) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Runs the event loop until the program has come to rest as a user would see it: its
// resident size steady within 1 % for a second, read every 100 ms (for at most 30 s), as
// the start-up benchmark's memory at rest is read.
double restingMb() {
  double last = statusMb("VmRSS");
  int steady = 0;
  for (int i = 0; i < 300 && steady < 10; ++i) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const double now = statusMb("VmRSS");
    steady = std::abs(now - last) <= 0.01 * last ? steady + 1 : 0;
    last = now;
  }
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  const bench::TrackScratch scratch = bench::trackScratch("process_memory", "programmemory");
  const QString& root = scratch.root;

  QApplication app(argc, argv);
  // A first start's notices (default library, unset shortcut keys) and the library
  // upgrade's modal window are answered quietly: they are not part of what is measured.
  // The upgrade's window is closed as its answer closes it (left open, its picture would
  // be counted; a user cannot load a track past it).
  bench::answerQuietly();
  fw::Window::setModalResponder([](fw::Window& window) { window.Close(); });
  frmNewMain& window = frmNewMain::instance();
  if (!window.Visible()) window.Show();
  settle();
  const double windowMb = statusMb("VmRSS");
  bench::failOnMessage("process_memory");
  bench::oneTrackPlaylist(scratch);
  if (!playerModule::loadTrack("t") || !playerModule::player) fail("load failed");
  settle();
  if (!general::picCurrentDetails || window.waveViews.detailPicture().renders() == 0) {
    fail("the detail view was not painted");
  }
  const double decodedMb =
      static_cast<double>(playerModule::player->Data().Size()) / (1024.0 * 1024.0);
  const double residentMb = restingMb();
  const double peakMb = statusMb("VmHWM");
  std::printf(
      "process_memory ratio=%.3f resident_mb=%.1f decoded_mb=%.1f peak_mb=%.1f peak_ratio=%.3f "
      "window_alone_mb=%.1f\n",
      residentMb / decodedMb, residentMb, decodedMb, peakMb, peakMb / decodedMb, windowMb);
  std::fflush(stdout);
  playerModule::unloadTrack();
  QDir(root).removeRecursively();
  return 0;
}
