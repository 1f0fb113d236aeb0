// Gaps in the sound on a busy machine: the player (the program's own file player and its
// PortAudio output, the default device routed to a private PulseAudio server's null sink)
// plays the five-minute track for 60 s at 70 % tempo and +2 semitones while stress-ng runs
// twice as many CPU workers as the program has cores, on those cores. The sink's monitor is
// recorded with parec, and every stretch of 5 ms or more of silence in it is a gap: the
// track (a tone under noise) has none of its own. Run three times: as root; as an
// unprivileged user (made with useradd when missing) with its own XDG folders and no way to
// RealtimeKit, as a user without any real-time rights; and as that user with RealtimeKit,
// as on a desktop (DesktopRealtimeKit: the system bus, polkit and rtkit-daemon, each
// started only when missing and stopped again). Printed: the gaps in each run (target 0),
// the longest, how the program's threads were scheduled (policy and priority of each, a
// second into the run and at its end), and the load average; and for each gap which side starved:
// the program, the sound server, or both, from how long the threads that carry the sound waited for
// a processor (each thread's run-queue wait, /proc/PID/task/TID/schedstat, sampled every 2 ms on
// the same clock as the program's callbacks) from 150 ms before the gap to its end: the program's
// callback thread and libpulse's thread, and the server's main thread (which takes the
// program's sound from its socket) and its sink's thread. Printed beside it: each side's
// thread that waited most, and the callbacks there that found the device's queue all but
// empty or flagged an underflow. A thread at the highest real-time priority on each of
// those processors wakes every millisecond: when it woke late by as much as the threads
// waited, the processors themselves were away (a virtual machine's host ran something
// else), and the machine starved both sides. Needs root (it starts the server and switches user);
// otherwise skipped. Then, when mpv is installed, the player as root and mpv side by side
// through the same server under the same load, each to a null sink of its own, both recorded:
// "playback_dropouts_pulse gaps=N mpv_gaps=M" (the target: N no more than M).
// Inputs from scripts/bench.sh: CANTAVO_BENCH_MP3 (a 5-minute MP3).
//
// `bench_playbackDropouts --play FILE SECONDS` is the player side, run by the above.
#include "platform/media/AUPlayerMBS.h"
#include "pulseServer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kPlaySeconds = 60;
constexpr double kGapSeconds = 0.005;
constexpr const char* kUser = "cantavo-bench";

// What must be undone before the benchmark ends, even when it fails.
std::function<void()> gCleanUp;

[[noreturn]] void fail(const QString& what) {
  if (gCleanUp) gCleanUp();
  std::printf("playback_dropouts failed: %s\n", qPrintable(what));
  std::fflush(stdout);
  std::exit(1);
}

// The scheduling of this process's threads other than SCHED_OTHER, as
// "name tid:policy/priority" ("rr" is what RealtimeKit grants, "fifo" what the program
// takes by itself), or as "name tid:other/nice" for a nice level RealtimeKit raised.
QString realtimeThreads() {
  QStringList found;
  for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    sched_param param{};
    const int policy = ::sched_getscheduler(tid.toInt());
    if (policy < 0 || ::sched_getparam(tid.toInt(), &param) != 0) continue;
    const int base = policy & ~SCHED_RESET_ON_FORK;
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid.toInt()));
    if (base == SCHED_OTHER && (errno != 0 || nice >= 0)) continue;
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : "?";
    found << QStringLiteral("%1 %2:%3/%4")
                 .arg(name, tid,
                      base == SCHED_FIFO ? "fifo"
                      : base == SCHED_RR ? "rr"
                                         : "other")
                 .arg(base == SCHED_OTHER ? nice : param.sched_priority);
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
  // The device opens away from this thread, and its sound starts as it opens; the player
  // takes the output over here, as the program's playback clock does at its tick, so that
  // the output's callback timing can be read.
  QElapsedTimer opening;
  opening.start();
  while (player.OutputOpening() && !player.TryDeviceAgain()) {
    if (opening.elapsed() > 10000) fail("the sound device did not open in 10 s");
    QThread::msleep(5);
  }
  if (player.HasNullOutput()) fail("no sound device");
  // The steady clock is the system's monotonic one, which the benchmark's own process
  // reads too: the Play's time on it places the callbacks among the threads' waits.
  std::printf(
      "playing\nplayed_at_ns %lld\noutput %s\n",
      static_cast<long long>(
          std::chrono::duration_cast<std::chrono::nanoseconds>(played.time_since_epoch()).count()),
      qPrintable(player.OutputDescription()));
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
  std::printf("threads %s\nthreads_at_end %s\n", qPrintable(threads),
              qPrintable(realtimeThreads()));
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

