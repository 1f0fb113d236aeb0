#include "library/workingFolders.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"

namespace workingFolders {

namespace {

// The most of a record that is read: far more than any run notes.
constexpr qint64 kLongest = qint64{1} << 22;

// The working folders noted and not yet forgotten in this run.
int gOpen = 0;

QByteArray encoded(const fw::FolderItem& folder) {
  return QFile::encodeName(folder.NativePath()).toPercentEncoding("/");
}

// "device:inode" of the folder at path itself (no link followed); empty when it is
// no folder.
QByteArray identityOf(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
         QByteArray::number(static_cast<qulonglong>(info.st_ino));
}

// Appends one line in one write; with sync, on the disk before it returns (a record
// made now with its name in the data folder's entries).
bool append(const QByteArray& line, bool sync) {
  const QByteArray path = QFile::encodeName(recordPath());
  bool created = false;
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    QDir().mkpath(general::appDataFolder().NativePath());
    fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0600);
    created = fd >= 0;
  }
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    modReusableMethods::debug(QStringLiteral("Working folder record not written: ") + recordPath());
    return false;
  }
  bool ok = fileOps::writeAll(fd, line.constData(), line.size()) == 0;
  if (ok && sync) ok = fileOps::syncData(fd) == 0;
  ::close(fd);
  if (ok && sync && created) ok = fileOps::syncFolder(fileOps::folderOf(recordPath())) == 0;
  return ok;
}

struct Entry {
  QByteArray path;  // native, decoded
  QByteArray identity;
  bool open = false;
};

// The folders the record names, in the order first noted, with what became of each.
std::vector<Entry> readRecord() {
  std::vector<Entry> entries;
  const int fd = ::open(QFile::encodeName(recordPath()).constData(),
                        O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return entries;
  struct stat info {};
  QByteArray text;
  QFile file;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    text = file.read(kLongest);
  } else {
    ::close(fd);
  }
  // A last line a kill cut short names nothing.
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();
  for (const QByteArray& line : lines) {
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts[0].size() != 1 || parts[1].isEmpty()) continue;
    const QByteArray path = QByteArray::fromPercentEncoding(parts[1]);
    // Only whole paths below the root are ever written.
    if (!path.startsWith('/') || path.size() < 2) continue;
    Entry* entry = nullptr;
    for (Entry& e : entries) {
      if (e.path == path) entry = &e;
    }
    if (entry == nullptr) {
      entries.push_back(Entry{path, {}, false});
      entry = &entries.back();
    }
    switch (parts[0][0]) {
      case '+':
        entry->open = true;
        entry->identity.clear();
        break;
      case '=':
        if (parts.size() == 3) entry->identity = parts[2];
        break;
      case '-':
        entry->open = false;
        break;
      default:
        break;
    }
  }
  return entries;
}

// With no folder of this run left open, a record that names nothing open goes.
void dropRecordWhenDone() {
  if (gOpen > 0) return;
  for (const Entry& e : readRecord()) {
    if (e.open) return;  // left by a run before: for the next start
  }
  ::unlink(QFile::encodeName(recordPath()).constData());
}

// Removes the folder at path when it is still a folder of identity `identity` (any,
// when empty). True when nothing of it is left that the record must keep naming.
bool removeIfOurs(const QByteArray& path, const QByteArray& identity) {
  const QByteArray now = identityOf(path);
  if (now.isEmpty() || (!identity.isEmpty() && now != identity)) {
    return true;  // gone, a link, or another folder: not ours to remove
  }
  return general::DeleteEntireFolder(fw::FolderItem(QFile::decodeName(path)), true) == 0;
}

}  // namespace

QString recordPath() { return general::appDataFolder().Child(kFileName).NativePath(); }

WorkingFolder::WorkingFolder(const fw::FolderItem& folder) : mFolder(folder) {
  // Noted, and on the disk, before anything is made: a record that cannot be written is
  // logged, and the work goes on without it.
  append("+ " + encoded(mFolder) + '\n', true);
  mOpen = true;
  ++gOpen;
}

WorkingFolder::~WorkingFolder() { remove(); }

bool WorkingFolder::make() {
  fw::FolderItem folder = mFolder;
  if (!folder.CreateAsFolder()) return false;
  made();
  return true;
}

void WorkingFolder::made() {
  mIdentity = identityOf(QFile::encodeName(mFolder.NativePath()));
  if (mOpen && !mIdentity.isEmpty())
    append("= " + encoded(mFolder) + ' ' + mIdentity + '\n', false);
}

void WorkingFolder::remove() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  if (removeIfOurs(QFile::encodeName(mFolder.NativePath()), mIdentity)) {
    append("- " + encoded(mFolder) + '\n', false);
  } else {
    modReusableMethods::debug(QStringLiteral("Working folder not removed whole: ") +
                              mFolder.NativePath());
  }
  dropRecordWhenDone();
}

void WorkingFolder::placed() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  append("- " + encoded(mFolder) + '\n', false);
  dropRecordWhenDone();
}

bool removeReplaced(const fw::FolderItem& aside) {
  const QByteArray path = QFile::encodeName(aside.NativePath());
  if (identityOf(path).isEmpty()) {
    // No folder itself (a link goes as a link): nothing that takes long to remove.
    return general::DeleteEntireFolder(aside, true) == 0;
  }
  WorkingFolder going(aside);
  going.made();
  going.remove();
  struct stat info {};
  return ::lstat(path.constData(), &info) != 0;
}

int removeLeftOver() {
  const std::vector<Entry> entries = readRecord();
  if (entries.empty()) {
    ::unlink(QFile::encodeName(recordPath()).constData());
    return 0;
  }
  int removed = 0;
  QByteArray left;
  for (const Entry& e : entries) {
    if (!e.open) continue;
    const bool there = !identityOf(e.path).isEmpty();
    if (!removeIfOurs(e.path, e.identity)) {
      left += "+ " + e.path.toPercentEncoding("/") + '\n';
      if (!e.identity.isEmpty())
        left += "= " + e.path.toPercentEncoding("/") + ' ' + e.identity + '\n';
      continue;
    }
    if (there && identityOf(e.path).isEmpty()) {
      ++removed;
      modReusableMethods::debug(QStringLiteral("Removed a working folder left behind: ") +
                                QFile::decodeName(e.path));
    }
  }
  if (left.isEmpty()) {
    ::unlink(QFile::encodeName(recordPath()).constData());
  } else {
    // What could not be removed is tried again at the next start.
    modReusableMethods::bytesToFile(fw::FolderItem(recordPath()), left);
  }
  return removed;
}

}  // namespace workingFolders
