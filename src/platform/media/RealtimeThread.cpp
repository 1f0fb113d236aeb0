#include "platform/media/RealtimeThread.h"

#include "platform/system/SystemLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace media {

namespace {

// Below a sound server's own (PulseAudio's is 5), above all normal work.
constexpr int kPriority = 3;
// RealtimeKit answers at once or not at all: no longer than a device's buffer.
constexpr int kBusTimeoutMs = 300;
// RLIMIT_RTTIME when RealtimeKit does not say its own: its default most.
constexpr qlonglong kDefaultRtTimeUs = 200000;

const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");

// A property of RealtimeKit's; `fallback` when it does not answer.
qlonglong rtkitProperty(QDBusConnection& bus, const char* name, qlonglong fallback) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kService << QString::fromLatin1(name);
  const QDBusMessage reply = bus.call(get, QDBus::Block, kBusTimeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return fallback;
  }
  bool ok = false;
  const qlonglong value =
      reply.arguments().constFirst().value<QDBusVariant>().variant().toLongLong(&ok);
  return ok ? value : fallback;
}

bool rtkitCall(QDBusConnection& bus, const char* method, quint64 thread, const QVariant& level) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kService, QString::fromLatin1(method));
  call << QVariant::fromValue(thread) << level;
  return bus.call(call, QDBus::Block, kBusTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

// --- a real-time thread that runs too long -----------------------------------------------
//
// RLIMIT_RTTIME bounds how long a real-time thread may run without blocking. At its hard
// limit the system kills the whole process; at its soft limit it sends SIGXCPU, whose
// default action ends the process too. Whenever a thread is made real-time here (by itself
// or through RealtimeKit) under a finite limit, which the process may have inherited, the
// soft limit is put below the hard one and SIGXCPU is answered by returning the threads
// made real-time here to normal scheduling: their sound may break up, the program goes on.
//
// The signal is the process's: the system raises it from the clock tick of the thread that
// overran and hands it to that thread only when that thread does not block it (a library's
// thread may); else any other thread takes it, real-time or not, and nothing says which
// thread overran. So the handler returns every thread promoted here that is still real-time
// to normal, and the thread it runs on when that one is real-time (the one that overran is
// among them; a later stream is promoted again). Each step is one system call
// (sched_getscheduler, sched_setscheduler, tgkill, getrlimit, setrlimit, write), safe in a
// signal handler, and the handler takes no lock and allocates nothing: the threads promoted
// are noted in a table of atomics. The system raises the soft limit by a second at each
// SIGXCPU; the handler puts it back, so that a later overrun is answered too. What was done
// reaches the log through a pipe, read by a thread of its own; the handler's end of it
// never blocks (a reader held up costs log lines, never the answer).

// The threads promoted (0: a free place), the oldest written over once it is full.
constexpr size_t kNoted = 32;
std::array<std::atomic<pid_t>, kNoted> gPromoted{};
std::atomic<size_t> gNextNote{0};
// The soft limit the handler puts back (microseconds; RLIM_INFINITY before any is set).
std::atomic<rlim_t> gSoftLimit{RLIM_INFINITY};
int gLogPipe[2] = {-1, -1};

void notePromoted(pid_t thread) {
  gPromoted[gNextNote.fetch_add(1, std::memory_order_relaxed) % kNoted].store(
      thread, std::memory_order_release);
}

bool realtimePolicy(int policy) {
  policy &= ~SCHED_RESET_ON_FORK;
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

// Normal scheduling for `thread` (0: the calling thread) when it is real-time; whether it was.
bool demote(pid_t thread) {
  if (!realtimePolicy(::sched_getscheduler(thread))) return false;
  sched_param normal{};
  return ::sched_setscheduler(thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal) == 0;
}

void onRealtimeOverrun(int) {
  const int savedErrno = errno;
  const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  const auto process = static_cast<pid_t>(::getpid());
  std::array<pid_t, kNoted + 1> demoted{};
  size_t count = 0;
  if (demote(0)) demoted[count++] = self;
  for (std::atomic<pid_t>& noted : gPromoted) {
    const pid_t thread = noted.load(std::memory_order_acquire);
    // Only a thread of this process: a number of one that has ended may be another's.
    if (thread != 0 && thread != self && ::syscall(SYS_tgkill, process, thread, 0) == 0 &&
        demote(thread)) {
      demoted[count++] = thread;
    }
  }
  if (const rlim_t soft = gSoftLimit.load(std::memory_order_acquire); soft != RLIM_INFINITY) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) == 0 && limit.rlim_cur != soft) {
      limit.rlim_cur = soft;
      ::setrlimit(RLIMIT_RTTIME, &limit);
    }
  }
  for (size_t i = 0; i < count; ++i) {
    [[maybe_unused]] const ssize_t n = ::write(gLogPipe[1], &demoted[i], sizeof(pid_t));
  }
  errno = savedErrno;
}

