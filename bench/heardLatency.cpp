// What is heard when: the player on a private PulseAudio server's null sink (pulseServer.h),
// the sink's monitor recorded at a 5-ms latency (which holds the sink there), each action
// stamped by the frames recorded when it was made; mpv (--ao=pulse, driven through its IPC
// socket) through the same server in the same run, when it is installed. The track: a
// 440-Hz tone at a quarter of full level with a 60-ms gap at every whole second, then
// silence from 60 s on.
//
//   pause_heard_ms, mpv_pause_heard_ms   from the pause to the start of its fade in the sink
//   play_after_short_pause_heard_ms      from a Play 0.3 s after a pause to the sound
//   seek_heard_ms                        from a seek into the silence to the silence
//   change_heard_ms change=volume        from the volume set to 0 to the start of its ramp
//   change_heard_ms change=tempo         from the tempo set to 200 % to its being heard,
//                                        read from when the next gap comes
//   change_heard_ms change=eq            from the tone's band cut 24 dB to its level halved
//   change_heard_ms change=pitch         from the pitch set an octave up to the tone's
//                                        half-periods heard shorter
//   mark_in_vs_heard_ms tempo=100|200    the time taken (Mark In takes CurrentTime; mpv's
//                                        time-pos) as a gap is heard, less the gap's place
//   clock_vs_heard_ms tempo=100|200      the time shown against the place heard, read from
//                                        the last gap heard
//   track_change_heard_ms                from the change to another track while one plays (a
//                                        4-minute MP3 of a louder tone, made with ffmpeg; mpv:
//                                        playlist-next) to its sound, as the program changes
//                                        track: a new player loads the file while the event
//                                        loop runs, the file hashed beside, then plays, and
//                                        the one before goes
//
// Each line is "NAME ms=N mpv_ms=M": the median of the tries, in milliseconds (file time for
// the last two); a change is heard at N after the key, on top of the sink's latency (5 ms
// here); the target is no more than mpv's + 20, and within 20 of what is heard.
#include "../tests/support/FloatWav.h"
#include "platform/media/AUPlayerMBS.h"
#include "pulseServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = bench::PulseServer::kRate;
constexpr double kGap = 0.06;
constexpr double kToneSeconds = 60.0;
constexpr double kLength = 90.0;
constexpr double kLevel = 0.25;

