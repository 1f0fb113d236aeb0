#include "library/workingFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"

namespace workingFolders {

namespace {

// The most of a record that is read: far more than any run notes.
constexpr qint64 kLongest = qint64{1} << 22;
// The most of a mark that is read.
constexpr qint64 kLongestMark = 256;

// The working folders noted and not yet forgotten in this run.
int gOpen = 0;

void log(const QString& what, const QByteArray& path) {
  modReusableMethods::debug(what + QFile::decodeName(path));
}

QByteArray native(const fw::FolderItem& folder) { return QFile::encodeName(folder.NativePath()); }

QByteArray encoded(const QByteArray& path) { return path.toPercentEncoding("/"); }

QByteArray newToken() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// "device:inode" of the folder at path itself (no link followed); empty when it is
// no folder.
QByteArray identityOf(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
  return QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
         QByteArray::number(static_cast<qulonglong>(info.st_ino));
}

using fileOps::Descriptor;

// The folder at path itself, opened (no link followed); -1 when it is none.
int openFolder(const QByteArray& path) {
  return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes the mark holding token into the folder at path, on the disk. False when it
// could not be.
bool writeMark(const QByteArray& path, const QByteArray& token) {
  const Descriptor folder(openFolder(path));
  if (folder.get() < 0) return false;
  const Descriptor mark(::openat(folder.get(), QFile::encodeName(kMarkName).constData(),
                                 O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (mark.get() < 0) return false;
  const QByteArray line = token + '\n';
  return fileOps::writeAll(mark.get(), line.constData(), line.size()) == 0 &&
         fileOps::syncData(mark.get()) == 0;
}

// Whether the folder at path holds the mark with token, a regular file of its own.
bool holdsMark(const QByteArray& path, const QByteArray& token) {
  if (token.isEmpty()) return false;
  const Descriptor folder(openFolder(path));
  if (folder.get() < 0) return false;
  const Descriptor mark(::openat(folder.get(), QFile::encodeName(kMarkName).constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (mark.get() < 0 || ::fstat(mark.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  char text[kLongestMark];
  const ssize_t n = ::read(mark.get(), text, sizeof text);
  return n > 0 && QByteArray(text, static_cast<int>(n)).trimmed() == token;
}

// Removes the mark with token from the folder at path, leaving any other file alone.
void dropMark(const QByteArray& path, const QByteArray& token) {
  if (!holdsMark(path, token)) return;
  const Descriptor folder(openFolder(path));
  if (folder.get() >= 0) ::unlinkat(folder.get(), QFile::encodeName(kMarkName).constData(), 0);
}

// Appends one line in one write, on the disk before it returns (a record made now with
// its name in the data folder's entries).
bool append(const QByteArray& line) {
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
  if (ok) ok = fileOps::syncData(fd) == 0;
  ::close(fd);
  if (ok && created) ok = fileOps::syncFolder(fileOps::folderOf(recordPath())) == 0;
  return ok;
}

bool noteOpened(const QByteArray& path, const QByteArray& token) {
  return append("+ " + encoded(path) + ' ' + token + '\n');
}
void noteIdentity(const QByteArray& path, const QByteArray& identity) {
  append("= " + encoded(path) + ' ' + identity + '\n');
}
void noteForgotten(const QByteArray& path) { append("- " + encoded(path) + '\n'); }

struct Entry {
  QByteArray path;  // native, decoded
  QByteArray token;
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
      entries.push_back(Entry{path, {}, {}, false});
      entry = &entries.back();
    }
    switch (parts[0][0]) {
      case '+':
        entry->open = true;
        // A record from before the marks names no token: nothing proves such a folder.
        entry->token = parts.size() == 3 ? parts[2] : QByteArray();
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

// Removes the folder at path when it is still a folder of identity `identity`. True
// when nothing of it is left that the record must keep naming.
bool removeIfSame(const QByteArray& path, const QByteArray& identity) {
  const QByteArray now = identityOf(path);
  if (now.isEmpty() || now != identity) {
    return true;  // gone, a link, or another folder: not ours to remove
  }
  return general::DeleteEntireFolder(fw::FolderItem(QFile::decodeName(path)), true) == 0;
}

// The names the program gives its working folders: "." + the name of the package
// built, replaced or copied + "-" + what for + "-" + milliseconds + "-" + a number.
struct Named {
  QString base;
  QString purpose;
};
std::optional<Named> workingName(const QString& name) {
  static const QRegularExpression pattern(
      QStringLiteral("^\\.(.+)-(export|old|import|convert)-[0-9]{1,20}-[0-9]{1,9}$"));
  const QRegularExpressionMatch m = pattern.match(name);
  if (!m.hasMatch()) return std::nullopt;
  return Named{m.captured(1), m.captured(2)};
}

// Whether no link stands at any level of path, each level a folder.
bool noLinkOnTheWay(const QByteArray& path) {
  QByteArray upTo;
  for (const QByteArray& part : path.split('/')) {
    if (part.isEmpty()) continue;
    upTo += '/' + part;
    struct stat info {};
    if (::lstat(upTo.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

// The folders that no record can have removed, nor any folder holding them.
QStringList keptFolders() {
  QStringList kept;
  const auto add = [&kept](const QString& path) {
    if (path.isEmpty()) return;
    kept << QDir::cleanPath(path);
    const QString real = QFileInfo(path).canonicalFilePath();
    if (!real.isEmpty()) kept << real;
  };
  add(general::appDataFolder().NativePath());
  add(general::defaultLibraryFolder().NativePath());
  if (general::fileLibrary.IsValid()) add(general::fileLibrary.NativePath());
  add(QDir::homePath());
  add(QFile::decodeName(qgetenv("HOME")));
  return kept;
}

// Whether `folder` holds a playlist package below it (a library, or a folder above one):
// the program builds none inside a working folder.
bool holdsPackage(const QString& folder) {
  QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    if (it.fileName().endsWith(QLatin1String(".cvpp"), Qt::CaseInsensitive) &&
        QFileInfo::exists(it.filePath() + QStringLiteral("/index.xml")))
      return true;
  }
  return false;
}

// Why the folder the record names as `e` is not removed at the start; empty when it is
// proved the working folder the program made.
QString refusal(const Entry& e, const QStringList& kept) {
  const QString path = QFile::decodeName(e.path);
  if (e.token.isEmpty()) return QStringLiteral("named without a token (an older record)");
  if (e.identity.isEmpty()) return QStringLiteral("never recorded as made");
  if (QDir::cleanPath(path) != path) return QStringLiteral("no plain path");
  if (!workingName(QFileInfo(path).fileName())) return QStringLiteral("no working folder's name");
  for (const QString& k : kept) {
    if (k == path || k.startsWith(path + QLatin1Char('/')))
      return QStringLiteral("the data folder, the home folder, a library or above one");
  }
  if (!noLinkOnTheWay(e.path)) return QStringLiteral("a link or no folder on its path");
  if (identityOf(e.path) != e.identity) return QStringLiteral("another folder than the one made");
  if (!holdsMark(e.path, e.token)) return QStringLiteral("without the mark it was made with");
  if (holdsPackage(path)) return QStringLiteral("holds a playlist package");
  return {};
}

}  // namespace

QString recordPath() { return general::appDataFolder().Child(kFileName).NativePath(); }

WorkingFolder::WorkingFolder(const fw::FolderItem& folder) : mFolder(folder), mToken(newToken()) {
  // Noted, and on the disk, before anything is made: a record that cannot be written is
  // logged, and the work goes on without it.
  noteOpened(native(mFolder), mToken);
  mOpen = true;
  ++gOpen;
}

WorkingFolder::~WorkingFolder() { remove(); }

bool WorkingFolder::make() {
  // Made here, or not at all: a folder someone else made at this path is not taken.
  if (::mkdir(native(mFolder).constData(), 0777) != 0) return false;
  made();
  return true;
}

void WorkingFolder::made() {
  const QByteArray path = native(mFolder);
  mIdentity = identityOf(path);
  if (!mOpen || mIdentity.isEmpty()) return;
  // The mark first: a folder whose identity is on record always holds it.
  if (writeMark(path, mToken)) {
    noteIdentity(path, mIdentity);
  } else {
    log(QStringLiteral("Working folder not marked: "), path);
  }
}

void WorkingFolder::remove() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  const QByteArray path = native(mFolder);
  // Never made here: what stands at the path is not ours.
  if (mIdentity.isEmpty() || removeIfSame(path, mIdentity)) {
    noteForgotten(path);
  } else {
    log(QStringLiteral("Working folder not removed whole: "), path);
  }
  dropRecordWhenDone();
}

void WorkingFolder::placed(const fw::FolderItem& at) {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  noteForgotten(native(mFolder));
  dropMark(native(at), mToken);
  dropRecordWhenDone();
}

Aside::Aside(const fw::FolderItem& current, const fw::FolderItem& aside)
    : mCurrent(current), mAside(aside) {
  const QByteArray path = native(mCurrent);
  const QByteArray identity = identityOf(path);
  if (identity.isEmpty()) return;  // a link (or nothing): goes as it is
  mIdentity = identity;
  mToken = newToken();
  noteOpened(native(mAside), mToken);
  mOpen = true;
  ++gOpen;
  if (writeMark(path, mToken)) {
    noteIdentity(native(mAside), mIdentity);
  } else {
    log(QStringLiteral("Package to be moved aside not marked: "), path);
  }
}

Aside::~Aside() { keep(); }

bool Aside::remove() {
  const QByteArray path = native(mAside);
  if (!mOpen) {
    // No folder itself (a link goes as a link): nothing that takes long to remove.
    return general::DeleteEntireFolder(mAside, true) == 0;
  }
  mOpen = false;
  --gOpen;
  const bool gone = removeIfSame(path, mIdentity);
  if (gone) {
    noteForgotten(path);
  } else {
    log(QStringLiteral("Working folder not removed whole: "), path);
  }
  dropRecordWhenDone();
  struct stat info {};
  return ::lstat(path.constData(), &info) != 0;
}

void Aside::keep() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  noteForgotten(native(mAside));
  for (const fw::FolderItem& at : {mCurrent, mAside}) {
    if (identityOf(native(at)) == mIdentity) dropMark(native(at), mToken);
  }
  dropRecordWhenDone();
}

int removeLeftOver() {
  const std::vector<Entry> entries = readRecord();
  if (entries.empty()) {
    ::unlink(QFile::encodeName(recordPath()).constData());
    return 0;
  }
  const QStringList kept = keptFolders();
  int removed = 0;
  QByteArray left;
  for (const Entry& e : entries) {
    if (!e.open) continue;
    struct stat info {};
    if (::lstat(e.path.constData(), &info) != 0) {
      // Nothing there: put in place under its package's name, the kill came before its
      // mark went.
      const QFileInfo was(QFile::decodeName(e.path));
      const std::optional<Named> named = workingName(was.fileName());
      if (named && named->purpose != QLatin1String("old") && !e.identity.isEmpty()) {
        const QByteArray place = QFile::encodeName(was.path() + QLatin1Char('/') + named->base);
        if (identityOf(place) == e.identity) dropMark(place, e.token);
      }
      continue;
    }
    const QString why = refusal(e, kept);
    if (!why.isEmpty()) {
      log(QStringLiteral("Left alone a folder the working folder record names (") + why +
              QStringLiteral("): "),
          e.path);
      continue;
    }
    const QString path = QFile::decodeName(e.path);
    const QFileInfo where(path);
    const std::optional<Named> named = workingName(where.fileName());
    if (named->purpose == QLatin1String("old")) {
      // Moved aside, and its replacement never took its place: it goes back.
      const QByteArray place = QFile::encodeName(where.path() + QLatin1Char('/') + named->base);
      if (::lstat(place.constData(), &info) != 0 && errno == ENOENT) {
        if (::rename(e.path.constData(), place.constData()) == 0) {
          dropMark(place, e.token);
          log(QStringLiteral("Put back a package left moved aside: "), place);
        }
        continue;
      }
    }
    if (general::DeleteEntireFolder(fw::FolderItem(path), true) != 0) {
      // What could not be removed is tried again at the next start.
      left += "+ " + encoded(e.path) + ' ' + e.token + '\n';
      left += "= " + encoded(e.path) + ' ' + e.identity + '\n';
      continue;
    }
    ++removed;
    log(QStringLiteral("Removed a working folder left behind: "), e.path);
  }
  if (left.isEmpty()) {
    ::unlink(QFile::encodeName(recordPath()).constData());
  } else {
    modReusableMethods::bytesToFile(fw::FolderItem(recordPath()), left);
  }
  return removed;
}

}  // namespace workingFolders