// How long each thread of the player and of the sound server waited for a processor:
// /proc/PID/task/TID/schedstat holds the time a thread ran and the time it was ready to
// run but waited on a run queue (both in ns, since it started). Sampled every 2 ms on a
// thread of its own, at the highest nice level (never real-time: it must not take a
// processor from either side's threads it watches), together with the steady clock.
class WaitSampler {
 public:
  struct Sample {
    int64_t at;  // steady clock, ns
    int64_t ran;
    int64_t waited;
  };
  struct Thread {
    bool server = false;
    QString comm;
    std::vector<Sample> samples;
  };
  WaitSampler(qint64 server, qint64 program)
      : mprocesses{{server, true}, {program, false}}, mthread([this] { run(); }) {}
  ~WaitSampler() { stop(); }
  WaitSampler(const WaitSampler&) = delete;
  WaitSampler& operator=(const WaitSampler&) = delete;
  void stop() {
    mstop = true;
    if (mthread.joinable()) mthread.join();
  }
  // Read once stopped.
  const std::map<pid_t, Thread>& threads() const { return mthreads; }

  // What `thread` ran and waited between `from` and `to` (ns on the steady clock), from the
  // samples on either side: ms.
  static std::pair<double, double> within(const Thread& thread, int64_t from, int64_t to) {
    const Sample* before = nullptr;
    const Sample* after = nullptr;
    for (const Sample& s : thread.samples) {
      if (s.at <= from) before = &s;
      if (s.at >= to) {
        after = &s;
        break;
      }
    }
    if (!before) before = thread.samples.empty() ? nullptr : &thread.samples.front();
    if (!after) after = thread.samples.empty() ? nullptr : &thread.samples.back();
    if (!before || !after || after->at <= before->at) return {0.0, 0.0};
    return {static_cast<double>(after->ran - before->ran) / 1e6,
            static_cast<double>(after->waited - before->waited) / 1e6};
  }

 private:
  static int64_t now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  static QString readSmall(const char* path) {
    char text[256];
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 ? QString::fromLatin1(text, static_cast<qsizetype>(n)).trimmed() : QString();
  }
  void list() {
    mpaths.clear();
    for (const auto& [pid, server] : mprocesses) {
      const QByteArray dir = QStringLiteral("/proc/%1/task").arg(pid).toLatin1();
      DIR* tasks = ::opendir(dir.constData());
      if (!tasks) continue;
      while (const dirent* entry = ::readdir(tasks)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (tid <= 0) continue;
        const QByteArray base = dir + "/" + entry->d_name;
        Thread& t = mthreads[tid];
        t.server = server;
        t.comm = readSmall((base + "/comm").constData());  // the program's execs setpriv
        mpaths.emplace_back(tid, base + "/schedstat");
      }
      ::closedir(tasks);
    }
  }
  void run() {
    ::setpriority(PRIO_PROCESS, 0, -20);
    int ticks = 0;
    auto next = std::chrono::steady_clock::now();
    while (!mstop) {
      if (ticks++ % 50 == 0) list();  // threads come and go: looked for every 100 ms
      for (const auto& [tid, path] : mpaths) {
        const QStringList f = readSmall(path.constData()).split(' ');
        if (f.size() >= 2)
          mthreads[tid].samples.push_back({now(), f[0].toLongLong(), f[1].toLongLong()});
      }
      next += std::chrono::milliseconds(2);
      std::this_thread::sleep_until(next);
    }
  }

