#include "platform/media/RealtimeThread.h"

#include "WaitFor.h"

#include "platform/system/SystemLog.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// A stand-in for RealtimeKit on a private bus: it answers its properties, notes each call
// with the caller's hard RLIMIT_RTTIME at that moment, and grants real-time (SCHED_RR, as
// RealtimeKit does) unless told to refuse.
class FakeRealtimeKit : public QDBusVirtualObject {
 public:
  struct Call {
    QString method;
    quint64 thread = 0;
    int level = 0;
    long long rtTimeHard = -1;  // -1: unlimited
  };
  std::atomic<bool> refuseRealtime{false};

  std::vector<Call> calls() {
    std::lock_guard lock(mmutex);
    return mcalls;
  }
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> args = message.arguments();
    if (message.member() == QLatin1String("Get") && args.size() == 2) {
      const QString name = args[1].toString();
      const QVariant value = name == "RTTimeUSecMax" ? QVariant::fromValue(qlonglong{200000})
                             : name == "MaxRealtimePriority" ? QVariant::fromValue(20)
                                                             : QVariant::fromValue(-11);
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    if (args.size() != 2) return false;
    Call call{message.member(), args[0].toULongLong(), args[1].toInt(), rtTimeHard()};
    {
      std::lock_guard lock(mmutex);
      mcalls.push_back(call);
    }
    if (call.method == QLatin1String("MakeThreadRealtime")) {
      sched_param param{};
      param.sched_priority = call.level;
      if (refuseRealtime || ::sched_setscheduler(static_cast<pid_t>(call.thread),
                                                 SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied, "refused"));
        return true;
      }
    } else if (call.method != QLatin1String("MakeThreadHighPriority")) {
      return false;
    }
    connection.send(message.createReply());
    return true;
  }

 private:
  static long long rtTimeHard() {
    rlimit limit{};
    ::getrlimit(RLIMIT_RTTIME, &limit);
    return limit.rlim_max == RLIM_INFINITY ? -1 : static_cast<long long>(limit.rlim_max);
  }
  std::mutex mmutex;
  std::vector<Call> mcalls;
};

// Takes CAP_SYS_NICE from the calling thread only, so that it cannot make itself real-time
// even as root: as a desktop user's thread.
void dropNiceCapability() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  ASSERT_EQ(::syscall(SYS_capget, &header, data), 0);
  data[0].effective &= ~(1u << CAP_SYS_NICE);
  data[0].permitted &= ~(1u << CAP_SYS_NICE);
  ASSERT_EQ(::syscall(SYS_capset, &header, data), 0);
}

struct Promoted {
  media::RealtimePromotion promotion{};
  int policy = -1;
  int priority = -1;
  quint64 thread = 0;
};

// Promotes a new thread, and reads back how it is scheduled.
Promoted promoteANewThread(bool unprivileged) {
  Promoted p;
  std::thread([&] {
    if (unprivileged) dropNiceCapability();
    p.thread = static_cast<quint64>(::syscall(SYS_gettid));
    p.promotion = media::promoteThread(static_cast<pid_t>(p.thread));
    p.policy = ::sched_getscheduler(0);
    sched_param param{};
    ::sched_getparam(0, &param);
    p.priority = param.sched_priority;
  }).join();
  return p;
}

// The log lines written while a test captures them.
QStringList gLogged;
std::mutex gLogLock;

// A new thread made real-time through RealtimeKit that then runs without blocking until it
// is real-time no longer (a bound on the wall clock only ends a run that would otherwise
// never end). Its scheduling policy once it stopped; -1 when it was not promoted.
int policyAfterRunningWithoutBlocking(quint64& thread) {
  int after = -1;
  std::thread([&] {
    dropNiceCapability();
    thread = static_cast<quint64>(::syscall(SYS_gettid));
    if (media::promoteThread(static_cast<pid_t>(thread)) != media::RealtimePromotion::RealtimeKit) {
      return;
    }
    QElapsedTimer bound;
    bound.start();
    int policy = ::sched_getscheduler(0);
    while ((policy & ~SCHED_RESET_ON_FORK) != SCHED_OTHER && bound.elapsed() < 60000) {
      policy = ::sched_getscheduler(0);
    }
    after = policy & ~SCHED_RESET_ON_FORK;
  }).join();
  return after;
}

