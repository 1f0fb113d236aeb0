// Gaps in the sound on a busy machine: the player (the program's own file player and its
// PortAudio output, the default device routed to a private PulseAudio server's null sink)
// plays the five-minute track for 60 s at 70 % tempo and +2 semitones while stress-ng runs
// twice as many CPU workers as the program has cores, on those cores. The sink's monitor is
// recorded with parec, and every stretch of 5 ms or more of silence in it is a gap: the
// track (a tone under noise) has none of its own. Run twice: as root, and as an
// unprivileged user (made with useradd when missing) with its own XDG folders. Printed:
// the gaps in each run (target 0), the longest, the callback thread's scheduling, and the
// load average; and for each gap which side starved: the program, when a callback around it
// came with the device's queue all but empty (its deadline met late or missed, or an
// underflow flagged), else the sound server, whose sink ran dry while the program's queue
// with it held sound (the least queue seen around the gap is printed). Needs root (it
// starts the server and switches user); otherwise skipped.
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3).
//
// `bench_playbackDropouts --play FILE SECONDS` is the player side, run by the above.
#include "platform/media/AUPlayerMBS.h"
#include "pulseServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPlaySeconds = 60;
constexpr double kGapSeconds = 0.005;
constexpr const char* kUser = "cantavo-bench";

[[noreturn]] void fail(const QString& what) {
  std::printf("playback_dropouts failed: %s\n", qPrintable(what));
  std::fflush(stdout);
  std::exit(1);
}

// The scheduling of this process's threads other than SCHED_OTHER, as "tid:policy/prio".
QString realtimeThreads() {
  QStringList found;
  for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    sched_param param{};
    const int policy = ::sched_getscheduler(tid.toInt());
    if (policy <= 0 || ::sched_getparam(tid.toInt(), &param) != 0) continue;
    const int base = policy & ~SCHED_RESET_ON_FORK;
    found << QStringLiteral("%1/%2")
                 .arg(base == SCHED_FIFO ? "fifo"
                      : base == SCHED_RR ? "rr"
                                         : "other")
                 .arg(param.sched_priority);
  }
  return found.isEmpty() ? QStringLiteral("none") : found.join(',');
}

int play(const QString& file, int seconds) {
  media::AUPlayerMBS player;
  player.setMaximumFramesPerSlice(1500);  // the program's default Buffer preference
  if (!player.LoadFile(file)) fail("cannot load " + file + ": " + player.LastError());
  if (player.HasNullOutput()) fail("no sound device");
  player.setTimeRate(0.7);
  player.setPitchRate(200);
  player.Play();
  const auto played = std::chrono::steady_clock::now();
  std::printf("playing\noutput %s\n", qPrintable(player.OutputDescription()));
  std::fflush(stdout);
  QElapsedTimer wall;
  wall.start();
  QString threads;
  while (wall.elapsed() < seconds * 1000) {
    QThread::msleep(200);
    QCoreApplication::processEvents();
    if (threads.isEmpty() && wall.elapsed() > 1000) threads = realtimeThreads();
    if (player.OutputFailed()) fail("the output failed");
  }
  std::printf("threads %s\n", qPrintable(threads));
  // Every callback: when it came after the Play (ms), what the device still held queued
  // (ms), and whether an underflow was flagged.
  const media::OutputTiming timing = player.OutputTimingNow(true);
  for (const media::OutputTiming::Call& call : timing.recent) {
    std::printf("call %.1f %.2f %d\n",
                std::chrono::duration<double, std::milli>(call.at - played).count(),
                call.ahead * 1000.0, call.underflow ? 1 : 0);
  }
  std::printf("callbacks %llu underflows %llu late %llu\n",
              static_cast<unsigned long long>(timing.callbacks),
              static_cast<unsigned long long>(timing.underflows),
              static_cast<unsigned long long>(timing.late));
  std::fflush(stdout);
  player.Pause();
  QThread::msleep(300);
  return 0;
}

struct Gap {
  double at = 0.0;  // seconds from the first sound
  double length = 0.0;
};

struct Gaps {
  int count = 0;
  double longest = 0.0;
  double heard = 0.0;  // seconds from the first sound to the last
  std::vector<Gap> each;
};

// One callback of the player's, as it printed it.
struct Call {
  double atMs, aheadMs;
  bool underflow;
};

