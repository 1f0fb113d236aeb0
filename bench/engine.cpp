// Benchmarks of the audio player component against the libraries it builds on, called
// in-process on the same input in the same run (medians of interleaved runs):
//   engine_load       LoadFile ÷ libavcodec decoding the file to float stereo in memory in
//                     segments on as many threads as ours uses, into buffers kept between
//                     runs as ours keeps its sample mapping (bench::referenceDecodeSegmented);
//                     the CPU-time ratio (all threads) is printed beside the wall-time one
//   engine_render     rendering the whole track at tempo 0.75, +200 cents, equaliser flat
//                     ÷ SoundTouch stretching the same decoded samples the same way
//   engine_render_eq  the same render with all 31 bands at a gain ÷ the same reference
//   engine_memory     this process's peak memory with the track loaded in the player alone
//                     ÷ the decoded size (the whole program's is process_memory, in
//                     bench_programMemory)
// Context lines (whole-process tools, start-up and WAV I/O included on their side only):
//   context_ffmpeg_process, context_soundstretch_process.
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3 whose channels differ),
// CANTAVO_BENCH_WAV (the same audio as WAV) and CANTAVO_BENCH_DIR (a scratch folder).
#include "compare.h"
#include "reference.h"

#include "platform/media/AUPlayerMBS.h"

#include <QCoreApplication>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kSlice = 4096;

void runProgram(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(-1) || process.exitCode() != 0) {
    std::fprintf(stderr, "%s failed\n", qPrintable(program));
    std::exit(1);
  }
}

double maxRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void renderWhole(media::AUPlayerMBS& player, std::vector<float>& slice) {
  const int frames = static_cast<int>(slice.size() / 2);
  player.setCurrentTime(0.0);
  player.Play();
  while (player.CurrentTime() < player.TrackLength()) {
    player.renderOffline(slice.data(), frames);
  }
  player.Pause();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString mp3 = qEnvironmentVariable("CANTAVO_BENCH_MP3");
  const QString wav = qEnvironmentVariable("CANTAVO_BENCH_WAV");
  const QString dir = qEnvironmentVariable("CANTAVO_BENCH_DIR");
  if (mp3.isEmpty() || wav.isEmpty() || dir.isEmpty()) {
    std::fprintf(stderr, "run through scripts/bench.sh\n");
    return 2;
  }
  setenv("CANTAVO_AUDIO", "offline", 1);
  const QByteArray mp3Path = mp3.toLocal8Bit();

  // Memory first, while the process's high-water mark is that of the load alone.
  const double startMb = maxRssMb();
  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(kSlice);
  if (!player.LoadFile(mp3)) {
    std::fprintf(stderr, "cannot load %s\n", qPrintable(mp3));
    return 1;
  }
  const double decodedMb = static_cast<double>(player.Data().Size()) / (1024.0 * 1024.0);
  const double peakMb = maxRssMb();
  std::printf("engine_memory ratio=%.3f peak_mb=%.1f decoded_mb=%.1f before_load_mb=%.1f\n",
              peakMb / decodedMb, peakMb, decodedMb, startMb);
  std::fflush(stdout);

  const int threads = bench::decodeThreads();
  std::vector<std::vector<float>> segments;
  const bench::Timing load = bench::interleavedSamples(
      kRuns,
      [&] {
        return bench::measure([&] {
          media::AUPlayerMBS other;
          other.setMaximumFramesPerSlice(kSlice);
          other.LoadFile(mp3);
        });
      },
      [&] {
        return bench::measure(
            [&] { bench::referenceDecodeSegmented(mp3Path.constData(), threads, segments); });
      });
  segments.clear();
  bench::print("engine_load", load, "libavcodec_segmented_kept");
  std::printf("engine_load threads=%d\n", threads);
  std::fflush(stdout);

  // The stretch reference's input: the samples in one block.
  std::vector<float> decoded;
  bench::referenceDecode(mp3Path.constData(), decoded);

  const int rate = player.SampleRate();
  player.setTimeRate(0.75);
  player.setPitchRate(200);
  std::vector<float> slice(kSlice * 2);
  const auto stretch = [&] { bench::referenceStretch(decoded, rate, 0.75, 2.0, kSlice); };
  const bench::Timing render = bench::interleaved(
      kRuns, [&] { renderWhole(player, slice); }, stretch);
  bench::print("engine_render", render, "soundtouch");

  media::EqualiserGains gains{};
  for (size_t i = 0; i < gains.size(); ++i) {
    gains[i] = (i % 2 ? 3.0 : -4.0) + static_cast<double>(i) * 0.1;
  }
  player.updateEQ(gains);
  const bench::Timing renderEq = bench::interleaved(
      kRuns, [&] { renderWhole(player, slice); }, stretch);
  bench::print("engine_render_eq", renderEq, "soundtouch");

  // Context: the whole-process tools, which also start up and read or write WAV files.
  const bench::Timing ffmpeg = bench::interleaved(
      3,
      [&] {
        media::AUPlayerMBS other;
        other.LoadFile(mp3);
      },
      [&] {
        runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-threads", "1", "-i", mp3,
                              "-f", "f32le", "-ac", "2", "-y", "/dev/null"});
      });
  bench::print("context_ffmpeg_process", ffmpeg, "ffmpeg");
  player.updateEQ(media::EqualiserGains{});
  const QString stretched = dir + "/soundstretch-out.wav";
  const bench::Timing soundstretch = bench::interleaved(
      3, [&] { renderWhole(player, slice); },
      [&] {
        runProgram("soundstretch", {wav, stretched, "-tempo=-25", "-pitch=2"});
      });
  bench::print("context_soundstretch_process", soundstretch, "soundstretch");
  return 0;
}