// Answers SIGXCPU as above, from the first call on.
void answerRealtimeOverruns() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (::pipe2(gLogPipe, O_CLOEXEC) == 0) {
      ::fcntl(gLogPipe[1], F_SETFL, ::fcntl(gLogPipe[1], F_GETFL) | O_NONBLOCK);
      // Lives as long as the process, asleep on the pipe.
      std::thread([] {
        pid_t thread = 0;
        while (::read(gLogPipe[0], &thread, sizeof thread) == sizeof thread) {
          sys::SystemLog::write(
              QStringLiteral("Real-time scheduling ended for thread %1: it ran past its time "
                             "limit without blocking")
                  .arg(thread));
        }
      }).detach();
    }
    struct sigaction action = {};
    action.sa_handler = onRealtimeOverrun;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGXCPU, &action, nullptr);
  });
}

// The soft limit for a hard one: half of it, so that the answer comes well before the kill.
rlim_t softLimitFor(rlim_t hard) { return hard == RLIM_INFINITY ? RLIM_INFINITY : hard / 2; }

// Makes the process ready for a thread to become real-time: the hard RLIMIT_RTTIME no more
// than `most` (RealtimeKit's, when it is to be asked; RLIM_INFINITY: as it stands), the
// soft limit below a finite hard one, and SIGXCPU answered whenever the soft limit is
// finite. Before every promotion, so that a limit inherited from the parent is answered too.
void prepareRealtimeLimit(rlim_t most) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) return;
  const rlimit was = limit;
  if (most != RLIM_INFINITY && (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most)) {
    limit.rlim_max = most;
  }
  if (limit.rlim_max != RLIM_INFINITY) {
    limit.rlim_cur = std::min(limit.rlim_cur, softLimitFor(limit.rlim_max));
  }
  if (limit.rlim_cur == RLIM_INFINITY) return;  // no signal is ever sent
  answerRealtimeOverruns();
  gSoftLimit.store(limit.rlim_cur, std::memory_order_release);
  if (limit.rlim_cur != was.rlim_cur || limit.rlim_max != was.rlim_max) {
    ::setrlimit(RLIMIT_RTTIME, &limit);
  }
}

// RealtimeKit on the system bus, made ready to grant: RLIMIT_RTTIME within its most.
class RealtimeKit {
 public:
  RealtimeKit() : mbus(QDBusConnection::systemBus()) {
    if (!mbus.isConnected()) {
      return;
    }
    // RealtimeKit grants real-time only to a process whose RLIMIT_RTTIME is no more than its
    // own most; the sound threads block every slice, far within it. The soft limit lies
    // below the hard one, its SIGXCPU answered before the hard limit kills the process.
    const qlonglong rtTime = rtkitProperty(mbus, "RTTimeUSecMax", kDefaultRtTimeUs);
    if (rtTime > 0) prepareRealtimeLimit(static_cast<rlim_t>(rtTime));
    mpriority =
        std::min<qlonglong>(kPriority, rtkitProperty(mbus, "MaxRealtimePriority", kPriority));
    mnice = static_cast<int>(rtkitProperty(mbus, "MinNiceLevel", 0));
  }
  RealtimePromotion promote(pid_t thread) {
    if (!mbus.isConnected()) {
      return RealtimePromotion::None;
    }
    const auto tid = static_cast<quint64>(thread);
    if (mpriority > 0 && rtkitCall(mbus, "MakeThreadRealtime", tid,
                                   QVariant::fromValue(static_cast<quint32>(mpriority)))) {
      return RealtimePromotion::RealtimeKit;
    }
    if (mnice < 0 && rtkitCall(mbus, "MakeThreadHighPriority", tid, QVariant::fromValue(mnice))) {
      return RealtimePromotion::HighPriority;
    }
    return RealtimePromotion::None;
  }

