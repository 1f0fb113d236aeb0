#pragma once

// Another process holding a folder as a running copy of the program does: an
// advisory lock (flock) on the folder, taken without waiting.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace folderHolder {

// A child process that locks `path`, says so through a pipe, then waits to be
// killed. Its pid; -1 (the child ended) when it could not lock the folder.
inline pid_t lockInChild(const QString& path) {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  const QByteArray native = QFile::encodeName(path);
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

}  // namespace folderHolder