// Sets RLIMIT_RTTIME as a parent may leave it: soft and hard alike, with no room between
// them, at most 300 ms (never above the hard limit as it stands: a limit raised needs
// CAP_SYS_RESOURCE, which a container's root may lack).
bool inheritTightLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_RTTIME, &limit) != 0) return false;
  const rlim_t tight = std::min<rlim_t>(limit.rlim_max, 300000);
  limit.rlim_cur = tight;
  limit.rlim_max = tight;
  return ::setrlimit(RLIMIT_RTTIME, &limit) == 0;
}

// A log that the test holds up: each line waits until the test lets it go.
std::atomic<bool> gHoldLog{false};
void heldLog(const QString& message) {
  {
    std::lock_guard lock(gLogLock);
    gLogged << message;
  }
  while (gHoldLog.load()) ::usleep(1000);
}

bool loggedEnd(quint64 thread) {
  const QString line = QString("Real-time scheduling ended for thread %1:").arg(thread);
  std::lock_guard lock(gLogLock);
  return !gLogged.filter(line).isEmpty();
}

// A limit the process inherited, with no room between its soft and hard values, as a
// parent may leave it: a thread made real-time by itself that then runs without blocking
// is returned to normal scheduling before the limit's signal or its kill can end the
// process; the log says so.
TEST(RealtimeLimit, AThreadMadeRealtimeByItselfUnderAnInheritedLimitIsReturnedToNormal) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a thread real-time by itself";
  ASSERT_TRUE(inheritTightLimit());
  gLogged.clear();
  sys::SystemLog::setSink(&heldLog);
  int after = -1;
  quint64 thread = 0;
  std::thread([&] {
    thread = static_cast<quint64>(::syscall(SYS_gettid));
    if (media::promoteThread(static_cast<pid_t>(thread)) != media::RealtimePromotion::Realtime) {
      return;
    }
    QElapsedTimer bound;
    bound.start();
    int policy = ::sched_getscheduler(0);
    while ((policy & ~SCHED_RESET_ON_FORK) != SCHED_OTHER && bound.elapsed() < 60000) {
      policy = ::sched_getscheduler(0);
    }
    after = policy & ~SCHED_RESET_ON_FORK;
  }).join();
  EXPECT_EQ(after, SCHED_OTHER);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_RTTIME, &limit), 0);
  EXPECT_LT(limit.rlim_cur, limit.rlim_max) << "the soft limit below the hard one";
  EXPECT_TRUE(waitFor([&] { return loggedEnd(thread); }, 30000));
  sys::SystemLog::setSink(nullptr);
}

// The log of what the answer did may be held up (its reader stalled) for as long as it
// takes the pipe to it to fill many times over: the answer goes on, each thread that
// overran returned to normal at once; log lines are what it gives up.
TEST(RealtimeLimit, AStalledLogNeverHoldsUpTheAnswerToAnOverrun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a thread real-time by itself";
  ASSERT_TRUE(inheritTightLimit());
  gLogged.clear();
  gHoldLog = true;
  sys::SystemLog::setSink(&heldLog);
  // Far more answers than a pipe holds (64 KiB, a thread number each).
  constexpr int kOverruns = 20000;
  std::atomic<int> answered{0};
  std::atomic<bool> done{false};
  std::thread overrunning([&] {
    const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
    if (media::promoteThread(self) == media::RealtimePromotion::Realtime) {
      sched_param param{};
      param.sched_priority = 1;
      for (int i = 0; i < kOverruns; ++i) {
        ::sched_setscheduler(0, SCHED_FIFO, &param);
        ::raise(SIGXCPU);  // as the limit raises it, on this thread
        if ((::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_OTHER) ++answered;
      }
    }
    done = true;
  });
  EXPECT_TRUE(waitFor([&] { return done.load(); }, 60000)) << answered.load() << " answered";
  gHoldLog = false;
  overrunning.join();
  EXPECT_EQ(answered.load(), kOverruns);
  // The log goes on: a later overrun's line comes once the reader has made room for it
  // (until then the answer gives its line up, and the overrun comes again).
  std::atomic<quint64> later{0};
  std::atomic<bool> seen{false};
  std::thread again([&] {
    later = static_cast<quint64>(::syscall(SYS_gettid));
    QElapsedTimer bound;
    bound.start();
    while (!seen.load() && bound.elapsed() < 60000) {
      media::promoteThread(static_cast<pid_t>(later.load()));
      ::raise(SIGXCPU);
      ::usleep(20000);
    }
  });
  EXPECT_TRUE(waitFor([&] { return later.load() != 0 && loggedEnd(later.load()); }, 60000));
  seen = true;
  again.join();
  sys::SystemLog::setSink(nullptr);
}

class RealtimeThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
      GTEST_SKIP() << "needs dbus-daemon";
    mdaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(mdaemon.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return mdaemon.canReadLine(); }, 10000));
    const QString address = QString::fromUtf8(mdaemon.readLine()).trimmed();
    // The code asks the system bus; this process has not connected to it before.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());
    mconnection.emplace(QDBusConnection::connectToBus(address, "fake-rtkit"));
    ASSERT_TRUE(mconnection->isConnected());
    mthread.start();
    mkit.moveToThread(&mthread);
    ASSERT_TRUE(mconnection->registerVirtualObject("/org/freedesktop/RealtimeKit1", &mkit) &&
                mconnection->registerService("org.freedesktop.RealtimeKit1"));
  }
  void TearDown() override {
    if (mconnection) QDBusConnection::disconnectFromBus("fake-rtkit");
    mthread.quit();
    mthread.wait();
    mdaemon.kill();
    mdaemon.waitForFinished(5000);
  }
  QProcess mdaemon;
  std::optional<QDBusConnection> mconnection;
  QThread mthread;
  FakeRealtimeKit mkit;
};

