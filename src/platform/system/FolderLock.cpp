#include "platform/system/FolderLock.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

FolderLock::Result FolderLock::hold(const QString& path) {
  const QFileInfo info(path);
  const QString key = info.canonicalFilePath();
  if (key.isEmpty()) {
    return Result::Failed;  // no such folder
  }
  if (mFd >= 0 && key == mPath) {
    return Result::Held;
  }
  // Close-on-exec: a child process must not keep the lock after we end.
  const int fd = ::open(QFile::encodeName(key).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Result::Failed;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? Result::Busy : Result::Failed;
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
