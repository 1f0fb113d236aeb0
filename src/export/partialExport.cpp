#include "export/partialExport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "platform/framework/FileReplaceException.h"

namespace partialExport {

namespace {

bool gUnnamedAllowed = true;

QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString procPath(int fd) { return QStringLiteral("/proc/self/fd/%1").arg(fd); }

// A hidden name beside target that looks like no other file of the folder:
// ".<target's name>.<7 random digits>.part".
QString nameBeside(const fw::FolderItem& target) {
  return target.Parent().NativePath() +
         QStringLiteral("/.%1.%2.part")
             .arg(target.Name().left(200))
             .arg(QRandomGenerator::global()->bounded(10000000), 7, 10, QLatin1Char('0'));
}

// One entry of the record: a partial export's device, inode, time of birth
// (nanoseconds; 0 where the file system keeps none: an inode number is given
// again to the next file made, a birth time is not) and path.
struct Entry {
  dev_t device = 0;
  ino_t inode = 0;
  qulonglong born = 0;
  QString path;
  QByteArray line() const {
    return QByteArray::number(static_cast<qulonglong>(device)) + ' ' +
           QByteArray::number(static_cast<qulonglong>(inode)) + ' ' + QByteArray::number(born) +
           ' ' + path.toUtf8() + '\n';
  }
  bool operator==(const Entry& o) const {
    return device == o.device && inode == o.inode && born == o.born && path == o.path;
  }
};

// The identity of the file at fd (path empty) or of path itself (no link
// followed at its end): false when it is no regular file.
bool identify(int fd, const QByteArray& path, Entry* e) {
  struct statx x {};
  if (::statx(fd, path.isEmpty() ? "" : path.constData(),
              path.isEmpty() ? AT_EMPTY_PATH : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
              &x) != 0 ||
      !S_ISREG(x.stx_mode)) {
    return false;
  }
  e->device = makedev(x.stx_dev_major, x.stx_dev_minor);
  e->inode = x.stx_ino;
  e->born = (x.stx_mask & STATX_BTIME)
                ? static_cast<qulonglong>(x.stx_btime.tv_sec) * 1000000000ULL + x.stx_btime.tv_nsec
                : 0;
  return true;
}

QList<Entry> readRecord() {
  QList<Entry> entries;
  QFile file(recordFile().NativePath());
  if (!file.open(QIODevice::ReadOnly)) return entries;
  for (const QByteArray& line : file.read(1 << 20).split('\n')) {
    // Three numbers and the path; a line cut short by a kill names nothing.
    qsizetype at = 0;
    qulonglong numbers[3] = {};
    bool ok = true;
    for (qulonglong& n : numbers) {
      const qsizetype space = line.indexOf(' ', at);
      if (space < 0) {
        ok = false;
        break;
      }
      n = line.mid(at, space - at).toULongLong(&ok);
      if (!ok) break;
      at = space + 1;
    }
    Entry e{static_cast<dev_t>(numbers[0]), static_cast<ino_t>(numbers[1]), numbers[2],
            QString::fromUtf8(line.mid(at))};
    if (ok && e.path.startsWith(QLatin1Char('/'))) entries << e;
  }
  return entries;
}

// The record holding entries only (none: no record), put in place by the safe
// write (flushed, then renamed over the old record).
void writeRecord(const QList<Entry>& entries) {
  const fw::FolderItem record = recordFile();
  if (entries.isEmpty()) {
    ::unlink(encoded(record.NativePath()).constData());
    return;
  }
  QByteArray text;
  for (const Entry& e : entries) text += e.line();
  if (!modReusableMethods::bytesToFile(record, text)) {
    modReusableMethods::debug(QStringLiteral("The record of partial exports could not be written"));
  }
}

// Appends e's line to the record, on the disk before it returns: the file it
// names may outlast a power loss, and must not do so unrecorded.
bool addToRecord(const Entry& e) {
  general::checkCreateFolders();
  const int fd = ::open(encoded(recordFile().NativePath()).constData(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const QByteArray line = e.line();
  const bool written =
      fileOps::writeAll(fd, line.constData(), line.size()) == 0 && fileOps::syncData(fd) == 0;
  ::close(fd);
  return written;
}

void forget(const Entry& e) {
  QList<Entry> entries = readRecord();
  if (entries.removeAll(e) > 0) writeRecord(entries);
}

// Whether path leads (not through a link at its end) to the regular file e,
// born when e was.
bool stillLeadsTo(const QString& path, const Entry& e) {
  Entry now;
  return identify(AT_FDCWD, encoded(path), &now) && now.device == e.device &&
         now.inode == e.inode && now.born == e.born;
}

}  // namespace

void setUnnamedAllowed(bool allowed) { gUnnamedAllowed = allowed; }

fw::FolderItem recordFile() {
  return general::appDataFolder().Child(QStringLiteral(".partial exports"));
}

bool PartialFile::create(const fw::FolderItem& target) {
  discard();
  const QByteArray folder = encoded(target.Parent().NativePath());
  // Unnamed, written through its descriptor's entry in /proc.
  if (gUnnamedAllowed && ::access("/proc/self/fd", X_OK) == 0) {
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) {
      mFd = fd;
      return true;
    }
    modReusableMethods::debug(
        QStringLiteral("No unnamed file in the export's folder: a named one"));
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = nameBeside(target);
    const int fd = ::open(encoded(name).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    Entry made;
    made.path = name;
    if (::flock(fd, LOCK_EX) != 0 || !identify(fd, {}, &made) || !addToRecord(made)) {
      // A file no record names would stay for good after a kill.
      ::unlink(encoded(name).constData());
      ::close(fd);
      return false;
    }
    mFd = fd;
    mNamed = name;
    mDevice = made.device;
    mInode = made.inode;
    mBorn = made.born;
    return true;
  }
  return false;
}

QString PartialFile::writePath() const {
  if (isNull()) return {};
  return mNamed.isEmpty() ? procPath(mFd) : mNamed;
}

void PartialFile::commit(const fw::FolderItem& target) {
  if (isNull()) throw fw::FileReplaceException(QStringLiteral("No exported file"), 101);
  const auto failed = [](int error) {
    return fw::FileReplaceException(QStringLiteral("Destination file error"),
                                    fw::FolderItem::CodeOfErrno(error));
  };
  // On the disk before it has a name: else a power loss after the link or the
  // rename can leave the target's name on an empty file, in place of a good
  // earlier export.
  if (const int error = fileOps::syncFile(mFd); error != 0) throw failed(error);
  const fileOps::Calls& os = fileOps::calls();
  const QByteArray to = encoded(target.NativePath());
  if (!mNamed.isEmpty()) {
    if (os.rename(encoded(mNamed).constData(), to.constData()) != 0) throw failed(errno);
    // The rename is on the disk before the record lets go of the file.
    fileOps::syncFolder(target.Parent().NativePath());
    forget(Entry{mDevice, mInode, mBorn, mNamed});
  } else {
    const QByteArray from = encoded(procPath(mFd));
    if (os.linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) throw failed(errno);
      // The target exists: the file gets a name beside it, which takes the
      // target's place at once.
      QByteArray beside;
      int rc = -1;
      for (int attempt = 0; attempt < 100 && rc != 0; ++attempt) {
        beside = encoded(nameBeside(target));
        rc = os.linkat(AT_FDCWD, from.constData(), AT_FDCWD, beside.constData(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno != EEXIST) break;
      }
      if (rc != 0 || os.rename(beside.constData(), to.constData()) != 0) {
        const int error = errno;
        if (rc == 0) ::unlink(beside.constData());
        throw failed(error);
      }
    }
    fileOps::syncFolder(target.Parent().NativePath());
  }
  ::close(mFd);
  mFd = -1;
  mNamed.clear();
}

void PartialFile::discard() {
  if (isNull()) return;
  if (!mNamed.isEmpty()) {
    const Entry e{mDevice, mInode, mBorn, mNamed};
    if (stillLeadsTo(mNamed, e)) ::unlink(encoded(mNamed).constData());
    forget(e);
    mNamed.clear();
  }
  ::close(mFd);
  mFd = -1;
}

int removeStale() {
  const QList<Entry> entries = readRecord();
  if (entries.isEmpty()) return 0;
  QList<Entry> held;
  int removed = 0;
  for (const Entry& e : entries) {
    if (!stillLeadsTo(e.path, e)) continue;  // gone, or no longer the file we made
    const QByteArray path = encoded(e.path);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    Entry opened;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      held << e;  // an export writes it
    } else if (identify(fd, {}, &opened) && opened.device == e.device && opened.inode == e.inode &&
               opened.born == e.born && stillLeadsTo(e.path, e) &&
               ::unlink(path.constData()) == 0) {
      modReusableMethods::debug(QStringLiteral("Removed a partial export left by a kill: ") +
                                e.path);
      ++removed;
    }
    ::close(fd);
  }
  writeRecord(held);
  return removed;
}

}  // namespace partialExport