std::vector<Call> callsIn(const QString& said) {
  std::vector<Call> calls;
  for (const QString& line : said.split('\n')) {
    if (!line.startsWith("call ")) continue;
    const QStringList f = line.split(' ');
    if (f.size() == 4) calls.push_back({f[1].toDouble(), f[2].toDouble(), f[3] == "1"});
  }
  return calls;
}

// Which side starved for a gap: the calls within half a second of it (the recording's
// first sound lies a device's latency after the Play, well within that) tell. A call that
// found the device's queue under 2 ms or flagged an underflow is the program's; if none did,
// the queue held sound all along and the server's sink ran dry.
QString whoStarved(const Gap& gap, const std::vector<Call>& calls) {
  const double from = gap.at * 1000.0 - 500.0, to = (gap.at + gap.length) * 1000.0 + 500.0;
  int near = 0, starved = 0;
  double least = 1e9;
  for (const Call& c : calls) {
    if (c.atMs < from || c.atMs > to) continue;
    ++near;
    least = std::min(least, c.aheadMs);
    if (c.underflow || c.aheadMs < 2.0) ++starved;
  }
  if (near == 0) return QStringLiteral("unknown (no callback noted around it)");
  return QStringLiteral(
             "%1 (%2 of %3 callbacks around it found the queue under 2 ms or "
             "flagged an underflow; least queue %4 ms)")
      .arg(starved > 0 ? "program" : "server")
      .arg(starved)
      .arg(near)
      .arg(least, 0, 'f', 1);
}

Gaps gapsIn(const QByteArray& raw) {
  const auto* s = reinterpret_cast<const float*>(raw.constData());
  const size_t frames = static_cast<size_t>(raw.size()) / 8;
  const auto silent = [&](size_t f) {
    return std::abs(s[2 * f]) < 1e-5f && std::abs(s[2 * f + 1]) < 1e-5f;
  };
  size_t first = 0, last = frames;
  while (first < frames && silent(first)) ++first;
  while (last > first && silent(last - 1)) --last;
  Gaps g;
  g.heard = static_cast<double>(last - first) / kRate;
  size_t run = 0;
  for (size_t f = first; f <= last; ++f) {
    if (f < last && silent(f)) {
      ++run;
      continue;
    }
    const double length = static_cast<double>(run) / kRate;
    if (length >= kGapSeconds) {
      ++g.count;
      g.longest = std::max(g.longest, length);
      g.each.push_back({static_cast<double>(f - first - run) / kRate, length});
    }
    run = 0;
  }
  return g;
}

