#include "library/importJournal.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/fileOps.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "app/trackEntry.h"
#include "library/playlistKeys.h"
#include "library/trackStore.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"

namespace importJournal {

namespace {

// The most of a journal that is read: some million names.
constexpr qint64 kLongest = qint64{1} << 26;

QString journalPath(const fw::FolderItem& package) {
  return package.NativePath() + QLatin1Char('/') + kFileName;
}

// The journal's text, when it is a regular file of its own (no link).
bool readJournal(const QString& path, QByteArray* text) {
  const QByteArray native = QFile::encodeName(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  QFile file;
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    *text = file.read(kLongest);
  } else {
    ::close(fd);
  }
  return true;
}

// The names of `lines` that a journal proves: all plain names under the
// package's own stamp, else only the import's copy names.
QStringList provenNames(const QList<QByteArray>& lines, const QByteArray& stamp) {
  const bool stamped = !lines.isEmpty() && !stamp.isEmpty() && lines.first() == stamp;
  QStringList names;
  for (qsizetype i = stamped ? 1 : 0; i < lines.size(); ++i) {
    const QString name = QString::fromUtf8(lines[i]);
    if (playlistKeys::isPlainFileName(name) && (stamped || isCopyName(name))) {
      names << name;
    }
  }
  return names;
}

}  // namespace

bool isCopyName(const QString& name) {
  const qsizetype stop = name.indexOf(QLatin1Char('.'));
  if (stop < 15 || stop > 19 || stop + 1 >= name.size()) return false;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name[i];
    if (i < stop ? !(c >= u'0' && c <= u'9')
                 : i > stop && !(c.isLetterOrNumber() && c.unicode() < 128)) {
      return false;
    }
  }
  return true;
}

QByteArray stampOf(const fw::FolderItem& package) {
  struct stat info {};
  if (::lstat(QFile::encodeName(package.NativePath()).constData(), &info) != 0 ||
      !S_ISDIR(info.st_mode)) {
    return {};
  }
  return "#package " + QByteArray::number(static_cast<qulonglong>(info.st_dev)) + ':' +
         QByteArray::number(static_cast<qulonglong>(info.st_ino));
}

Journal::Journal(const fw::FolderItem& package)
    : mPath(journalPath(package)), mStamp(stampOf(package)) {
  if (mStamp.isEmpty()) {
    modReusableMethods::debug(QStringLiteral("Import journal not written: ") + mPath);
    return;
  }
  QByteArray text;
  const bool exists = readJournal(mPath, &text);
  struct stat info {};
  if (!exists && ::lstat(QFile::encodeName(mPath).constData(), &info) == 0) {
    // Something of the journal's name that is no file of ours: left alone.
    modReusableMethods::debug(QStringLiteral("Import journal not written: ") + mPath);
    return;
  }
  mUsable = true;
  if (!exists || text.isEmpty()) {
    return;  // made, stamped, with the first name
  }
  const QList<QByteArray> lines = text.split('\n');
  if (lines.first() == mStamp) {
    // A line a kill cut short is ended, so the next name stands on its own.
    if (!text.endsWith('\n')) append("\n", false);
    return;
  }
  // Not made here: only what it proves is kept, under this package's stamp.
  const QStringList names = provenNames(lines, mStamp);
  QByteArray again = mStamp + '\n';
  for (const QString& name : names) again += name.toUtf8() + '\n';
  mUsable = modReusableMethods::bytesToFile(fw::FolderItem(mPath), again);
}

bool Journal::append(const QByteArray& lines, bool sync) {
  if (!mUsable) return false;
  const QByteArray path = QFile::encodeName(mPath);
  QByteArray bytes = lines;
  int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0 && errno == ENOENT) {
    // A new journal: its stamp and the first names in one write.
    fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                0644);
    bytes = mStamp + '\n' + lines;
  }
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    modReusableMethods::debug(QStringLiteral("Import journal not written: ") + mPath);
    return false;
  }
  // One write: a kill leaves whole lines, or a last one cut short that names
  // no file.
  bool ok = fileOps::writeAll(fd, bytes.constData(), bytes.size()) == 0;
  if (ok && sync) ok = fileOps::syncData(fd) == 0;
  ::close(fd);
  // A journal made now is on the disk with its name, in the package folder's entries.
  if (ok && sync && bytes.size() != lines.size()) {
    ok = fileOps::syncFolder(fileOps::folderOf(mPath)) == 0;
  }
  return ok;
}