// One fixture, so that the process's system bus is the fake's throughout.
TEST_F(RealtimeThreadTest, AThreadIsMadeRealtimeByItselfOrByRealtimeKitElseGivenPriority) {
  // Allowed to by itself (root): SCHED_FIFO, children back to normal; RealtimeKit unasked.
  if (::geteuid() == 0) {
    const Promoted self = promoteANewThread(false);
    EXPECT_EQ(self.promotion, media::RealtimePromotion::Realtime);
    EXPECT_EQ(self.policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
    EXPECT_EQ(self.priority, 3);
    EXPECT_TRUE(mkit.calls().empty());
  }

  // A desktop user's thread: RealtimeKit makes it real-time, asked for this very thread
  // once the process's RLIMIT_RTTIME is within RealtimeKit's most.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to stand in for RealtimeKit";
  const Promoted user = promoteANewThread(true);
  ASSERT_EQ(mkit.calls().size(), 1u);
  const FakeRealtimeKit::Call asked = mkit.calls()[0];
  EXPECT_EQ(asked.method, "MakeThreadRealtime");
  EXPECT_EQ(asked.thread, user.thread);
  EXPECT_EQ(asked.level, 3);
  EXPECT_GE(asked.rtTimeHard, 0);
  EXPECT_LE(asked.rtTimeHard, 200000);
  EXPECT_EQ(user.promotion, media::RealtimePromotion::RealtimeKit);
  EXPECT_EQ(user.policy, SCHED_RR | SCHED_RESET_ON_FORK);

  // RealtimeKit refuses real-time: it is asked for its raised priority instead.
  mkit.refuseRealtime = true;
  const Promoted refused = promoteANewThread(true);
  ASSERT_EQ(mkit.calls().size(), 3u);
  EXPECT_EQ(mkit.calls()[2].method, "MakeThreadHighPriority");
  EXPECT_EQ(mkit.calls()[2].thread, refused.thread);
  EXPECT_EQ(mkit.calls()[2].level, -11);
  EXPECT_EQ(refused.promotion, media::RealtimePromotion::HighPriority);

  // A real-time thread that runs past the process's limit without blocking is returned to
  // normal scheduling, and the process goes on (no kill at the hard limit); the log says so.
  mkit.refuseRealtime = false;
  sys::SystemLog::setSink([](const QString& message) {
    std::lock_guard lock(gLogLock);
    gLogged << message;
  });
  quint64 overran = 0;
  EXPECT_EQ(policyAfterRunningWithoutBlocking(overran), SCHED_OTHER);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_RTTIME, &limit), 0);
  EXPECT_LT(limit.rlim_cur, limit.rlim_max) << "the soft limit back below the hard one";
  const QString line = QString("Real-time scheduling ended for thread %1").arg(overran);
  EXPECT_TRUE(waitFor(
      [&] {
        std::lock_guard lock(gLogLock);
        return !gLogged.filter(line).isEmpty();
      },
      30000));
  // A second overrun is answered as the first.
  EXPECT_EQ(policyAfterRunningWithoutBlocking(overran), SCHED_OTHER);
  sys::SystemLog::setSink(nullptr);
}

}  // namespace
