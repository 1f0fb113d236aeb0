// Benchmarks of a track load through the player module, the way a double-click
// in the track list runs it, against libavcodec decoding the same file to memory in this
// process in segments on as many threads as ours uses, into buffers kept between runs as
// ours keeps its sample mapping (bench::referenceDecodeSegmented; medians of interleaved
// runs, the CPU-time ratio beside the wall-time one):
//   track_load_cold  first load of the content: decode, hash, both waveform
//                    pictures rendered and written to the cache ÷ the reference
//   track_load_warm  a later load of the same content: decode, hash, both
//                    pictures read from the cache ÷ the same reference
// A context line compares the warm load with the ffmpeg program doing the decode.
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3) and
// CANTAVO_BENCH_DIR (a scratch folder). The sound goes to the null output.
#include "compare.h"
#include "reference.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Window.h"
#include "trackScratch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 7;

[[noreturn]] void fail(const char* what) { bench::failWith("track_load", what); }

}  // namespace

int main(int argc, char** argv) {
  const bench::TrackScratch scratch = bench::trackScratch("track_load", "trackload");
  const QString& root = scratch.root;

  QApplication app(argc, argv);
  // The main window opens on a fresh data folder: it falls back to the default
  // library and warns about the unset shortcut keys. Those notices are part of
  // a first start, not of a track load, so they are answered quietly here.
  // The deferred start-up step may offer the library upgrade in a modal
  // window; nobody answers it here, so modal windows return at once.
  bench::answerQuietly();
  frmNewMain::instance();
  bench::failOnMessage("track_load");
  bench::oneTrackPlaylist(scratch);

  const auto load = [] {
    if (!playerModule::loadTrack("t")) fail("load failed");
  };
  const int threads = bench::decodeThreads();
  std::vector<std::vector<float>> decoded;
  const auto reference = [&] {
    return bench::measure(
        [&] { bench::referenceDecodeSegmented(scratch.mp3.constData(), threads, decoded); });
  };
  const bench::Timing cold = bench::interleavedSamples(
      kRuns,
      [&] {
        playerModule::unloadTrack();
        general::DeleteEntireFolder(general::cacheFolder(), true);
        return bench::measure(load);
      },
      reference);
  bench::print("track_load_cold", cold, "libavcodec_segmented_kept");
  const bench::Timing warm = bench::interleavedSamples(
      kRuns,
      [&] {
        playerModule::unloadTrack();
        return bench::measure(load);
      },
      reference);
  bench::print("track_load_warm", warm, "libavcodec_segmented_kept");

  const bench::Timing ffmpeg = bench::interleavedRuns(
      3,
      [&] {
        playerModule::unloadTrack();
        return bench::secondsOf(load);
      },
      [&] {
        return bench::secondsOf([&] {
          QProcess process;
          process.setStandardErrorFile(QProcess::nullDevice());
          process.setStandardOutputFile(QProcess::nullDevice());
          process.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-threads", "1", "-i",
                                   QString::fromLocal8Bit(scratch.mp3), "-f", "f32le", "-ac", "2",
                                   "-y", "/dev/null"});
          if (!process.waitForFinished(-1) || process.exitCode() != 0) fail("ffmpeg failed");
        });
      });
  bench::print("context_track_load_ffmpeg_process", ffmpeg, "ffmpeg");
  playerModule::unloadTrack();
  QDir(root).removeRecursively();
  return 0;
}
