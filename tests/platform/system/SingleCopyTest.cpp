// One running copy per folder: the lock another process holds, the lock a
// killed process left, the request to come to the front answered through the
// event loop, a flood of callers at the door, and doors of another user.
#include "platform/system/SingleCopy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "FolderHolder.h"
#include "OtherUser.h"
#include "WaitFor.h"

namespace sc = sys::singleCopy;

namespace {

// Asks the holder of path from another thread while this one turns the event
// loop, as a later start (another process) would: whether it was answered.
bool askFromLaterStart(const QString& path, int timeoutMs) {
  std::atomic<int> answered{-1};
  std::thread later([&] { answered = sc::askHolder(path, timeoutMs) ? 1 : 0; });
  waitFor([&] { return answered >= 0; }, timeoutMs + 10000);
  later.join();
  return answered == 1;
}

// The descriptors this process has open.
int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (const dirent* e = ::readdir(d)) n += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(d);
  }
  return n - 1;  // the listing's own
}

sockaddr_un addressOf(const QString& file) { return otherUser::addressOf(QFile::encodeName(file)); }

// Reads from fd, while the event loop turns, until `want` comes; false when
// it did not in time.
bool awaitByte(int fd, char want, int timeoutMs = 20000) {
  return waitFor(
      [&] {
        char byte = 0;
        pollfd p = {fd, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1 && ::read(fd, &byte, 1) == 1) {
          if (byte == want) return true;
        }
        return false;
      },
      timeoutMs);
}

}  // namespace

TEST(SingleCopy, AFolderHeldElsewhereIsBusyUntilItsHolderIsKilled) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Cantavo 2";
  EXPECT_EQ(sc::holdFolder(folder, false), sc::Hold::Failed);  // not there, not made
  ASSERT_TRUE(QDir().mkpath(folder));
  const pid_t holder = folderHolder::lockInChild(folder);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(sc::holdFolder(folder, true), sc::Hold::Busy);
  // Nothing listens for the holder: asking gives up in the time allowed.
  EXPECT_FALSE(sc::askHolder(folder, 200));
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_EQ(sc::holdFolder(folder, true), sc::Hold::Held);
  EXPECT_EQ(sc::holdFolder(folder + "/", true), sc::Hold::Held);  // the same folder, again
  // Now another process finds it held.
  const pid_t other = folderHolder::lockInChild(folder);
  EXPECT_EQ(other, -1);
  sc::releaseAll();
}

// The door is a socket file only our user can open, inside the folder, or in
// the user's private folder for a folder of the user's files or one whose
// path is too long for a socket's name; it goes when the holder lets the
// folder go.
TEST(SingleCopy, ALaterStartIsAnsweredOnceTheHolderHasDoneWhatItAsked) {
  QTemporaryDir dir;
  struct Case {
    const char* what;
    QString name;
    sc::Door door;
    bool inside;
  };
  for (const Case& c :
       {Case{"the door in the folder", "short", sc::Door::InFolder, true},
        Case{"a path too long for a socket's name", QString(120, 'n'), sc::Door::InFolder, false},
        Case{"a folder of the user's files", "files", sc::Door::Private, false}}) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.path() + "/" + c.name;
    ASSERT_EQ(sc::holdFolder(folder, true), sc::Hold::Held);
    struct stat made = {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0700u) << "a folder we make is ours alone";
    int asked = 0;
    ASSERT_TRUE(sc::listen(
        folder, [&] { ++asked; }, c.door));
    const QString door = sc::doorOf(folder);
    if (c.inside) {
      EXPECT_EQ(door, folder + "/" + sc::kDoor);
    } else {
      EXPECT_FALSE(door.startsWith(folder)) << qPrintable(door);
      EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                       QDir::NoDotAndDotDot),
                QStringList());
    }
    struct stat st = {};
    ASSERT_EQ(::lstat(QFile::encodeName(door).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (int round = 1; round <= 2; ++round) {
      EXPECT_TRUE(askFromLaterStart(folder, 10000));
      EXPECT_EQ(asked, round);
    }
    // Another folder's name reaches no one.
    QTemporaryDir elsewhere;
    EXPECT_FALSE(sc::askHolder(elsewhere.path(), 200));
    sc::releaseAll();
    EXPECT_FALSE(QFileInfo::exists(door));
    EXPECT_FALSE(sc::askHolder(folder, 200));
  }
}

// Callers that connect and say nothing, hundreds at once: the holder serves a
// few at a time and turns the rest away as they come, so its descriptors stay
// near what it had; once they have gone quiet a later start is answered. Out
// of descriptors the door rests, and opens again when there are some.
TEST(SingleCopy, AFloodOfCallersTakesOnlyAHandfulOfDescriptorsAndALaterStartIsStillAnswered) {
  QTemporaryDir dir;
  ASSERT_EQ(sc::holdFolder(dir.path(), false), sc::Hold::Held);
  int asked = 0;
  ASSERT_TRUE(sc::listen(dir.path(), [&] { ++asked; }));
  const sockaddr_un door = addressOf(sc::doorOf(dir.path()));

  constexpr int kCallers = 600;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t flood = ::fork();
  if (flood == 0) {
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<int> held;
    while (static_cast<int>(held.size()) < kCallers) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&door), sizeof door) == 0) {
        held.push_back(fd);
      } else {
        ::close(fd);  // the holder's queue is full: it is tried again
        ::usleep(200);
      }
    }
    [[maybe_unused]] const ssize_t w = ::write(fds[1], "F", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(fds[1]);
  const int before = openDescriptors();
  int most = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        most = std::max(most, openDescriptors());
        pollfd p = {fds[0], POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
      },
      60000));
  ::close(fds[0]);
  EXPECT_LE(most - before, 4) << "descriptors taken by the flood at most";
  // The flood still holds its connections.
  EXPECT_TRUE(askFromLaterStart(dir.path(), 20000));
  EXPECT_EQ(asked, 1);
  ::kill(flood, SIGKILL);
  ::waitpid(flood, nullptr, 0);

  // No descriptor left: callers wait in the kernel's queue while the door rests.
  rlimit limit = {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  const rlim_t usual = limit.rlim_cur;
  int caller = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  const int lowestFree = ::dup(0);
  ::close(lowestFree);
  limit.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_EQ(::connect(caller, reinterpret_cast<const sockaddr*>(&door), sizeof door), 0);
  ASSERT_EQ(::send(caller, "A", 1, MSG_NOSIGNAL), 1);
  pollfd p = {caller, POLLIN, 0};
  waitFor([&] { return ::poll(&p, 1, 0) == 1; }, 300);  // turns the loop: the take fails
  EXPECT_EQ(asked, 1);
  limit.rlim_cur = usual;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  char answer = 0;
  EXPECT_TRUE(waitFor([&] { return ::recv(caller, &answer, 1, MSG_DONTWAIT) == 1; }, 20000));
  EXPECT_EQ(answer, 'K');
  EXPECT_EQ(asked, 2);
  ::close(caller);
  sc::releaseAll();
}

