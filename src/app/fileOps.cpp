/*
 * Turns raw system calls into helpers that report 0 or an errno value, and holds the table they go
 * through. The write and flush helpers read gCalls at each call, so a replacement table takes
 * effect at once; opening and closing descriptors bypass it.
 */
#include "app/fileOps.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace fileOps {

namespace {

// Constant-initialised: in place before any code of the program runs.
constexpr Calls kSystem{::write, ::fsync, ::fdatasync, ::linkat, ::rename, ::unlinkat};
Calls gCalls = kSystem;

}  // namespace

Calls systemCalls() { return kSystem; }

const Calls& calls() { return gCalls; }

Calls setCallsForTest(const Calls& replacement) {
  const Calls before = gCalls;
  gCalls = replacement;
  return before;
}

int writeAll(int fd, const char* data, qint64 size) {
  qint64 done = 0;
  while (done < size) {
    const ssize_t n = gCalls.write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0) {
      // An interrupted write took nothing, so the same range is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // nothing taken: trying again would never end
    done += n;
  }
  return 0;
}

int syncFile(int fd) { return gCalls.fsync(fd) == 0 ? 0 : errno; }

int syncData(int fd) { return gCalls.fdatasync(fd) == 0 ? 0 : errno; }

int syncFolder(int folderFd) { return gCalls.fsync(folderFd) == 0 ? 0 : errno; }

int syncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // The result is kept before ::close, which may overwrite errno.
  const int err = syncFolder(fd);
  ::close(fd);
  return err;
}

QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) return QStringLiteral(".");
  return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

Descriptor::~Descriptor() {
  if (mFd >= 0) ::close(mFd);
}

bool Descriptor::close() {
  const int fd = mFd;
  // Emptied first, so the destructor cannot close the same number again after another open has
  // reused it.
  mFd = -1;
  return ::close(fd) == 0;
}

}  // namespace fileOps