  const std::vector<std::pair<qint64, bool>> mprocesses;
  std::map<pid_t, Thread> mthreads;
  std::vector<std::pair<pid_t, QByteArray>> mpaths;
  std::atomic<bool> mstop{false};
  std::thread mthread;
};

// How late a thread at the highest real-time priority, one on each of the program's
// processors, wakes from a 1 ms sleep: nothing of this system can hold it off, so a late
// wake-up means the processor itself was not running (on a virtual machine: its host ran
// something else), and then every thread there waited, real-time or not. Wake-ups 1 ms or
// more late are noted.
class StallProbe {
 public:
  struct Late {
    int64_t at;  // steady clock, ns: when it woke
    int64_t by;  // ns late
  };
  explicit StallProbe(const std::vector<int>& cpus) {
    for (const int cpu : cpus) mthreads.emplace_back([this, cpu] { run(cpu); });
  }
  ~StallProbe() { stop(); }
  StallProbe(const StallProbe&) = delete;
  StallProbe& operator=(const StallProbe&) = delete;
  void stop() {
    mstop = true;
    for (std::thread& t : mthreads)
      if (t.joinable()) t.join();
  }
  // Once stopped: the most late a wake-up came (ms) between `from` and `to` (ns).
  double mostLate(int64_t from, int64_t to) const {
    int64_t most = 0;
    for (const std::vector<Late>& cpu : mnoted)
      for (const Late& l : cpu)
        if (l.at - l.by <= to && l.at >= from) most = std::max(most, l.by);
    return static_cast<double>(most) / 1e6;
  }

 private:
  void run(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    ::sched_setaffinity(0, sizeof set, &set);
    sched_param param{};
    param.sched_priority = ::sched_get_priority_max(SCHED_FIFO);
    ::sched_setscheduler(0, SCHED_FIFO, &param);
    std::vector<Late> noted;
    noted.reserve(100000);
    while (!mstop) {
      const auto before = std::chrono::steady_clock::now();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const auto after = std::chrono::steady_clock::now();
      const int64_t late =
          std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count() - 1'000'000;
      if (late >= 1'000'000)
        noted.push_back(
            {std::chrono::duration_cast<std::chrono::nanoseconds>(after.time_since_epoch()).count(),
             late});
    }
    std::lock_guard lock(mlock);
    mnoted.push_back(std::move(noted));
  }

  std::atomic<bool> mstop{false};
  std::mutex mlock;
  std::vector<std::vector<Late>> mnoted;
  std::vector<std::thread> mthreads;
};

// The threads that carry the sound, each with its label: the server's, and the program's
// callback thread (the one that ran most over the run's second half, well after the
// decode's threads have finished) and libpulse's (threaded-ml).
std::vector<std::pair<pid_t, QString>> soundThreads(const WaitSampler& waits) {
  pid_t callback = 0;
  int64_t mostRan = -1;
  for (const auto& [tid, thread] : waits.threads()) {
    if (thread.server || thread.samples.empty()) continue;
    const int64_t ran = thread.samples.back().ran - thread.samples[thread.samples.size() / 2].ran;
    if (ran > mostRan) {
      mostRan = ran;
      callback = tid;
    }
  }
  std::vector<std::pair<pid_t, QString>> found;
  for (const auto& [tid, thread] : waits.threads()) {
    if (!thread.server && tid != callback && thread.comm != QLatin1String("threaded-ml")) continue;
    found.emplace_back(tid, QStringLiteral("%1's %2 thread %3")
                                .arg(thread.server ? "server" : "program",
                                     tid == callback ? QStringLiteral("callback") : thread.comm)
                                .arg(tid));
  }
  return found;
}

