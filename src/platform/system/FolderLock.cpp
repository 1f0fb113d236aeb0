/*
 * Locks a folder by opening it and placing an exclusive flock on the descriptor, which then
 * carries the lock. hold() resolves the path, locks the new folder and only then releases the old
 * one.
 */
#include "platform/system/FolderLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

FolderLock::Result lockFolder(const QString& canonicalPath, int& fd) {
  fd = ::open(QFile::encodeName(canonicalPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return FolderLock::Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close() may change errno.
    const int error = errno;
    ::close(fd);
    fd = -1;
    return error == EWOULDBLOCK ? FolderLock::Result::Busy : FolderLock::Result::Failed;
  }
  return FolderLock::Result::Held;
}

FolderLock::Result FolderLock::hold(const QString& path) {
  const QFileInfo info(path);
  const QString key = info.canonicalFilePath();
  if (key.isEmpty()) {
    return Result::Failed;  // no such folder
  }
  // Locking the same folder through a second descriptor would report Busy against our own lock.
  if (mFd >= 0 && key == mPath) {
    return Result::Held;
  }
  int fd = -1;
  const Result result = lockFolder(key, fd);
  if (result != Result::Held) {
    return result;
  }
  release();
  mFd = fd;
  mPath = key;
  return Result::Held;
}

void FolderLock::release() {
  if (mFd >= 0) {
    ::close(mFd);
    mFd = -1;
  }
  mPath.clear();
}

}  // namespace sys