 private:
  QDBusConnection mbus;
  qlonglong mpriority = 0;
  int mnice = 0;
};

// Makes thread `thread` of this process real-time: by itself where the system allows it,
// else through RealtimeKit (asked for once it is needed).
RealtimePromotion promote(pid_t thread, std::optional<RealtimeKit>& kit) {
  sched_param param{};
  param.sched_priority = kPriority;
  prepareRealtimeLimit(RLIM_INFINITY);
  if (::sched_setscheduler(thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) {
    notePromoted(thread);
    return RealtimePromotion::Realtime;
  }
  if (!kit) {
    kit.emplace();
  }
  const RealtimePromotion how = kit->promote(thread);
  if (how == RealtimePromotion::RealtimeKit) notePromoted(thread);
  return how;
}

// The threads of this process that carry the sound to a PulseAudio server (libpulse's
// I/O thread, which the ALSA plugin starts as the device opens) at normal scheduling: the
// callback waits for them every slice, so they must not wait behind other work either.
std::vector<pid_t> soundServerThreads() {
  std::vector<pid_t> found;
  const QStringList tasks =
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& task : tasks) {
    QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
    const auto tid = static_cast<pid_t>(task.toInt());
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "threaded-ml" &&
        (::sched_getscheduler(tid) & ~SCHED_RESET_ON_FORK) == SCHED_OTHER) {
      found.push_back(tid);
    }
  }
  return found;
}

}  // namespace

RealtimePromotion promoteThread(pid_t thread) {
  std::optional<RealtimeKit> kit;
  const RealtimePromotion promotion = promote(thread, kit);
  for (const pid_t server : soundServerThreads()) {
    promote(server, kit);
  }
  return promotion;
}

void RealtimeRequest::note() noexcept {
  thread_local const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  if (mnoted.load(std::memory_order_relaxed) != self) {
    mnoted.store(self, std::memory_order_release);
  }
}

void RealtimeRequest::expect() {
  std::lock_guard lock(mlock);
  if (mstopping) {
    return;
  }
  mnoted.store(0, std::memory_order_release);
  mwatching = true;
  if (!mwatcher.joinable()) {
    mwatcher = std::thread([this] { watch(); });
  }
  mwake.notify_one();
}

void RealtimeRequest::cancel() {
  std::lock_guard lock(mlock);
  mwatching = false;
}

void RealtimeRequest::finish() {
  std::unique_lock lock(mlock);
  mstopping = true;
  mwake.notify_one();
  std::thread watcher = std::move(mwatcher);
  lock.unlock();
  if (watcher.joinable()) {
    watcher.join();
  }
}

std::optional<RealtimePromotion> RealtimeRequest::last() const {
  const int how = mlast.load(std::memory_order_acquire);
  return how < 0 ? std::nullopt : std::optional(static_cast<RealtimePromotion>(how));
}

void RealtimeRequest::watch() {
  // A device's first slice comes within a few milliseconds of its start; its buffer holds
  // many times this.
  constexpr auto kLookEvery = std::chrono::milliseconds(2);
  std::unique_lock lock(mlock);
  while (!mstopping) {
    if (!mwatching) {
      mwake.wait(lock);
      continue;
    }
    const pid_t thread = mnoted.load(std::memory_order_acquire);
    if (thread == 0) {
      mwake.wait_for(lock, kLookEvery);
      continue;
    }
    mwatching = false;
    lock.unlock();
    const RealtimePromotion how = mpromote(thread);
    mlast.store(static_cast<int>(how), std::memory_order_relaxed);
    mpromotions.fetch_add(1, std::memory_order_release);
    lock.lock();
  }
}

}  // namespace media