void Journal::note(const QString& name) { append(name.toUtf8() + '\n', false); }

void Journal::note(const QStringList& names) {
  if (names.isEmpty()) return;
  QByteArray lines;
  for (const QString& name : names) lines += name.toUtf8() + '\n';
  append(lines, true);
}

void Journal::noteUnflushed(const QStringList& names) {
  if (names.isEmpty()) return;
  QByteArray lines;
  for (const QString& name : names) lines += name.toUtf8() + '\n';
  append(lines, false);
}

namespace {

// The journal's contents, then its name in the folder holding it: a journal made since
// the last flush is not on the disk until its folder is.
bool flushFile(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT;  // nothing noted
  const bool ok = fileOps::syncData(fd) == 0;
  ::close(fd);
  return ok && fileOps::syncFolder(fileOps::folderOf(path)) == 0;
}

}  // namespace

bool Journal::flushNoted() const { return mUsable && flushFile(mPath); }

void flushJournal(const fw::FolderItem& package) {
  static_cast<void>(flushFile(journalPath(package)));
}

int settle(const fw::FolderItem& package, const fw::Dictionary& dic, const QSet<QString>& keep,
           const std::function<bool()>& between,
           const std::function<bool(const std::function<void()>&)>& away,
           const std::function<QSet<QString>(const QSet<QString>& trackIds)>& written) {
  const QString path = journalPath(package);
  QByteArray text;
  if (!readJournal(path, &text)) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
      // Not ours: left alone.
      modReusableMethods::debug(QStringLiteral("Import journal is no file: kept"));
    }
    return 0;
  }
  const QByteArray stamp = stampOf(package);
  const QList<QByteArray> lines = text.split('\n');
  const bool stamped = !stamp.isEmpty() && !lines.isEmpty() && lines.first() == stamp;
  const QStringList names = provenNames(lines, stamp);

  // Of the journal's names, those a track lists: only they are kept on the way (a set of
  // every track's file would grow, and be rehashed, in one piece between two turns).
  // The tracks are walked with their file's name as the dictionary keeps it, a batch at a
  // time: no key is looked up, no entry of a field visited, and a name kept as UTF-8 text
  // is compared as those bytes, with no string made of it. (A name that holds the
  // character bad UTF-8 reads as could match bytes other than its own: then every name is
  // read as text.)
  const QSet<QString> named(names.cbegin(), names.cend());
  QSet<QByteArray> namedBytes;
  bool asBytes = true;
  for (const QString& name : named) {
    namedBytes.insert(name.toUtf8());
    asBytes = asBytes && !name.contains(QChar::ReplacementCharacter);
  }
  QSet<QString> listed;
  // With `written`, the tracks that name a journal's name, by name: sorted into those the
  // document lists and not once dic is read.
  QHash<QString, QStringList> namedBy;
  const auto found = [&](const QString& name, QStringView trackId) {
    if (!written) {
      listed.insert(name);
    } else {
      namedBy[name] << trackId.toString();
    }
  };
  static const QString kPath = trackFields::keySuffix(trackFields::Field::path);
  const QStringView pathField[1] = {kPath};
  trackStore::KeyWalk walk(dic, pathField, 1, nullptr, 0);
  constexpr int kBatch = 64;
  constexpr int kBetween = 128;  // tracks, some 3,700 entries
  trackStore::KeyWithoutFullStop keys[kBatch];
  trackStore::Stored files[kBatch];
  // Every name found (with `written`, a name that tracks with and without a row name may
  // stay journaled: the next save settles it).
  const auto open = [&] { return (written ? namedBy.size() : listed.size()) < named.size(); };
  for (int walked = 0; open();) {
    if (between && walked > 0 && !between()) {
      return 0;
    }
    int n = 0;
    for (int more = kBetween; more > 0 && open(); more -= n) {
      n = walk.next(keys, std::min(kBatch, more), files, nullptr);
      if (n == 0) {
        break;
      }
      walked += n;
      for (int k = 0; k < n; ++k) {
        if (!general::isTrackKeyWithoutFullStop(keys[k].key)) {
          continue;
        }
        // An absent field reads as an empty name, as a text kept empty does.
        const trackStore::Stored& file = files[k];
        if (asBytes && file.value == nullptr) {
          const QByteArray bytes = QByteArray::fromRawData(file.text.data(), file.text.size());
          if (namedBytes.contains(bytes)) {
            found(QString::fromUtf8(file.text), keys[k].key);
          }
          continue;
        }
        const QString name = file.toString();
        if (named.contains(name)) found(name, keys[k].key);
      }
    }
    if (n == 0) {
      break;
    }
  }
  // Names only tracks the document does not list name (added while it was written): still
  // to be saved, they stay in the journal and in Media.
  QSet<QString> unwritten;
  if (written) {
    QSet<QString> ids;
    for (auto it = namedBy.cbegin(); it != namedBy.cend(); ++it) {
      for (const QString& id : it.value()) ids.insert(id);
    }
    const QSet<QString> listedIds = written(ids);
    for (auto it = namedBy.cbegin(); it != namedBy.cend(); ++it) {
      bool any = false;
      for (const QString& id : it.value()) any = any || listedIds.contains(id);
      (any ? listed : unwritten).insert(it.key());
    }
  }
  // Files are looked for in the package's own Media folder only: a Media that
  // is a link (or no folder) leads out of the package, and nothing is removed
  // through it. Each name is looked at and removed inside the folder so
  // opened. A regular file goes; a link goes itself (never what it names) only
  // when the journal is this package's own, which proves that a track of it
  // named the link.
  // A folder opened here is closed also when a save in turns is stopped during a wait.
  struct Opened {
    int fd;
    ~Opened() {
      if (fd >= 0) ::close(fd);
    }
  };
  Opened packageFolder{::open(QFile::encodeName(package.NativePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  const int packageFd = packageFolder.fd;
  // The document was renamed into this folder by the save: that rename is on
  // the disk before any file it no longer lists goes (or the journal that
  // names them), so that a power loss can never bring back the old document
  // without its files. A file system that flushes no folders (EINVAL) has
  // nothing to wait for; one that fails to is left as it is until next time.
  int flushed = 0;
  const auto flushPackage = [&] { flushed = packageFd < 0 ? 0 : fileOps::syncFolder(packageFd); };
  if (away && !away(flushPackage)) {
    return 0;  // the playlist changed while the disk was waited for
  }
  if (!away) flushPackage();
  if (flushed != 0 && flushed != EINVAL && flushed != ENOSYS) {
    modReusableMethods::debug(QStringLiteral("The package folder could not be flushed: ") +
                              package.NativePath());
    return 0;
  }
  const Opened media{packageFd < 0 ? -1
                                   : ::openat(packageFd, "Media",
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  const int mediaFd = media.fd;
  int removed = 0;
  QStringList kept;
  QSet<QString> seen;
  for (const QString& name : names) {
    if (listed.contains(name) || seen.contains(name)) continue;
    seen.insert(name);
    if (keep.contains(name) || unwritten.contains(name)) {
      kept << name;
      continue;
    }
    if (mediaFd < 0) continue;
    const QByteArray file = QFile::encodeName(name);
    struct stat c {};
    if (::fstatat(mediaFd, file.constData(), &c, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(c.st_mode) || (stamped && S_ISLNK(c.st_mode))) &&
        fileOps::calls().unlinkat(mediaFd, file.constData(), 0) == 0) {
      modReusableMethods::debug(QStringLiteral("Removed a file no track lists: ") + name);
      ++removed;
    }
  }
  // The removals are on the disk before the journal that names them goes. A change of the
  // playlist during that wait (a paste's or an import's copies noted in the journal since it
  // was read) leaves the journal as it is: the names of files removed now are passed over
  // at the next settle, which finds them gone.
  if (mediaFd >= 0 && removed > 0) {
    const auto flushMedia = [mediaFd] { fileOps::syncFolder(mediaFd); };
    if (away) {
      if (!away(flushMedia)) return removed;
    } else {
      flushMedia();
    }
  }
  if (kept.isEmpty() || stamp.isEmpty()) {
    ::unlink(QFile::encodeName(path).constData());
  } else {
    QByteArray again = stamp + '\n';
    for (const QString& name : kept) again += name.toUtf8() + '\n';
    modReusableMethods::bytesToFile(fw::FolderItem(path), again);
  }
  return removed;
}

int recover(const fw::FolderItem& package, const fw::Dictionary& dic) {
  return settle(package, dic, {});
}

}  // namespace importJournal