// The longest each sound thread waited for a processor within any 150 ms of the run.
QString longestWaits(const WaitSampler& waits) {
  constexpr int64_t kSpanNs = 150'000'000;
  QStringList said;
  for (const auto& [tid, label] : soundThreads(waits)) {
    const std::vector<WaitSampler::Sample>& s = waits.threads().at(tid).samples;
    int64_t most = 0;
    for (size_t i = 0, j = 0; j < s.size(); ++j) {
      while (s[j].at - s[i].at > kSpanNs) ++i;
      most = std::max(most, s[j].waited - s[i].waited);
    }
    said << QStringLiteral("%1 %2 ms").arg(label).arg(static_cast<double>(most) / 1e6, 0, 'f', 1);
  }
  return said.join(", ");
}

// Which side starved for a gap, from the waits for a processor, from 150 ms before it
// (the device's queue, 68 ms, and a slice more: what was written then is what ran out) to
// its end, of the threads that carry the sound: the server's (its main thread, which takes
// the program's sound from the socket, and its sink's thread) and the program's (the
// callback's and libpulse's: soundThreads).
// A side starved when one of its threads waited 5 ms or more and a fifth of the gap or
// more; when neither did, the program starved if a callback found the device's queue all
// but empty, else the server. Printed beside it: each side's thread that waited most, and
// the callbacks there (how many found the queue under 2 ms or flagged an underflow, and
// the least queue).
QString whoStarved(const Gap& gap, int64_t gapStartNs, const std::vector<Call>& calls,
                   double playedMs, const WaitSampler& waits, const StallProbe& probe) {
  constexpr double kBeforeMs = 150.0;
  const int64_t from = gapStartNs - static_cast<int64_t>(kBeforeMs * 1e6);
  const int64_t to = gapStartNs + static_cast<int64_t>(gap.length * 1e9);
  int near = 0, starved = 0;
  double least = 1e9;
  for (const Call& c : calls) {
    const double at = playedMs + c.atMs;
    if (at < static_cast<double>(from) / 1e6 || at > static_cast<double>(to) / 1e6) continue;
    ++near;
    least = std::min(least, c.aheadMs);
    if (c.underflow || c.aheadMs < 2.0) ++starved;
  }
  struct Most {
    QString name = QStringLiteral("none");
    double waited = 0.0, ran = 0.0;
  };
  Most side[2];  // program, server
  for (const auto& [tid, label] : soundThreads(waits)) {
    const WaitSampler::Thread& thread = waits.threads().at(tid);
    const auto [ran, waited] = WaitSampler::within(thread, from, to);
    Most& m = side[thread.server ? 1 : 0];
    if (waited > m.waited) m = {label, waited, ran};
  }
  const double enough = std::max(5.0, gap.length * 1000.0 / 5.0);
  const double away = probe.mostLate(from, to);
  const bool program = side[0].waited >= enough, server = side[1].waited >= enough;
  const QString who = away >= enough      ? QStringLiteral("the machine (its processors were away)")
                      : program && server ? QStringLiteral("both")
                      : program           ? QStringLiteral("program")
                      : server            ? QStringLiteral("server")
                      : starved > 0       ? QStringLiteral("program")
                                          : QStringLiteral("server");
  const auto said = [](const Most& m) {
    return QStringLiteral("%1 waited %2 ms (ran %3 ms)")
        .arg(m.name)
        .arg(m.waited, 0, 'f', 1)
        .arg(m.ran, 0, 'f', 1);
  };
  return QStringLiteral(
             "%1 starved; from 150 ms before it to its end: %2, %3, the top-priority probe "
             "woke %4 ms late at most; %5 of %6 callbacks there found the queue under 2 ms or "
             "flagged an underflow, least queue %7 ms")
      .arg(who, said(side[1]), said(side[0]))
      .arg(away, 0, 'f', 1)
      .arg(starved)
      .arg(near)
      .arg(near ? least : 0.0, 0, 'f', 1);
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

// Starts stress-ng on `cpus` with twice as many CPU workers as `cores`, for the length of a
// play and some; it ends with the benchmark.
void startStress(QProcess& stress, int cores, const QString& cpus) {
  stress.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  stress.setProcessChannelMode(QProcess::MergedChannels);
  stress.setStandardOutputFile(QProcess::nullDevice());
  stress.start("stress-ng", {"--cpu", QString::number(2 * cores), "--taskset", cpus, "--timeout",
                             QString::number(kPlaySeconds + 30)});
}

// The program (as root) and mpv side by side through the same server under the same load,
// each to a sink of its own, both recorded: the program at 70 % and +2 semitones, mpv at 70 %
// (its own time-stretch, no pitch shift), stress-ng running twice as many CPU workers as
// there are cores, on every one of them. Its gaps against mpv's (playback_dropouts_pulse).
void mpvBeside(bench::PulseServer& server, const QProcessEnvironment& sound, const QString& d,
               const QString& track, int cores, const QString& cpus) {
  const QString mpv = QStandardPaths::findExecutable("mpv");
  if (mpv.isEmpty()) {
    std::printf("playback_dropouts_pulse skipped (mpv is not installed)\n");
    std::fflush(stdout);
    return;
  }
  QProcessEnvironment env = sound;
  const QString home = d + "/beside";
  QDir().mkpath(home + "/config");
  QDir().mkpath(home + "/data");
  QDir().mkpath(home + "/runtime");
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/config");
  env.insert("XDG_DATA_HOME", home + "/data");
  env.insert("XDG_RUNTIME_DIR", home + "/runtime");
  const QString oursFile = d + "/dropouts-pulse.raw", mpvFile = d + "/dropouts-mpv.raw";
  const bool recording = server.record(oursFile);
  std::unique_ptr<QProcess> mpvRecorder = server.recordSink("beside", mpvFile);
  QProcess stress;
  startStress(stress, cores, cpus);
  if (!recording || !mpvRecorder || !stress.waitForStarted(30000))
    fail("parec or stress-ng does not start");
  QThread::sleep(3);  // the load builds up

  QProcess player, reference;
  for (QProcess* p : {&player, &reference}) {
    p->setProcessEnvironment(env);
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
  }
  reference.setProcessChannelMode(QProcess::MergedChannels);
  reference.setStandardOutputFile(QProcess::nullDevice());
  player.start(QCoreApplication::applicationFilePath(),
               {"--play", track, QString::number(kPlaySeconds)});
  reference.start(mpv, {"--no-config", "--really-quiet", "--no-video", "--ao=pulse",
                        "--audio-device=pulse/beside", "--speed=0.7",
                        QStringLiteral("--end=%1").arg(0.7 * (kPlaySeconds + 1)), track});
  if (!player.waitForStarted(30000) || !reference.waitForStarted(30000))
    fail("the player or mpv does not start");
  QElapsedTimer wall;
  wall.start();
  while (!player.waitForFinished(200)) {
    if (wall.elapsed() > (kPlaySeconds + 60) * 1000) fail("the player does not end");
  }
  reference.waitForFinished(30000);
  reference.kill();
  reference.waitForFinished(10000);
  const QString load = loadAverage();
  stress.kill();
  stress.waitForFinished(10000);
  server.stopRecording();
  mpvRecorder->kill();
  mpvRecorder->waitForFinished(10000);
  const QString said = QString::fromUtf8(player.readAllStandardOutput());
  if (player.exitCode() != 0 || !said.contains("playing"))
    fail("the player beside mpv: " + said + QString::fromUtf8(player.readAllStandardError()));
  QFile oursRecorded(oursFile), mpvRecorded(mpvFile);
  if (!oursRecorded.open(QIODevice::ReadOnly) || !mpvRecorded.open(QIODevice::ReadOnly))
    fail("no recording");
  const Gaps ours = gapsIn(oursRecorded.readAll()), theirs = gapsIn(mpvRecorded.readAll());
  std::printf(
      "playback_dropouts_pulse gaps=%d mpv_gaps=%d longest_ms=%.1f mpv_longest_ms=%.1f "
      "heard_s=%.1f mpv_heard_s=%.1f stress_cpu_workers=%d load_average=%s %s target=mpv_gaps\n",
      ours.count, theirs.count, ours.longest * 1000.0, theirs.longest * 1000.0, ours.heard,
      theirs.heard, 2 * cores, qPrintable(load),
      qPrintable(said.section("callbacks ", 1).section('\n', 0, 0).prepend("callbacks ")));
  std::fflush(stdout);
  if (ours.heard < kPlaySeconds - 5 || theirs.heard < kPlaySeconds - 5)
    fail(QStringLiteral("only %1 s and %2 s heard").arg(ours.heard).arg(theirs.heard));
}

// RealtimeKit as a desktop has it, for the run as a user with RealtimeKit: the system bus,
// polkit (which RealtimeKit asks whether the caller may have real-time scheduling) and
// rtkit-daemon, each started here only when it does not answer on the bus, and stopped
// again when this ends. polkit grants RealtimeKit's requests to a user in an active local
// session (logind's), which a machine without a desktop has none of: a rule of polkit's
// grants them to the benchmark's user alone, as the active session does a desktop's user,
// and is removed when this ends.
class DesktopRealtimeKit {
 public:
  static constexpr const char* kRealtimeKit = "org.freedesktop.RealtimeKit1";
  static constexpr const char* kPolkit = "org.freedesktop.PolicyKit1";
  static constexpr const char* kRule = "/etc/polkit-1/rules.d/49-cantavo-bench.rules";

  DesktopRealtimeKit() = default;
  ~DesktopRealtimeKit() { stop(); }
  DesktopRealtimeKit(const DesktopRealtimeKit&) = delete;
  DesktopRealtimeKit& operator=(const DesktopRealtimeKit&) = delete;

  // Empty once RealtimeKit answers and would grant `user`'s requests, else why not.
  QString start(const char* user) {
    const QString rtkit = firstOf({"/usr/libexec/rtkit-daemon", "/usr/lib/rtkit/rtkit-daemon"});
    const QString polkitd = firstOf({"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd"});
    if (rtkit.isEmpty()) return QStringLiteral("rtkit is not installed");
    if (polkitd.isEmpty()) return QStringLiteral("polkit is not installed");
    if (!answers()) {
      // Left over from a system bus that ended without its clean-up.
      QFile::remove(kSocket);
      QDir().mkpath(QFileInfo(kSocket).path());
      if (!launch("dbus-daemon", {"--system", "--nofork", "--nopidfile"}) ||
          !waitFor([this] { return answers(); }))
        return QStringLiteral("the system bus does not start: ") + mlog;
      mstarted << "system bus";
    }
    QFile rule(kRule);
    if (!rule.exists() && QDir().mkpath(QFileInfo(kRule).path()) &&
        rule.open(QIODevice::WriteOnly)) {
      rule.write(
          QStringLiteral("polkit.addRule(function(action, subject) {\n"
                         "  if (action.id.indexOf(\"org.freedesktop.RealtimeKit1.\") == 0 &&\n"
                         "      subject.user == \"%1\")\n"
                         "    return polkit.Result.YES;\n"
                         "});\n")
              .arg(user)
              .toUtf8());
      rule.close();
      mruleWritten = true;
    }
    if (!registered(kPolkit)) {
      if (!launch(polkitd, {"--no-debug"}) || !waitFor([this] { return registered(kPolkit); }))
        return QStringLiteral("polkit does not start: ") + mlog;
      mstarted << "polkit";
    } else if (mruleWritten) {
      QThread::sleep(1);  // a running polkit reads a new rule as it sees the folder change
    }
    if (!registered(kRealtimeKit)) {
      if (!launch(rtkit, {"--stderr"}) || !waitFor([this] { return registered(kRealtimeKit); }))
        return QStringLiteral("rtkit-daemon does not start: ") + mlog;
      mstarted << "rtkit-daemon";
    }
    return {};
  }
  // What was started here ("none": everything was running).
  QString started() const { return mstarted.isEmpty() ? "none" : mstarted.join(", "); }
  // What the daemons started here said, all of it once they are stopped.
  QString log() {
    for (const auto& p : mprocesses) mlog += QString::fromUtf8(p->readAll());
    return mlog.trimmed();
  }
  // Stops what was started here, the last first, and removes the rule.
  void stop() {
    for (auto p = mprocesses.rbegin(); p != mprocesses.rend(); ++p) {
      (*p)->terminate();
      if (!(*p)->waitForFinished(5000)) {
        (*p)->kill();
        (*p)->waitForFinished(5000);
      }
    }
    log();
    if (mstarted.contains("system bus")) QFile::remove(kSocket);
    mprocesses.clear();
    if (mruleWritten) QFile::remove(kRule);
    mruleWritten = false;
    QDBusConnection::disconnectFromBus(mbusName);
  }

 private:
  static constexpr const char* kSocket = "/run/dbus/system_bus_socket";

  static QString firstOf(const QStringList& paths) {
    for (const QString& path : paths)
      if (QFileInfo(path).isExecutable()) return path;
    return {};
  }
  // The system bus, connected anew until it answers.
  bool answers() {
    if (QDBusConnection(mbusName).isConnected()) return true;
    QDBusConnection::disconnectFromBus(mbusName);
    mbusName = QStringLiteral("cantavo-bench-%1").arg(++mtries);
    return QDBusConnection::connectToBus(QDBusConnection::SystemBus, mbusName).isConnected();
  }
  bool registered(const char* name) {
    const QDBusConnection bus(mbusName);
    return bus.isConnected() && bus.interface()->isServiceRegistered(QString::fromLatin1(name));
  }
  bool launch(const QString& program, const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    if (!p->waitForStarted(10000)) return false;
    mprocesses.push_back(std::move(p));
    return true;
  }
  // Until `ready` or 10 s; false when a daemon started here has ended meanwhile.
  template <typename Ready>
  bool waitFor(Ready ready) {
    QElapsedTimer wall;
    wall.start();
    while (!ready()) {
      if (wall.elapsed() > 10000 || mprocesses.back()->state() == QProcess::NotRunning) {
        log();
        return false;
      }
      QThread::msleep(50);
    }
    return true;
  }

  std::vector<std::unique_ptr<QProcess>> mprocesses;
  QStringList mstarted;
  QString mlog;
  QString mbusName = QStringLiteral("cantavo-bench-0");
  int mtries = 0;
  bool mruleWritten = false;
};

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
  bench::PulseServer server(kRate, true);
  if (!server.start()) fail("the sound server does not answer");
  if (!server.openToAllUsers()) fail("cannot open the sound server to the user");
  QProcessEnvironment sound = server.processEnvironment();
  sound.remove("CANTAVO_AUDIO");

  int cores = 0;
  const QString cpus = ourCpus(cores);
  std::vector<int> cpuList;
  for (const QString& cpu : cpus.split(',')) cpuList.push_back(cpu.toInt());
  const QString self = QCoreApplication::applicationFilePath();
  int total = 0;
  std::printf("load_average before: %s\n", qPrintable(loadAverage()));
  DesktopRealtimeKit desktop;
  gCleanUp = [&desktop] { desktop.stop(); };
  // As root; as a user without real-time rights (the system bus out of its reach, so it
  // finds no RealtimeKit even where one runs); as that user with RealtimeKit.
  for (const QString who : {"root", "user", "user_rtkit"}) {
    const bool asUser = who != "root", withKit = who == "user_rtkit";
    if (withKit) {
      const QString why = desktop.start(kUser);
      if (!why.isEmpty()) {
        std::printf("playback_dropouts_%s skipped (%s)\n", qPrintable(who), qPrintable(why));
        desktop.stop();
        continue;
      }
      std::printf("playback_dropouts_%s started for it: %s\n", qPrintable(who),
                  qPrintable(desktop.started()));
    }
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
    if (asUser && !withKit) env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home + "/no-bus");

    const QString recordingFile = QStringLiteral("%1/dropouts-%2.raw").arg(d, who);
    const bool recording = server.record(recordingFile);
    QProcess stress;
    startStress(stress, cores, cpus);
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
    WaitSampler waits(server.pid(), player.processId());
    StallProbe probe(cpuList);
    QElapsedTimer wall;
    wall.start();
    while (!player.waitForFinished(200)) {
      if (wall.elapsed() > (kPlaySeconds + 60) * 1000) fail("the player does not end");
    }
    waits.stop();
    probe.stop();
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
    const auto line = [&said](const char* key) {
      return said.section(QLatin1String("\n") + key + ' ', 1).section('\n', 0, 0);
    };
    std::printf("%s\n", qPrintable(said.section("output ", 1).section('\n', 0, 0)));
    std::printf(
        "playback_dropouts_%s gaps=%d longest_ms=%.1f heard_s=%.1f stress_cpu_workers=%d "
        "load_average=%s %s\n",
        qPrintable(who), g.count, g.longest * 1000.0, g.heard, 2 * cores, qPrintable(load),
        qPrintable(said.section("callbacks ", 1).section('\n', 0, 0).prepend("callbacks ")));
    // The policy and priority of each thread not at normal scheduling: "fifo" the program
    // took by itself, "rr" RealtimeKit granted, "other" with a nice level below 0 the
    // high priority RealtimeKit grants instead.
    std::printf("playback_dropouts_%s threads promoted, a second in: %s; at the end: %s\n",
                qPrintable(who), qPrintable(line("threads")), qPrintable(line("threads_at_end")));
    const std::vector<Call> calls = callsIn(said);
    // The recording's first sound is the first frame of the first callback after the Play,
    // heard when that call found it due.
    const double playedMs = said.section("played_at_ns ", 1).section('\n', 0, 0).toDouble() / 1e6;
    double firstHeardMs = playedMs;
    for (const Call& c : calls) {
      if (c.atMs >= 0.0) {
        firstHeardMs = playedMs + c.atMs + std::max(c.aheadMs, 0.0);
        break;
      }
    }
    std::printf(
        "playback_dropouts_%s longest waits for a processor within 150 ms: %s; the "
        "top-priority probe woke %.1f ms late at most\n",
        qPrintable(who), qPrintable(longestWaits(waits)),
        probe.mostLate(0, std::numeric_limits<int64_t>::max()));
    for (const Gap& gap : g.each) {
      const auto startNs = static_cast<int64_t>((firstHeardMs + gap.at * 1000.0) * 1e6);
      std::printf("playback_dropouts_%s gap at %.2f s, %.1f ms: %s\n", qPrintable(who), gap.at,
                  gap.length * 1000.0,
                  qPrintable(whoStarved(gap, startNs, calls, playedMs, waits, probe)));
    }
    std::fflush(stdout);
    if (withKit) {
      desktop.stop();
      const QString log = desktop.log();
      if (!log.isEmpty())
        std::printf("playback_dropouts_%s the daemons started for it said: %s\n", qPrintable(who),
                    qPrintable(QString(log).replace('\n', QLatin1String(" | "))));
    }
    std::fflush(stdout);
    if (g.heard < kPlaySeconds - 5) fail(QStringLiteral("only %1 s heard").arg(g.heard));
    total += g.count;
  }
  gCleanUp = nullptr;
  mpvBeside(server, sound, d, track, cores, cpus);
  server.stop(SIGKILL);
  // Gaps, not a ratio to a reference: no player in the same run stands for "no gaps"
  // better than the count itself, and the target is none.
  std::printf(
      "playback_dropouts ratio=%d gaps (root, user and user with RealtimeKit runs) target=0\n",
      total);
  return 0;
}
