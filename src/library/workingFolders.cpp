#include "library/workingFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/dataFolders.h"
#include "app/fileOps.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "platform/framework/FolderRemoval.h"
#include "platform/framework/Thread.h"
#include "platform/framework/Timer.h"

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

// The real path of a folder about to be made at `folder`: its parent's real path (the
// links above it resolved, once, now) and its own name. The path as given when the
// parent cannot be resolved.
QByteArray realPathOf(const fw::FolderItem& folder) {
  const QByteArray given = QFile::encodeName(QDir::cleanPath(folder.NativePath()));
  const qsizetype slash = given.lastIndexOf('/');
  if (slash <= 0) return given;
  char resolved[PATH_MAX];
  if (::realpath(given.left(slash).constData(), resolved) == nullptr) return given;
  QByteArray real(resolved);
  if (!real.endsWith('/')) real += '/';
  return real + given.mid(slash + 1);
}

fw::FolderIdentity parsedIdentity(const QByteArray& identity) {
  const QList<QByteArray> parts = identity.split(':');
  if (parts.size() != 2) return {};
  bool deviceOk = false;
  bool inodeOk = false;
  const fw::FolderIdentity parsed{static_cast<dev_t>(parts[0].toULongLong(&deviceOk)),
                                  static_cast<ino_t>(parts[1].toULongLong(&inodeOk))};
  return deviceOk && inodeOk ? parsed : fw::FolderIdentity{};
}

// Gives the cooperative threads a turn every few dozen items of a removal on the GUI thread.
fw::RemovalOptions guiThreadRemoval() {
  fw::RemovalOptions options;
  options.continueOnError = true;
  options.unlinkat = fileOps::calls().unlinkat;
  options.afterItem = [items = size_t{0}]() mutable {
    if (++items % 64 == 0) fw::Thread::YieldToNext();
  };
  return options;
}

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

// Removes the folder at the real path `path` when it is still the folder of identity
// `identity` (holding the mark with `token`, when one is given), opened and removed by
// descriptor. True when nothing of it is left that the record must keep naming.
bool removeIfSame(const QByteArray& path, const QByteArray& identity, const QByteArray& token) {
  fw::ProvedFolder folder(
      fw::MarkedFolder{path, parsedIdentity(identity), QFile::encodeName(kMarkName), token});
  if (!folder.proved()) {
    return true;  // gone, a link, or another folder: not ours to remove
  }
  return folder.remove(guiThreadRemoval()) == 0;
}

// The names the program gives its working folders: "." + the name of the package
// built, replaced or copied + "-" + what for + "-" + milliseconds + "-" + a number.
struct Named {
  QByteArray base;
  QByteArray purpose;
};
std::optional<Named> workingName(const QByteArray& name) {
  // Compiled where it is used: the removal of leftovers runs on a thread of its own.
  const QRegularExpression pattern(
      QStringLiteral("^\\.(.+)-(export|old|import|convert)-[0-9]{1,20}-[0-9]{1,9}$"));
  const QRegularExpressionMatch m = pattern.match(QFile::decodeName(name));
  if (!m.hasMatch()) return std::nullopt;
  return Named{QFile::encodeName(m.captured(1)), m.captured(2).toLatin1()};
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

// Whether the folder open as `folder` holds a playlist package below it (a library, or a
// folder above one): the program builds none inside a working folder. Walked by
// descriptor, no link followed; a walk stopped says yes.
bool holdsPackage(int folder, const std::atomic<bool>* stop) {
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
  if (dir == nullptr) {
    if (listed >= 0) ::close(listed);
    return false;
  }
  std::vector<QByteArray> folders;
  size_t read = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++read % 1024 == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
      ::closedir(dir);
      return true;
    }
    const QByteArray name(entry->d_name);
    if (name == "." || name == "..") continue;
    if (entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN) folders.push_back(name);
  }
  ::closedir(dir);
  for (const QByteArray& name : folders) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return true;
    const fileOps::Descriptor sub(fw::openChildFolder(folder, name.constData()));
    if (sub.get() < 0) continue;
    struct stat info {};
    if (name.toLower().endsWith(".cvpp") &&
        ::fstatat(sub.get(), "index.xml", &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return true;
    }
    if (holdsPackage(sub.get(), stop)) return true;
  }
  return false;
}