// The sink's monitor, read on a thread of its own as it comes.
class Recorder {
 public:
  explicit Recorder(const QProcessEnvironment& env) : menv(env) {
    mthread = std::thread([this] { run(); });
  }
  ~Recorder() {
    mstop = true;
    mthread.join();
  }
  size_t frames() {
    std::lock_guard lock(mlock);
    return msamples.size() / 2;
  }
  std::vector<float> from(size_t frame) {
    std::lock_guard lock(mlock);
    return {msamples.begin() + static_cast<std::ptrdiff_t>(std::min(2 * frame, msamples.size())),
            msamples.end()};
  }
  bool reach(size_t count) {
    QElapsedTimer waited;
    waited.start();
    while (frames() < count) {
      if (waited.elapsed() > 60000) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
  }

 private:
  void run() {
    QProcess parec;
    parec.setProcessEnvironment(menv);
    parec.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    parec.start("parec", {"--device=bench.monitor", "--format=float32le",
                          QStringLiteral("--rate=%1").arg(kRate), "--channels=2", "--raw",
                          "--latency-msec=5"});
    if (!parec.waitForStarted(30000)) return;
    QByteArray pending;
    while (!mstop && parec.state() != QProcess::NotRunning) {
      if (!parec.waitForReadyRead(2)) continue;
      pending += parec.readAllStandardOutput();
      const qsizetype whole = pending.size() / 8 * 8;
      std::lock_guard lock(mlock);
      const size_t at = msamples.size();
      msamples.resize(at + static_cast<size_t>(whole) / sizeof(float));
      std::memcpy(msamples.data() + at, pending.constData(), static_cast<size_t>(whole));
      pending.remove(0, whole);
    }
    parec.kill();
    parec.waitForFinished(5000);
  }
  QProcessEnvironment menv;
  std::thread mthread;
  std::atomic<bool> mstop{false};
  std::mutex mlock;
  std::vector<float> msamples;
};

bool loud(const std::vector<float>& r, size_t f, float level) {
  return std::abs(r[2 * f]) > level || std::abs(r[2 * f + 1]) > level;
}

// The first frame from `from` on (frames of `r`, which starts at frame `base`) that starts
// 5 ms of silence, or the first louder than `level`; as frames of the whole recording.
std::optional<size_t> quietAfter(const std::vector<float>& r, size_t base, size_t from) {
  size_t run = 0;
  for (size_t f = from - base; 2 * f + 1 < r.size(); ++f) {
    run = loud(r, f, 0.002f) ? 0 : run + 1;
    if (run >= static_cast<size_t>(kRate / 200)) return base + f + 1 - run;
  }
  return std::nullopt;
}
std::optional<size_t> loudAfter(const std::vector<float>& r, size_t base, size_t from) {
  for (size_t f = from - base; 2 * f + 1 < r.size(); ++f)
    if (loud(r, f, 0.01f)) return base + f;
  return std::nullopt;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? std::nan("") : v[v.size() / 2];
}

// What a benchmark drives: ours or mpv.
struct Subject {
  std::function<void()> pause, play;
  std::function<void(double)> seek, volume, tempo;
  std::function<double()> time;
  std::function<void(bool)> eq, pitch;  // on or off
};

// mpv's IPC socket: a command, and a property's value read back.
class Mpv {
 public:
  explicit Mpv(QString socket) : msocket(std::move(socket)) {}
  ~Mpv() {
    if (mfd >= 0) ::close(mfd);
  }
  bool send(const QByteArray& command) {
    if (!connected()) return false;
    const QByteArray line = command + '\n';
    return ::write(mfd, line.constData(), static_cast<size_t>(line.size())) == line.size();
  }
  std::optional<double> number(const char* property) {
    if (!send(QByteArray(R"({"command": ["get_property", ")") + property +
              R"("], "request_id": 7})")) {
      return std::nullopt;
    }
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 2000) {
      const qsizetype end = mpending.indexOf('\n');
      if (end >= 0) {
        const QByteArray line = mpending.left(end);
        mpending.remove(0, end + 1);
        if (!line.contains("\"request_id\":7")) continue;
        const qsizetype at = line.indexOf("\"data\":");
        if (at < 0) return std::nullopt;
        return std::strtod(line.constData() + at + 7, nullptr);
      }
      pollfd p{mfd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(mfd, buffer, sizeof buffer);
      if (got <= 0) return std::nullopt;
      mpending.append(buffer, got);
    }
    return std::nullopt;
  }

 private:
  bool connected() {
    if (mfd >= 0) return true;
    mfd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(msocket);
    std::strncpy(address.sun_path, name.constData(), sizeof address.sun_path - 1);
    if (::connect(mfd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      ::close(mfd);
      mfd = -1;
    }
    return mfd >= 0;
  }
  QString msocket;
  int mfd = -1;
  QByteArray mpending;
};

// The figures of one subject, in milliseconds.
struct Figures {
  double pause = NAN, play = NAN, seek = NAN, volume = NAN, tempo = NAN, eq = NAN, pitch = NAN;
  double mark[2] = {NAN, NAN}, clock[2] = {NAN, NAN};
};

class Run {
 public:
  Run(Recorder& r, Subject s) : rec(r), subject(std::move(s)) {}

