// Benchmarks of the audio player component against the programs a user would otherwise
// run on the same file, in the same run:
//   engine_load       LoadFile ÷ ffmpeg decoding the file to float stereo
//   engine_render     rendering the whole track at tempo 0.75, +200 cents, equaliser flat
//                     ÷ soundstretch doing the same to the WAV of the track
//   engine_render_eq  the same render with all 31 bands at a gain ÷ the same reference
//   engine_memory     peak memory of a load ÷ the decoded size
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3), CANTAVO_BENCH_WAV (the
// same audio as WAV) and CANTAVO_BENCH_DIR (a scratch folder).
#include "platform/media/AUPlayerMBS.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 3;

double secondsOf(const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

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

long maxRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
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

  // Memory first, while the process's high-water mark is still low.
  const long before = maxRssKb();
  double decodedMb = 0;
  {
    media::AUPlayerMBS player;
    if (!player.LoadFile(mp3)) {
      std::fprintf(stderr, "cannot load %s\n", qPrintable(mp3));
      return 1;
    }
    decodedMb = static_cast<double>(player.Data().Size()) / (1024.0 * 1024.0);
  }
  const double peakMb = static_cast<double>(maxRssKb() - before) / 1024.0;
  std::printf("engine_memory ratio=%.3f peak_mb=%.1f decoded_mb=%.1f\n", peakMb / decodedMb,
              peakMb, decodedMb);
  std::fflush(stdout);

  const double load = secondsOf([&] {
    media::AUPlayerMBS player;
    player.LoadFile(mp3);
  });
  const double ffmpeg = secondsOf([&] {
    runProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-threads", "1", "-i", mp3, "-f",
                          "f32le", "-ac", "2", "-y", "/dev/null"});
  });
  std::printf("engine_load ratio=%.3f load_s=%.3f ffmpeg_s=%.3f\n", load / ffmpeg, load, ffmpeg);
  std::fflush(stdout);

  const QString stretched = dir + "/soundstretch-out.wav";
  const double reference = secondsOf([&] {
    runProgram("soundstretch", {wav, stretched, "-tempo=-25", "-pitch=2"});
  });

  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(4096);
  player.LoadFile(mp3);
  player.setTimeRate(0.75);
  player.setPitchRate(200);
  std::vector<float> slice(4096 * 2);
  const double render = secondsOf([&] { renderWhole(player, slice); });
  std::printf("engine_render ratio=%.3f render_s=%.3f soundstretch_s=%.3f\n", render / reference,
              render, reference);
  std::fflush(stdout);

  media::EqualiserGains gains{};
  for (size_t i = 0; i < gains.size(); ++i) {
    gains[i] = (i % 2 ? 3.0 : -4.0) + static_cast<double>(i) * 0.1;
  }
  player.updateEQ(gains);
  const double renderEq = secondsOf([&] { renderWhole(player, slice); });
  std::printf("engine_render_eq ratio=%.3f render_s=%.3f soundstretch_s=%.3f\n",
              renderEq / reference, renderEq, reference);
  return 0;
}
