#include "platform/media/RealtimeThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// RealtimeKit on the system bus, made ready to grant: RLIMIT_RTTIME within its most.
class RealtimeKit {
 public:
  RealtimeKit() : mbus(QDBusConnection::systemBus()) {
    if (!mbus.isConnected()) {
      return;
    }
    // RealtimeKit grants real-time only to a process whose RLIMIT_RTTIME is no more than its
    // own most; the sound threads block every slice, far within it.
    const qlonglong rtTime = rtkitProperty(mbus, "RTTimeUSecMax", kDefaultRtTimeUs);
    rlimit limit{};
    if (rtTime > 0 && ::getrlimit(RLIMIT_RTTIME, &limit) == 0) {
      const auto most = static_cast<rlim_t>(rtTime);
      if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > most) {
        limit.rlim_max = most;
      }
      limit.rlim_cur = std::min(limit.rlim_cur, limit.rlim_max);
      ::setrlimit(RLIMIT_RTTIME, &limit);
    }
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
  if (::sched_setscheduler(thread, SCHED_FIFO | SCHED_RESET_ON_FORK, &param) == 0) {
    return RealtimePromotion::Realtime;
  }
  if (!kit) {
    kit.emplace();
  }
  return kit->promote(thread);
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