  // Waits for the next gap heard from now on: its first frame, and the player's time as it
  // was heard (the time taken as the gap was found, less what was recorded after it began).
  std::optional<std::pair<size_t, double>> gapHeard() {
    size_t seen = rec.frames();
    size_t sounding = 0;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 20000) {
      if (!rec.reach(seen + 1)) return std::nullopt;
      const std::vector<float> r = rec.from(seen);
      size_t run = 0;
      for (size_t f = 0; f < r.size() / 2; ++f) {
        if (loud(r, f, 0.002f)) {
          run = 0;
          ++sounding;
          continue;
        }
        if (++run >= static_cast<size_t>(kRate / 200) && sounding > kRate / 5) {
          const size_t start = seen + f + 1 - run;
          const double place = subject.time();
          // The detector came late by the frames recorded after the gap began.
          const double late = static_cast<double>(rec.frames() - start) / kRate * mtempo;
          return std::pair{start, place - late};
        }
      }
      seen += r.size() / 2;
    }
    return std::nullopt;
  }

  // Waits for the next gap heard from now on: its first frame and its place in the file
  // (the gaps stand at whole seconds).
  std::optional<std::pair<size_t, double>> nextGap() {
    const auto gap = gapHeard();
    if (!gap) return std::nullopt;
    return std::pair{gap->first, std::round(gap->second)};
  }

  // The time taken as a gap is heard, less the gap's place (ms, file time).
  std::optional<double> markError() {
    const auto gap = gapHeard();
    if (!gap) return std::nullopt;
    return (gap->second - std::round(gap->second)) * 1000.0;
  }

  // Waits until the recording is `seconds` past frame `from`.
  bool until(size_t from, double seconds) {
    return rec.reach(from + static_cast<size_t>(seconds * kRate));
  }

  // From the key at `key` to where the tone is heard at half its level (the level's ramp and
  // a band's take some 8 ms, mpv's volume none) or, with `pitch`, an octave up (ms).
  std::optional<double> changeHeard(size_t key, bool pitch) {
    if (!until(key, 0.3)) return std::nullopt;
    const std::vector<float> r = rec.from(key - kRate / 20);
    size_t under = 0, shorter = 0, last = 0;
    for (size_t f = 1; 2 * f + 1 < r.size(); ++f) {
      size_t at = 0;
      if (pitch) {
        // Three half-periods in a row under 40 frames: 440 Hz's are 54.5, 880 Hz's 27.
        if ((r[2 * f] < 0.0f) == (r[2 * f - 2] < 0.0f)) continue;
        shorter = f - last < 40 ? shorter + 1 : 0;
        last = f;
        if (shorter < 3 || f < static_cast<size_t>(kRate / 50)) continue;
        at = f;
      } else {
        // 40 samples in a row under half the level: a 440-Hz sine at full level stays there
        // for 18 at most.
        under = std::abs(r[2 * f]) < kLevel / 2 ? under + 1 : 0;
        if (under != 40 || f < static_cast<size_t>(kRate / 50)) continue;
        at = f + 1 - under;
      }
      return (static_cast<double>(key - kRate / 20 + at) - static_cast<double>(key)) / kRate *
             1000.0;
    }
    return std::nullopt;
  }

  Figures measure(int tries) {
    Figures out;
    std::vector<double> pause, play, seek, volume, tempo, eq, pitch;
    for (int i = 0; i < tries; ++i) {
      // Half a second past a gap: sound all round.
      auto gap = nextGap();
      if (!gap || !until(gap->first, 0.45)) break;
      size_t key = rec.frames();
      subject.pause();
      if (!until(key, 0.3)) break;
      std::vector<float> r = rec.from(key - kRate / 20);
      if (auto q = quietAfter(r, key - kRate / 20, key - kRate / 50)) {
        pause.push_back((static_cast<double>(*q) - static_cast<double>(key)) / kRate * 1000.0);
      }
      key = rec.frames();
      subject.play();
      if (!until(key, 0.2)) break;
      r = rec.from(key);
      if (auto s = loudAfter(r, key, key)) {
        play.push_back((static_cast<double>(*s) - static_cast<double>(key)) / kRate * 1000.0);
      }

      gap = nextGap();
      if (!gap || !until(gap->first, 0.45)) break;
      key = rec.frames();
      subject.volume(0.0);
      if (!until(key, 0.3)) break;
      r = rec.from(key - kRate / 20);
      // The ramp reaches silence over its 8 ms (mpv's at once): from where the level first
      // falls below half.
      size_t under = 0;
      for (size_t f = 0; 2 * f + 1 < r.size(); ++f) {
        under = std::abs(r[2 * f]) < kLevel / 2 ? under + 1 : 0;
        // 40 samples in a row under half the level: a 440-Hz sine at full level stays there
        // for 18 at most.
        if (under == 40 && f >= static_cast<size_t>(kRate / 50)) {
          volume.push_back(
              (static_cast<double>(key - kRate / 20 + f + 1 - under) - static_cast<double>(key)) /
              kRate * 1000.0);
          break;
        }
      }
      subject.volume(1.0);

      for (const bool isPitch : {false, true}) {
        const auto& change = isPitch ? subject.pitch : subject.eq;
        gap = nextGap();
        if (!change || !gap || !until(gap->first, 0.45)) break;
        key = rec.frames();
        change(true);
        if (auto heard = changeHeard(key, isPitch)) (isPitch ? pitch : eq).push_back(*heard);
        change(false);
      }

      gap = nextGap();
      if (!gap || !until(gap->first, 0.4)) break;
      key = rec.frames();
      const double placeAtKey = gap->second + static_cast<double>(key - gap->first) / kRate;
      subject.tempo(2.0);
      mtempo = 2.0;
      const auto next = nextGap();
      if (next) {
        // Heard d after the key, the rest up to the gap at twice the speed.
        const double d =
            2.0 * static_cast<double>(next->first - key) / kRate - (next->second - placeAtKey);
        tempo.push_back(d * 1000.0);
      }
      subject.tempo(1.0);
      mtempo = 1.0;

      gap = nextGap();
      if (!gap || !until(gap->first, 0.45)) break;
      key = rec.frames();
      subject.seek(kToneSeconds + 10.0);
      if (!until(key, 0.3)) break;
      r = rec.from(key - kRate / 20);
      if (auto q = quietAfter(r, key - kRate / 20, key - kRate / 50)) {
        seek.push_back((static_cast<double>(*q) - static_cast<double>(key)) / kRate * 1000.0);
      }
      subject.seek(static_cast<double>(i % 20) + 1.5);
    }
    out.pause = median(pause);
    out.play = median(play);
    out.volume = median(volume);
    out.tempo = median(tempo);
    out.eq = median(eq);
    out.pitch = median(pitch);
    out.seek = median(seek);
    for (int t = 0; t < 2; ++t) {
      mtempo = t == 0 ? 1.0 : 2.0;
      subject.tempo(mtempo);
      std::vector<double> marks, clocks;
      for (int i = 0; i < tries; ++i) {
        if (auto e = markError()) marks.push_back(*e);
        const auto gap = nextGap();
        if (!gap || !until(gap->first, 0.2)) break;
        const size_t heard = rec.frames();
        const double shown = subject.time();
        clocks.push_back(
            (shown - (gap->second + static_cast<double>(heard - gap->first) / kRate * mtempo)) *
            1000.0);
      }
      out.mark[t] = median(marks);
      out.clock[t] = median(clocks);
    }
    subject.tempo(1.0);
    mtempo = 1.0;
    return out;
  }

 private:
  Recorder& rec;
  Subject subject;
  double mtempo = 1.0;
};

