#pragma once

// Another local user, for the tests of what other processes can reach: a child
// process of the test that drops to the user nobody. Only root can become
// another user; tests skip elsewhere.

#include <QByteArray>

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>

namespace otherUser {

inline constexpr uid_t kUid = 65534;

inline bool available() { return ::geteuid() == 0; }

// A child process that runs `work` as nobody and ends with what it returns
// (100 when it could not become nobody). Its pid.
inline pid_t run(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const bool other = ::setgroups(0, nullptr) == 0 && ::setgid(kUid) == 0 && ::setuid(kUid) == 0;
    ::_exit(other ? work() : 100);
  }
  return pid;
}

// The exit status of the child pid, once it has ended; -1 when it was killed.
inline int exitOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline sockaddr_un addressOf(const QByteArray& file) {
  sockaddr_un a = {};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, file.constData(),
              std::min(sizeof a.sun_path - 1, static_cast<size_t>(file.size())));
  return a;
}

// A process of nobody that takes the socket file `file` (whatever was there
// removed, where the folder lets it), answers "K" to every caller, and writes
// 'L' to `report` once it listens and 'C' for each caller. Its pid.
inline pid_t answerAt(const QByteArray& file, int report) {
  const sockaddr_un place = addressOf(file);
  return run([&] {
    ::unlink(place.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&place), sizeof place) != 0 ||
        ::listen(fd, 8) != 0 || ::chmod(place.sun_path, 0666) != 0)
      return 1;
    [[maybe_unused]] ssize_t w = ::write(report, "L", 1);
    while (true) {
      const int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      w = ::write(report, "C", 1);
      w = ::send(c, "K", 1, MSG_NOSIGNAL);
      ::close(c);
    }
  });
}

// Ends the child pid, if any, when it goes out of scope.
struct Reaper {
  pid_t& pid;
  ~Reaper() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

}  // namespace otherUser