// What became of one folder the record names, at the start.
struct Settled {
  enum class Kind {
    Removing,   // proved, its removal begins (reported before the rest)
    Removed,    // gone, all of it
    PutBack,    // a package moved aside, put back in its place
    LeftAlone,  // not proved the program's: left as it is, forgotten
    NotThere,   // nothing at its path: forgotten
    Failed,     // proved, not all of it removed: named for the next start
    Stopped,    // proved, its removal stopped by the program's end: named for a later start
  };
  Kind kind = Kind::NotThere;
  QByteArray path;
  QString why;       // LeftAlone: why
  QByteArray place;  // PutBack: where
};

// Settles the folder the record names as `e`: removes it when it is proved a working
// folder the program made as noted (see the header), puts back a package moved aside
// whose place stayed empty, and leaves anything else. Any thread: it touches nothing of
// the program's state; `report` takes each outcome (Removing first, for a removal).
void settle(const Entry& e, const QStringList& kept, const std::atomic<bool>* stop,
            const std::function<void(Settled)>& report) {
  const auto leftAlone = [&](const char* why) {
    report(Settled{Settled::Kind::LeftAlone, e.path, QString::fromLatin1(why), {}});
  };
  const qsizetype slash = e.path.lastIndexOf('/');
  const QByteArray parent = e.path.left(std::max<qsizetype>(slash, 1));
  const std::optional<Named> named = workingName(e.path.mid(slash + 1));
  const QByteArray markName = QFile::encodeName(kMarkName);
  fw::ProvedFolder folder(fw::MarkedFolder{e.path, parsedIdentity(e.identity), markName, e.token});
  if (folder.outcome() == fw::ProvedFolder::Outcome::Gone) {
    // Put in place under its package's name, the kill came before its mark went.
    if (named && named->purpose != "old" && !e.token.isEmpty()) {
      const QByteArray place = parent + (parent.endsWith('/') ? "" : "/") + named->base;
      fw::ProvedFolder placed(
          fw::MarkedFolder{place, parsedIdentity(e.identity), markName, e.token});
      if (placed.proved()) placed.dropMark(e.token);
    }
    report(Settled{Settled::Kind::NotThere, e.path, {}, {}});
    return;
  }
  const QString path = QFile::decodeName(e.path);
  if (e.token.isEmpty()) return leftAlone("named without a token (an older record)");
  if (e.identity.isEmpty()) return leftAlone("never recorded as made");
  if (QDir::cleanPath(path) != path) return leftAlone("no plain path");
  if (!named) return leftAlone("no working folder's name");
  for (const QString& k : kept) {
    if (k == path || k.startsWith(path + QLatin1Char('/')))
      return leftAlone("the data folder, the home folder, a library or above one");
  }
  switch (folder.outcome()) {
    case fw::ProvedFolder::Outcome::LinkOnPath:
      return leftAlone("a link or no folder on its path");
    case fw::ProvedFolder::Outcome::NotTheFolder:
      return leftAlone("another folder than the one made");
    case fw::ProvedFolder::Outcome::NoMark:
      return leftAlone("without the mark it was made with");
    default:
      break;
  }
  if (holdsPackage(folder.folder(), stop)) {
    if (stop != nullptr && stop->load()) {
      report(Settled{Settled::Kind::Stopped, e.path, {}, {}});
      return;
    }
    return leftAlone("holds a playlist package");
  }
  if (named->purpose == "old") {
    // Moved aside, and its replacement never took its place: it goes back.
    if (folder.renameInPlace(named->base)) {
      folder.dropMark(e.token);
      report(Settled{Settled::Kind::PutBack,
                     e.path,
                     {},
                     parent + (parent.endsWith('/') ? "" : "/") + named->base});
      return;
    }
    if (errno != EEXIST) {
      report(Settled{Settled::Kind::Failed, e.path, {}, {}});
      return;
    }
  }
  report(Settled{Settled::Kind::Removing, e.path, {}, {}});
  fw::RemovalOptions options;
  options.continueOnError = true;
  options.stop = stop;
  const int code = folder.remove(options);
  report(Settled{code == 0                     ? Settled::Kind::Removed
                 : code == fw::kRemovalStopped ? Settled::Kind::Stopped
                                               : Settled::Kind::Failed,
                 e.path,
                 {},
                 {}});
}

// The folders of runs before that the record still names, read and the record compacted
// to them before this run makes any; settled later.
std::vector<Entry> gTaken;