// The track, as a float WAV file.
bool writeTrack(const QString& path) {
  const auto frames = static_cast<size_t>(kLength * kRate);
  std::vector<float> samples(2 * frames, 0.0f);
  for (size_t f = 0; f < static_cast<size_t>(kToneSeconds * kRate); ++f) {
    const double t = static_cast<double>(f) / kRate;
    if (t - std::floor(t) < kGap && t > 0.5) continue;
    samples[2 * f] = samples[2 * f + 1] = static_cast<float>(kLevel * std::sin(2 * M_PI * 440 * t));
  }
  return measure::writeFloatWav(path, samples, kRate);
}

void print(const char* name, const char* extra, double ours, double mpv) {
  if (std::isnan(mpv)) {
    std::printf("%s ms=%.1f%s%s\n", name, ours, *extra ? " " : "", extra);
  } else {
    std::printf("%s ms=%.1f mpv_ms=%.1f%s%s\n", name, ours, mpv, *extra ? " " : "", extra);
  }
}

// The track changed to: 4 minutes of a tone louder than the first track's, as an MP3 (the
// usual track, whose decode takes longest).
constexpr double kNextLevel = 0.8;
bool writeNextTrack(const QString& path) {
  const QString tone = QStringLiteral("%1*sin(2*PI*660*t)").arg(kNextLevel);
  return QProcess::execute(
             "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        QStringLiteral("aevalsrc=%1|%1:s=%2:d=240").arg(tone).arg(kRate), "-c:a",
                        "libmp3lame", "-b:a", "192k", path}) == 0 &&
         QFileInfo(path).size() > 0;
}

