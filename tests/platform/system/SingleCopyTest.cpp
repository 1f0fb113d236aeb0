// One running copy per folder: the lock another process holds, the lock a
// killed process left, and the request to come to the front answered through
// the event loop.
#include "platform/system/SingleCopy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <thread>

#include "WaitFor.h"

namespace sc = sys::singleCopy;

namespace {

// A child process that locks `path` as a running copy would, says so through
// a pipe, then waits to be killed. Its pid; -1 (the child ended) when it
// could not lock the folder.
pid_t lockInChild(const QString& path) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const QByteArray native = path.toUtf8();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY);
    const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    [[maybe_unused]] const ssize_t w = ::write(fds[1], &ok, 1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  char ok = 0;
  const bool locked = ::read(fds[0], &ok, 1) == 1 && ok == 'y';
  ::close(fds[0]);
  if (!locked) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

}  // namespace

TEST(SingleCopy, AFolderHeldElsewhereIsBusyUntilItsHolderIsKilled) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Cantavo 2";
  EXPECT_EQ(sc::holdFolder(folder, false), sc::Hold::Failed);  // not there, not made
  ASSERT_TRUE(QDir().mkpath(folder));
  const pid_t holder = lockInChild(folder);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(sc::holdFolder(folder, true), sc::Hold::Busy);
  // Nothing listens for the holder: asking gives up in the time allowed.
  EXPECT_FALSE(sc::askHolder(folder, 200));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(sc::holdFolder(folder, true), sc::Hold::Held);
  EXPECT_EQ(sc::holdFolder(folder + "/", true), sc::Hold::Held);  // the same folder, again
  // Now another process finds it held.
  const pid_t other = lockInChild(folder);
  EXPECT_EQ(other, -1);
  sc::releaseAll();
}

TEST(SingleCopy, ALaterStartIsAnsweredOnceTheHolderHasDoneWhatItAsked) {
  QTemporaryDir dir;
  ASSERT_EQ(sc::holdFolder(dir.path(), false), sc::Hold::Held);
  int asked = 0;
  ASSERT_TRUE(sc::listen(dir.path(), [&] { ++asked; }));
  // The asking side blocks, as a later start does: it runs on its own thread
  // while this one turns the event loop.
  for (int round = 1; round <= 2; ++round) {
    std::atomic<int> answered{-1};
    std::thread later([&] { answered = sc::askHolder(dir.path(), 10000) ? 1 : 0; });
    EXPECT_TRUE(waitFor([&] { return answered >= 0; }, 15000));
    later.join();
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(asked, round);
  }
  // Another folder's name reaches no one.
  QTemporaryDir elsewhere;
  EXPECT_FALSE(sc::askHolder(elsewhere.path(), 200));
  sc::releaseAll();
  EXPECT_FALSE(sc::askHolder(dir.path(), 200));
}