// Applies an outcome on the GUI thread: logged, and the record told. True for a folder
// removed.
bool apply(const Settled& s) {
  switch (s.kind) {
    case Settled::Kind::Removing:
      log(QStringLiteral("Removing a working folder left behind: "), s.path);
      return false;
    case Settled::Kind::Removed:
      log(QStringLiteral("Removed a working folder left behind: "), s.path);
      noteForgotten(s.path);
      return true;
    case Settled::Kind::PutBack:
      log(QStringLiteral("Put back a package left moved aside: "), s.place);
      noteForgotten(s.path);
      return false;
    case Settled::Kind::LeftAlone:
      log(QStringLiteral("Left alone a folder the working folder record names (") + s.why +
              QStringLiteral("): "),
          s.path);
      noteForgotten(s.path);
      return false;
    case Settled::Kind::NotThere:
      noteForgotten(s.path);
      return false;
    case Settled::Kind::Failed:
      // What could not be removed is tried again at the next start.
      log(QStringLiteral("Working folder left behind not removed whole, for the next start: "),
          s.path);
      return false;
    case Settled::Kind::Stopped:
      log(QStringLiteral("Removal of a working folder left behind stopped, for a later start: "),
          s.path);
      return false;
  }
  return false;
}

// The removal of the leftovers on a thread of its own; its outcomes wait here for the
// GUI thread, which looks for them on a timer.
struct Removal {
  std::vector<Entry> entries;
  QStringList kept;
  std::atomic<bool> stop{false};
  std::atomic<bool> finished{false};
  std::mutex lock;
  std::vector<Settled> outcomes;  // under lock
  std::thread thread;
  fw::Timer poll;
};
std::unique_ptr<Removal> gRemoval;

// Applies what the thread has reported so far; once it has ended, ends the removal.
void drainRemoval() {
  if (!gRemoval) return;
  const bool finished = gRemoval->finished.load();
  std::vector<Settled> outcomes;
  {
    const std::lock_guard<std::mutex> guard(gRemoval->lock);
    outcomes.swap(gRemoval->outcomes);
  }
  for (const Settled& s : outcomes) apply(s);
  if (!finished) return;
  if (gRemoval->thread.joinable()) gRemoval->thread.join();
  gRemoval->poll.setRunMode(fw::Timer::RunModes::Off);
  gRemoval.reset();
  dropRecordWhenDone();
}

}  // namespace

QString recordPath() { return general::appDataFolder().Child(kFileName).NativePath(); }

WorkingFolder::WorkingFolder(const fw::FolderItem& folder)
    : mFolder(folder), mReal(realPathOf(folder)), mToken(newToken()) {
  // Noted, and on the disk, before anything is made: a record that cannot be written is
  // logged, and the work goes on without it.
  noteOpened(mReal, mToken);
  mOpen = true;
  ++gOpen;
}

WorkingFolder::~WorkingFolder() { remove(); }

bool WorkingFolder::make() {
  // Made here, or not at all: a folder someone else made at this path is not taken.
  if (::mkdir(mReal.constData(), 0777) != 0) return false;
  made();
  return true;
}

void WorkingFolder::made() {
  mIdentity = identityOf(mReal);
  // The folder at the path the caller uses is the one at the real path recorded (no link
  // swapped in above it since the path was resolved), or it is none of ours.
  struct stat given {};
  if (::stat(native(mFolder).constData(), &given) != 0 ||
      parsedIdentity(mIdentity) != fw::FolderIdentity{given.st_dev, given.st_ino}) {
    mIdentity.clear();
  }
  if (!mOpen || mIdentity.isEmpty()) return;
  // The mark first: a folder whose identity is on record always holds it.
  if (writeMark(mReal, mToken)) {
    mMarked = true;
    noteIdentity(mReal, mIdentity);
  } else {
    log(QStringLiteral("Working folder not marked: "), mReal);
  }
}

void WorkingFolder::remove() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  // Never made here: what stands at the path is not ours.
  if (mIdentity.isEmpty() || removeIfSame(mReal, mIdentity, mMarked ? mToken : QByteArray())) {
    noteForgotten(mReal);
  } else {
    log(QStringLiteral("Working folder not removed whole: "), mReal);
  }
  dropRecordWhenDone();
}

void WorkingFolder::placed(const fw::FolderItem& at) {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  noteForgotten(mReal);
  dropMark(native(at), mToken);
  dropRecordWhenDone();
}