// From `change` (which changes from the first track to the next while the first sounds) to
// the next track's sound in the sink: the median of the tries, in ms. `back` goes back to the
// first track, playing.
double trackChangeHeard(Recorder& rec, const std::function<void()>& change,
                        const std::function<void()>& back, int tries) {
  std::vector<double> heard;
  for (int i = 0; i < tries; ++i) {
    // The first track's tone sounds for half a second before the change.
    size_t at = rec.frames();
    if (!rec.reach(at + kRate / 2)) break;
    const std::vector<float> before = rec.from(at);
    // Not the next track's already (a change that came late).
    bool firstTrack = true;
    for (size_t f = before.size() / 2 - kRate / 10; f < before.size() / 2; ++f) {
      firstTrack = firstTrack && std::abs(before[2 * f]) <= kLevel * 1.1f;
    }
    const size_t key = rec.frames();
    change();
    if (!rec.reach(key + kRate)) break;
    const std::vector<float> r = rec.from(key);
    for (size_t f = 0; 2 * f + 1 < r.size(); ++f) {
      if (std::abs(r[2 * f]) > kLevel * 1.2f) {
        if (firstTrack) heard.push_back(static_cast<double>(f) / kRate * 1000.0);
        break;
      }
    }
    back();
    at = rec.frames();
    if (!rec.reach(at + kRate / 2)) break;
  }
  return median(heard);
}

