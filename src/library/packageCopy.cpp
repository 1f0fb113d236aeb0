#include "library/packageCopy.h"

#include "app/fileOps.h"
#include "platform/framework/FolderItem.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace packageCopy {

namespace {

std::function<void(const QString&)>& copyObserver() {
  static std::function<void(const QString&)> observer;
  return observer;
}

}  // namespace

void setCopyObserverForTest(std::function<void(const QString&)> observer) {
  copyObserver() = std::move(observer);
}

bool isRegularFile(const QString& path) {
  struct stat info = {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// The framework's code of the errno a failed call left; 1 for a cause
// without a code of its own.
int failure() {
  const int code = fw::FolderItem::CodeOfErrno(errno);
  return code >= 101 && code <= 105 ? code : 1;
}

using fileOps::Descriptor;

// Copies every byte of in to out: in the kernel where it can, else through a buffer. Between
// pieces of kPiece bytes `going` (when given) is asked; false ends the copy (*stopped set).
constexpr off_t kPiece = off_t{8} << 20;
bool copyBytes(int in, int out, off_t size, const std::function<bool()>& going, bool* stopped) {
  off_t left = size;
  off_t sinceAsked = 0;
  const auto goOn = [&](off_t copied) {
    sinceAsked += copied;
    if (!going || sinceAsked < kPiece) return true;
    sinceAsked = 0;
    if (going()) return true;
    *stopped = true;
    return false;
  };
  while (left > 0) {
    const size_t piece = static_cast<size_t>(going ? std::min(left, kPiece) : left);
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, piece, 0);
    if (n > 0) {
      left -= n;
      if (left > 0 && !goOn(n)) return false;
      continue;
    }
    if (n == 0) return true;  // the file became shorter meanwhile
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  if (left == 0) return true;  // the size the file had when it was opened
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (const int err = fileOps::writeAll(out, buffer.data(), n); err != 0) {
      errno = err;  // the caller's cause
      return false;
    }
    if (!goOn(n)) return false;
  }
}

}  // namespace

int copyFile(const QString& source, const QString& destination, int* writeError,
             const std::function<bool()>& going) {
  if (writeError) *writeError = 0;
  if (copyObserver()) {
    copyObserver()(source);
  }
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(destination);
  struct stat info = {};
  if (::lstat(from.constData(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? 101 : failure();
  }
  if (!S_ISREG(info.st_mode)) {
    return 105;  // a link, a FIFO, a device: never opened
  }
  // No link followed and no wait for a writer: whatever was put in the
  // file's place since the look above is refused too.
  Descriptor in(::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (in.get() < 0) {
    return errno == ELOOP ? 105 : failure();
  }
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return 105;
  }
  // The destination is replaced; a link there is removed, never written through.
  struct stat existing = {};
  if (::lstat(to.constData(), &existing) == 0 && ::unlink(to.constData()) != 0) {
    return 102;
  }
  Descriptor out(::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        info.st_mode & 0666));
  // A failed write tells no cause apart from a source gone meanwhile (101);
  // the system's own is handed on.
  const auto writeFailure = [&] {
    if (writeError) *writeError = errno;
    return QFileInfo::exists(source) ? 1 : 101;
  };
  if (out.get() < 0) {
    return writeFailure();
  }
  bool stopped = false;
  if (!copyBytes(in.get(), out.get(), info.st_size, going, &stopped) || !out.close()) {
    if (stopped) {
      ::unlink(to.constData());
      return kStopped;
    }
    const int code = writeFailure();
    ::unlink(to.constData());  // no partial copy stays
    return code;
  }
  return 0;
}

namespace {

int copyFolderAt(const QString& source, const QString& destination, const QString& relative,
                 QStringList* skipped, const std::function<bool()>& going, bool made = false) {
  const QFileInfo si(source);
  if (si.isSymLink()) {
    return 105;
  }
  if (!si.isDir()) {
    return 101;
  }
  errno = 0;
  if (!made && !QDir().mkdir(destination)) {
    if (QFileInfo::exists(destination)) {
      return 1;
    }
    // A cause without a code of its own fails as 1.
    const int code = fw::FolderItem::CodeOfErrno(errno == 0 ? EACCES : errno);
    return code >= fw::FolderItem::NotFound && code <= fw::FolderItem::InvalidName ? code : 1;
  }
  QDir dir(source);
  const QFileInfoList entries = dir.entryInfoList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  if (!dir.exists()) {
    return 101;
  }
  for (const QFileInfo& e : entries) {
    const QString name =
        relative.isEmpty() ? e.fileName() : relative + QLatin1Char('/') + e.fileName();
    const QString target = destination + QLatin1Char('/') + e.fileName();
    int code = 0;
    if (e.isSymLink()) {
      continue;  // never follow a link out of the package
    }
    if (e.isDir()) {
      code = copyFolderAt(e.filePath(), target, name, skipped, going);
    } else if (going && !going()) {
      return kStopped;
    } else if (isRegularFile(e.filePath())) {
      code = copyFile(e.filePath(), target);
    } else if (skipped) {
      *skipped << name;
    }
    if (code != 0) {
      return code;
    }
  }
  return 0;
}

}  // namespace

int copyFolder(const QString& source, const QString& destination, QStringList* skipped,
               const std::function<bool()>& going) {
  return copyFolderAt(source, destination, QString(), skipped, going);
}

int copyFolderInto(const QString& source, const QString& destination, QStringList* skipped,
                   const std::function<bool()>& going) {
  return copyFolderAt(source, destination, QString(), skipped, going, true);
}

namespace {

// Puts on the disk what was written into `folder`: each regular file in it and below, then
// each folder, the deepest first, `folder` itself last (their names). Nothing else on the
// file system is waited for. No link is followed, and nothing but files and folders is
// opened. 0, or the errno of the first failure.
int flushTree(const QString& folder, const std::function<bool()>& going) {
  std::vector<QString> folders{folder};
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) {
      folders.push_back(path);
      continue;
    }
    if (!S_ISREG(info.st_mode)) continue;
    if (going && !going()) return ECANCELED;
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) return errno;
    if (const int err = fileOps::syncFile(file.get()); err != 0) return err;
  }
  for (auto at = folders.rbegin(); at != folders.rend(); ++at) {
    // A folder that flushes no entries of its own (EINVAL) has nothing to wait for.
    const int err = fileOps::syncFolder(*at);
    if (err != 0 && err != EINVAL) return err;
  }
  return 0;
}

}  // namespace

Placed placeFolder(const QString& incoming, const QString& target, const QString& aside,
                   const std::function<bool()>& going) {
  // What was written into incoming, file by file and folder by folder: a write of the
  // copies that failed on its way to the disk fails the placing too.
  if (flushTree(incoming, going) != 0) {
    return Placed::notPlaced;
  }
  const fileOps::Calls& os = fileOps::calls();
  const QByteArray from = QFile::encodeName(incoming);
  const QByteArray to = QFile::encodeName(target);
  const QByteArray old = QFile::encodeName(aside);
  if (!aside.isEmpty() && os.rename(to.constData(), old.constData()) != 0) {
    return Placed::asideFailed;
  }
  if (os.rename(from.constData(), to.constData()) != 0) {
    if (!aside.isEmpty()) {
      os.rename(old.constData(), to.constData());
    }
    return Placed::notPlaced;
  }
  // A folder that flushes no entries of its own (EINVAL) has nothing to wait for.
  const int flushed = fileOps::syncFolder(fileOps::folderOf(target));
  return flushed == 0 || flushed == EINVAL ? Placed::done : Placed::placedUnflushed;
}

}  // namespace packageCopy