Aside::Aside(const fw::FolderItem& current, const fw::FolderItem& aside)
    : mCurrent(current), mAside(aside), mReal(realPathOf(aside)) {
  const QByteArray path = native(mCurrent);
  const QByteArray identity = identityOf(path);
  if (identity.isEmpty()) return;  // a link (or nothing): goes as it is
  mIdentity = identity;
  mToken = newToken();
  noteOpened(mReal, mToken);
  mOpen = true;
  ++gOpen;
  if (writeMark(path, mToken)) {
    noteIdentity(mReal, mIdentity);
  } else {
    log(QStringLiteral("Package to be moved aside not marked: "), path);
  }
}

Aside::~Aside() { keep(); }

bool Aside::remove() {
  if (!mOpen) {
    // No folder itself (a link goes as a link): nothing that takes long to remove.
    return general::DeleteEntireFolder(mAside, true) == 0;
  }
  mOpen = false;
  --gOpen;
  const bool gone = removeIfSame(mReal, mIdentity, QByteArray());
  if (gone) {
    noteForgotten(mReal);
  } else {
    log(QStringLiteral("Working folder not removed whole: "), mReal);
  }
  dropRecordWhenDone();
  struct stat info {};
  return ::lstat(mReal.constData(), &info) != 0;
}

void Aside::keep() {
  if (!mOpen) return;
  mOpen = false;
  --gOpen;
  noteForgotten(mReal);
  for (const fw::FolderItem& at : {mCurrent, mAside}) {
    if (identityOf(native(at)) == mIdentity) dropMark(native(at), mToken);
  }
  dropRecordWhenDone();
}

void takeLeftOver() {
  gTaken.clear();
  const std::vector<Entry> entries = readRecord();
  QByteArray compact;
  for (const Entry& e : entries) {
    if (!e.open) continue;
    gTaken.push_back(e);
    compact += "+ " + encoded(e.path) + (e.token.isEmpty() ? "" : " " + e.token) + '\n';
    if (!e.identity.isEmpty()) compact += "= " + encoded(e.path) + ' ' + e.identity + '\n';
  }
  if (gTaken.empty()) {
    ::unlink(QFile::encodeName(recordPath()).constData());
  } else if (compact.size() < QFileInfo(recordPath()).size()) {
    // Only the folders still named: what each start settles does not pile up.
    modReusableMethods::bytesToFile(fw::FolderItem(recordPath()), compact);
  }
}

void startRemovingLeftOver() {
  if (gTaken.empty() || gRemoval) return;
  auto removal = std::make_unique<Removal>();
  removal->entries = std::move(gTaken);
  gTaken.clear();
  removal->kept = keptFolders();
  Removal* r = removal.get();
  try {
    r->thread = std::thread([r] {
      const auto report = [r](Settled s) {
        const std::lock_guard<std::mutex> guard(r->lock);
        r->outcomes.push_back(std::move(s));
      };
      for (const Entry& e : r->entries) {
        if (r->stop.load()) {
          report(Settled{Settled::Kind::Stopped, e.path, {}, {}});
          continue;
        }
        settle(e, r->kept, &r->stop, report);
      }
      r->finished.store(true);
    });
  } catch (const std::system_error&) {
    modReusableMethods::debug(QStringLiteral("Working folders left behind kept for a later start"));
    return;
  }
  r->poll.Action = [] { drainRemoval(); };
  r->poll.setPeriod(50);
  r->poll.setRunMode(fw::Timer::RunModes::Multiple);
  gRemoval = std::move(removal);
}

bool removingLeftOver() { return gRemoval != nullptr; }

void stopRemovingLeftOver() {
  if (!gRemoval) return;
  gRemoval->stop.store(true);
  if (gRemoval->thread.joinable()) gRemoval->thread.join();
  gRemoval->finished.store(true);
  drainRemoval();
}

int removeLeftOver() {
  stopRemovingLeftOver();
  takeLeftOver();
  const std::vector<Entry> entries = std::move(gTaken);
  gTaken.clear();
  const QStringList kept = keptFolders();
  int removed = 0;
  for (const Entry& e : entries) {
    settle(e, kept, nullptr, [&removed](const Settled& s) {
      if (apply(s)) ++removed;
    });
  }
  dropRecordWhenDone();
  return removed;
}

}  // namespace workingFolders