// Ours as the program changes track: the players made, loaded and let go as the track
// change makes them.
double oursTrackChange(Recorder& rec, const QString& first, const QString& next, int tries) {
  std::unique_ptr<media::AUPlayerMBS> player;
  std::vector<double> loads;
  const auto load = [&](const QString& path) {
    QElapsedTimer took;
    took.start();
    auto loaded = std::make_unique<media::AUPlayerMBS>();
    QByteArray hash;
    const auto hashFile = [&path, &hash] {
      QFile file(path);
      QCryptographicHash md5(QCryptographicHash::Md5);
      if (file.open(QIODevice::ReadOnly) && md5.addData(&file)) hash = md5.result();
    };
    media::LoadWaiting waiting;
    waiting.wait = [](const std::function<bool()>& done) {
      while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    if (!loaded->LoadFile(path, 2, 2, hashFile, waiting)) return false;
    if (path == next) loads.push_back(static_cast<double>(took.nsecsElapsed()) / 1e6);
    loaded->Play();
    player = std::move(loaded);  // the one before goes
    return true;
  };
  if (!load(first)) return NAN;
  QElapsedTimer opening;
  opening.start();
  while (player->OutputOpening() && opening.elapsed() < 60000) {
    player->TryDeviceAgain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double heard = trackChangeHeard(
      rec, [&] { load(next); }, [&] { load(first); }, tries);
  std::fprintf(stderr, "track change: the load took %.1f ms (median)\n", median(loads));
  return heard;
}

// mpv's playlist-next, from the first track to the next, and playlist-prev back.
double mpvTrackChange(Recorder& rec, const QProcessEnvironment& env, const QString& program,
                      const QString& socket, const QString& first, const QString& next, int tries) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  process.start(program, {"--no-config", "--really-quiet", "--no-video", "--ao=pulse",
                          "--input-ipc-server=" + socket, first, next});
  if (!process.waitForStarted(30000)) return NAN;
  Mpv ipc(socket);
  QElapsedTimer waited;
  waited.start();
  while (!ipc.number("time-pos") && waited.elapsed() < 30000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const double heard = trackChangeHeard(
      rec, [&] { ipc.send(R"({"command": ["playlist-next"]})"); },
      [&] { ipc.send(R"({"command": ["playlist-prev"]})"); }, tries);
  process.kill();
  process.waitForFinished(5000);
  return heard;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!bench::PulseServer::available()) {
    std::printf("pause_heard_ms skipped (PulseAudio is not installed)\n");
    return 0;
  }
  unsetenv("CANTAVO_AUDIO");
  bench::PulseServer server;
  server.exportEnvironment();
  QTemporaryDir dir;
  const QString track = dir.filePath("gaps.wav");
  if (!server.start() || !writeTrack(track)) {
    std::printf("pause_heard_ms failed (no sound server)\n");
    return 1;
  }
  Recorder recorder(server.processEnvironment());
  if (!recorder.reach(kRate / 10)) {
    std::printf("pause_heard_ms failed (no recording)\n");
    return 1;
  }
  constexpr int kTries = 7;

  Figures ours;
  {
    media::AUPlayerMBS player;
    if (!player.LoadFile(track, 2, 2)) {
      std::printf("pause_heard_ms failed (%s)\n", qPrintable(player.LastError()));
      return 1;
    }
    player.Play();
    QElapsedTimer opening;
    opening.start();
    while (player.OutputOpening() && opening.elapsed() < 60000) {
      player.TryDeviceAgain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Subject s{[&] { player.Pause(); },
              [&] { player.Play(); },
              [&](double t) { player.setCurrentTime(t); },
              [&](double v) { player.setOutputVolume(v); },
              [&](double r) { player.setTimeRate(r); },
              [&] { return player.CurrentTime(); },
              [&](bool on) {
                media::EqualiserGains gains{};
                gains[13] = gains[14] = on ? -24.0 : 0.0;  // 400 and 500 Hz
                player.updateEQ(gains);
              },
              [&](bool on) { player.setPitchRate(on ? 1200.0 : 0.0); }};
    ours = Run(recorder, s).measure(kTries);
    std::fprintf(stderr, "ours through: %s\n", qPrintable(player.OutputDescription()));
  }

  Figures mpv;
  const QString program = QStandardPaths::findExecutable(QStringLiteral("mpv"));
  QProcess process;
  if (!program.isEmpty()) {
    const QString socket = dir.filePath("mpv.socket");
    process.setProcessEnvironment(server.processEnvironment());
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(program, {"--no-config", "--really-quiet", "--no-video", "--ao=pulse",
                            "--input-ipc-server=" + socket, track});
    Mpv ipc(socket);
    QElapsedTimer waited;
    waited.start();
    while (!ipc.number("time-pos") && waited.elapsed() < 30000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto set = [&](const char* property, const QByteArray& value) {
      ipc.send(QByteArray(R"({"command": ["set_property", ")") + property + "\", " + value + "]}");
    };
    Subject s{
        [&] { set("pause", "true"); },
        [&] { set("pause", "false"); },
        [&](double t) {
          ipc.send(QByteArray(R"({"command": ["seek", )") + QByteArray::number(t) +
                   R"(, "absolute"]})");
        },
        [&](double v) { set("volume", QByteArray::number(v * 100.0)); },
        [&](double r) { set("speed", QByteArray::number(r)); },
        [&] { return ipc.number("time-pos").value_or(NAN); },
        [&](bool on) {
          ipc.send(
              on ? R"({"command": ["af", "add", "@eq:lavfi=[equalizer=f=440:t=o:w=0.6:g=-24]"]})"
                 : R"({"command": ["af", "remove", "@eq"]})");
        },
        [&](bool on) {
          ipc.send(
              on ? R"({"command": ["af", "add", "@pitch:lavfi=[asetrate=96000,aresample=48000,atempo=0.5]"]})"
                 : R"({"command": ["af", "remove", "@pitch"]})");
        }};
    if (process.waitForStarted(30000)) mpv = Run(recorder, s).measure(kTries);
    process.kill();
    process.waitForFinished(5000);
  }

  // A track change: ours, then mpv's playlist-next on the same two files.
  const QString next = dir.filePath("next.mp3");
  const bool changes = writeNextTrack(next);
  const double oursChange = changes ? oursTrackChange(recorder, track, next, kTries) : NAN;
  const double mpvChange =
      changes && !program.isEmpty()
          ? mpvTrackChange(recorder, server.processEnvironment(), program,
                           dir.filePath("mpv-change.socket"), track, next, kTries)
          : NAN;

  print("pause_heard_ms", "", ours.pause, NAN);
  if (!program.isEmpty()) print("mpv_pause_heard_ms", "", mpv.pause, NAN);
  print("play_after_short_pause_heard_ms", "", ours.play, mpv.play);
  print("seek_heard_ms", "", ours.seek, mpv.seek);
  print("change_heard_ms", "change=volume", ours.volume, mpv.volume);
  print("change_heard_ms", "change=tempo", ours.tempo, mpv.tempo);
  print("change_heard_ms", "change=eq", ours.eq, mpv.eq);
  print("change_heard_ms", "change=pitch", ours.pitch, mpv.pitch);
  print("mark_in_vs_heard_ms", "tempo=100", ours.mark[0], mpv.mark[0]);
  print("mark_in_vs_heard_ms", "tempo=200", ours.mark[1], mpv.mark[1]);
  print("clock_vs_heard_ms", "tempo=100", ours.clock[0], mpv.clock[0]);
  print("clock_vs_heard_ms", "tempo=200", ours.clock[1], mpv.clock[1]);
  print("track_change_heard_ms", "", oursChange, mpvChange);
  return 0;
}