QString loadAverage() {
  QFile file("/proc/loadavg");
  if (!file.open(QIODevice::ReadOnly)) return "?";
  return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

// The CPUs this process may run on, as stress-ng's --taskset list.
QString ourCpus(int& count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  QStringList cpus;
  if (::sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) cpus << QString::number(c);
  count = static_cast<int>(cpus.size());
  return cpus.join(',');
}

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == "--play") return play(args[2], args[3].toInt());

  for (const char* tool : {"pulseaudio", "parec", "pactl", "stress-ng", "setpriv", "useradd"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      std::printf("playback_dropouts skipped (%s is not installed)\n", tool);
      return 0;
    }
  }
  if (::geteuid() != 0) {
    std::printf("playback_dropouts skipped (needs root: it starts a server and switches user)\n");
    return 0;
  }
  const QString mp3 = qEnvironmentVariable("CANTAVO_BENCH_MP3");
  if (mp3.isEmpty() || !QFile::exists(mp3)) fail("CANTAVO_BENCH_MP3 is not set");
  if (!::getpwnam(kUser) && !run("useradd", {"--system", "--no-create-home", kUser}))
    fail("cannot add the user");
  const passwd* user = ::getpwnam(kUser);
  if (!user) fail("no user");

  // Everything else under one folder every user can read: the track, and each run's own
  // home and XDG folders.
  QTemporaryDir scratch(QDir::tempPath() + "/cantavo-dropouts-XXXXXX");
  const QString d = scratch.path();

  const QString track = d + "/track.mp3";
  if (!QFile::copy(mp3, track) || !run("chmod", {"755", d}) || !run("chmod", {"644", track}))
    fail("cannot copy the track");
  // The server, as root and a per-user server, reachable by the user's player too.
  bench::PulseServer server(kRate);
  if (!server.start()) fail("the sound server does not answer");
  if (!server.openToAllUsers()) fail("cannot open the sound server to the user");
  QProcessEnvironment sound = server.processEnvironment();
  sound.remove("CANTAVO_AUDIO");

  int cores = 0;
  const QString cpus = ourCpus(cores);
  const QString self = QCoreApplication::applicationFilePath();
  int total = 0;
  std::printf("load_average before: %s\n", qPrintable(loadAverage()));
  for (const bool asUser : {false, true}) {
    const char* who = asUser ? "user" : "root";
    const QString home = d + "/" + who;
    QDir().mkpath(home + "/config");
    QDir().mkpath(home + "/data");
    QDir().mkpath(home + "/runtime");
    if (asUser)
      run("chown", {"-R", QStringLiteral("%1:%2").arg(user->pw_uid).arg(user->pw_gid), home});
    QProcessEnvironment env = sound;
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");

    const QString recordingFile = QStringLiteral("%1/dropouts-%2.raw").arg(d, who);
    const bool recording = server.record(recordingFile);
    QProcess stress;
    stress.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    stress.setProcessChannelMode(QProcess::MergedChannels);
    stress.setStandardOutputFile(QProcess::nullDevice());
    stress.start("stress-ng", {"--cpu", QString::number(2 * cores), "--taskset", cpus, "--timeout",
                               QString::number(kPlaySeconds + 30)});
    if (!recording || !stress.waitForStarted(30000)) fail("parec or stress-ng does not start");
    QThread::sleep(3);  // the load builds up

    QProcess player;
    player.setProcessEnvironment(env);
    player.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    player.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList command = {self, "--play", track, QString::number(kPlaySeconds)};
    if (asUser) {
      command = QStringList{QStringLiteral("--reuid=%1").arg(user->pw_uid),
                            QStringLiteral("--regid=%1").arg(user->pw_gid), "--init-groups", "--"} +
                command;
      player.start("setpriv", command);
    } else {
      player.start(command.takeFirst(), command);
    }
    if (!player.waitForStarted(30000)) fail("the player does not start");
    QElapsedTimer wall;
    wall.start();
    while (!player.waitForFinished(200)) {
      if (wall.elapsed() > (kPlaySeconds + 60) * 1000) fail("the player does not end");
    }
    const QString said = QString::fromUtf8(player.readAllStandardOutput());
    const QString load = loadAverage();
    stress.kill();
    stress.waitForFinished(10000);
    server.stopRecording();
    if (player.exitCode() != 0 || !said.contains("playing"))
      fail(QStringLiteral("the player as %1: %2 %3")
               .arg(who, said, QString::fromUtf8(player.readAllStandardError())));
    QFile recorded(recordingFile);
    if (!recorded.open(QIODevice::ReadOnly)) fail("no recording");
    const Gaps g = gapsIn(recorded.readAll());
    // Kept for a person to listen to.
    const QString keep = qEnvironmentVariable("CANTAVO_BENCH_DIR");
    if (!keep.isEmpty()) {
      QFile::remove(keep + QStringLiteral("/dropouts-%1.raw").arg(who));
      QFile::copy(recordingFile, keep + QStringLiteral("/dropouts-%1.raw").arg(who));
    }
    const QString threads = said.section("threads ", 1).trimmed();
    std::printf("%s\n", qPrintable(said.section("output ", 1).section('\n', 0, 0)));
    std::printf(
        "playback_dropouts_%s gaps=%d longest_ms=%.1f heard_s=%.1f realtime_threads=%s "
        "stress_cpu_workers=%d load_average=%s %s\n",
        who, g.count, g.longest * 1000.0, g.heard, qPrintable(threads.section('\n', 0, 0)),
        2 * cores, qPrintable(load),
        qPrintable(said.section("callbacks ", 1).section('\n', 0, 0).prepend("callbacks ")));
    const std::vector<Call> calls = callsIn(said);
    for (const Gap& gap : g.each)
      std::printf("playback_dropouts_%s gap at %.2f s, %.1f ms: %s\n", who, gap.at,
                  gap.length * 1000.0, qPrintable(whoStarved(gap, calls)));
    std::fflush(stdout);
    if (g.heard < kPlaySeconds - 5) fail(QStringLiteral("only %1 s heard").arg(g.heard));
    total += g.count;
  }
  server.stop(SIGKILL);
  // Gaps, not a ratio to a reference: no player in the same run stands for "no gaps"
  // better than the count itself, and the target is none.
  std::printf("playback_dropouts ratio=%d gaps (root and user runs) target=0\n", total);
  return 0;
}