// Another user who can write in the folder puts something at the door's
// place first, or takes the place after: the holder clears only a socket
// (never a link or a file of theirs) and otherwise opens its door in the
// user's private folder; a later start believes no answer from them; and a
// caller of theirs gets no answer, even where the door's file lets them in.
TEST(SingleCopy, ADoorOfAnotherUserIsNotBelievedAndTheirCallsAreNotAnswered) {
  if (!otherUser::available()) GTEST_SKIP() << "needs root to act as another user";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
  const QString doorFile = dir.path() + "/" + sc::kDoor;
  const sockaddr_un place = addressOf(doorFile);
  QTemporaryDir outside;
  const QString target = outside.path() + "/kept";
  ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));

  const auto answeringStranger = [&](int report) {
    return otherUser::answerAt(QFile::encodeName(doorFile), report);
  };

  for (const char* squat : {"socket", "file", "link"}) {
    SCOPED_TRACE(squat);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t stranger = -1;
    otherUser::Reaper reaper{stranger};
    const bool isSocket = QString(squat) == "socket";
    const bool isFile = QString(squat) == "file";
    if (isSocket) {
      stranger = answeringStranger(fds[1]);
      ASSERT_TRUE(awaitByte(fds[0], 'L'));
      // Nothing of ours holds the folder: the stranger's answer is not believed.
      EXPECT_FALSE(sc::askHolder(dir.path(), 500));
      EXPECT_TRUE(awaitByte(fds[0], 'C')) << "the stranger was reached";
    } else {
      const pid_t maker = otherUser::run([&] {
        if (isFile) {
          const int f = ::open(place.sun_path, O_CREAT | O_WRONLY, 0666);
          return f >= 0 ? 0 : 1;
        }
        return ::symlink(QFile::encodeName(target).constData(), place.sun_path) == 0 ? 0 : 1;
      });
      ASSERT_EQ(otherUser::exitOf(maker), 0);
    }

    ASSERT_EQ(sc::holdFolder(dir.path(), false), sc::Hold::Held);
    int asked = 0;
    ASSERT_TRUE(sc::listen(
        dir.path(), [&] { ++asked; }, sc::Door::InFolder));
    struct stat st = {};
    ASSERT_EQ(::lstat(place.sun_path, &st), 0);
    if (isSocket) {
      EXPECT_EQ(sc::doorOf(dir.path()), doorFile);  // theirs cleared, ours in its place
      EXPECT_EQ(st.st_uid, ::geteuid());
    } else {
      EXPECT_NE(sc::doorOf(dir.path()), doorFile);  // theirs left as it was
      EXPECT_EQ(st.st_uid, otherUser::kUid);
      EXPECT_TRUE(QFileInfo::exists(target));
    }
    EXPECT_TRUE(askFromLaterStart(dir.path(), 10000));
    EXPECT_EQ(asked, 1);

    if (isSocket) {
      // A caller of theirs: shut out by the file's mode, and not answered when
      // the mode lets them in.
      const sockaddr_un door = addressOf(doorFile);
      const auto call = [&] {
        return otherUser::run([&] {
          const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          if (::connect(fd, reinterpret_cast<const sockaddr*>(&door), sizeof door) != 0) return 1;
          char answer = 0;
          return ::send(fd, "A", 1, MSG_NOSIGNAL) == 1 && ::recv(fd, &answer, 1, 0) == 1 ? 0 : 2;
        });
      };
      EXPECT_EQ(otherUser::exitOf(call()), 1) << "shut out by the mode";
      ASSERT_EQ(::chmod(place.sun_path, 0666), 0);
      std::atomic<int> status{-2};
      std::thread waiter([&, caller = call()] { status = otherUser::exitOf(caller); });
      waitFor([&] { return status != -2; }, 20000);
      waiter.join();
      EXPECT_EQ(status, 2) << "no answer for another user";
      EXPECT_EQ(asked, 1);

      // They take the place back while we hold the folder: still not believed.
      ::kill(stranger, SIGKILL);
      ::waitpid(stranger, nullptr, 0);
      stranger = answeringStranger(fds[1]);
      ASSERT_TRUE(awaitByte(fds[0], 'L'));
      EXPECT_FALSE(askFromLaterStart(dir.path(), 500));
      EXPECT_EQ(asked, 1);
    }
    ::close(fds[0]);
    ::close(fds[1]);
    sc::releaseAll();
    ::unlink(place.sun_path);
  }
}
