#include "app/modReusableMethodsFiles.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "app/dataFolders.h"
#include "app/fileNames.h"
#include "app/fileOps.h"
#include "app/modReusableMethods.h"
#include "platform/framework/FileReplaceException.h"
#include "platform/framework/FolderRemoval.h"
#include "platform/framework/IOException.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/Random.h"
#include "platform/framework/TextInputStream.h"

namespace modReusableMethods {

namespace {

fw::IOException ioError(int err) {
  return fw::IOException(QString::fromLocal8Bit(std::strerror(err)),
                         fw::FolderItem::CodeOfErrno(err));
}

// The temporary files of the safe write: ".cantavo-" + up to 12 digits +
// ".tmp", hidden, beside the target.
const QString kTempPrefix = QStringLiteral(".cantavo-");
const QString kTempSuffix = QStringLiteral(".tmp");

bool isOurTemporaryName(const QString& name) {
  const qsizetype digits = name.size() - kTempPrefix.size() - kTempSuffix.size();
  if (digits < 1 || digits > 12 || !name.startsWith(kTempPrefix) || !name.endsWith(kTempSuffix)) {
    return false;
  }
  for (qsizetype i = kTempPrefix.size(); i < kTempPrefix.size() + digits; ++i) {
    if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9')) return false;
  }
  return true;
}

// The open descriptor of a temporary file being written. While it is open the
// file is locked (flock), which tells every other write that it is in use; a
// file of our naming that nobody holds locked was left by a crash.
class HeldFile {
 public:
  HeldFile() = default;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() { release(); }
  void hold(int fd) {
    release();
    mFd = fd;
  }
  void release() {
    if (mFd >= 0) {
      ::close(mFd);
      mFd = -1;
    }
  }

 private:
  int mFd = -1;
};

}  // namespace

void removeStaleTemporaries(const fw::FolderItem& folder) {
  const QDir dir(folder.NativePath());
  // Listed without a name filter: a wildcard is a regular expression to Qt, compiled
  // on every save.
  const QStringList names =
      dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
  for (const QString& name : names) {
    if (!isOurTemporaryName(name)) {
      continue;
    }
    const QByteArray path = QFile::encodeName(dir.filePath(name));
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
      continue;
    }
    struct stat held {};
    struct stat named {};
    // Unlinked while the lock is held: a writer that locks after us sees a
    // file with no name left and takes another one.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
        held.st_nlink > 0 && ::lstat(path.constData(), &named) == 0 &&
        named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
      if (::unlink(path.constData()) == 0) {
        debug(QStringLiteral("Removed stale temp file: ") + dir.filePath(name));
      }
    }
    ::close(fd);
  }
}

namespace {

// Writes what `produce` hands its sink into a new file beside the target (same folder,
// so the final rename never crosses a filesystem) and makes it durable. The file stays
// open and locked in `held` until the caller has put it in place. On any failure the
// partial file is removed and IOException raised; *attempted names the file that was
// being written, for the caller's log. What `produce` itself raises (not its sink) also
// removes the file, sets *producerFailed and reaches the caller as it was raised.
fw::FolderItem writeSibling(const fw::FolderItem& target, const Producer& produce,
                            fw::FolderItem* attempted, HeldFile& held, bool* producerFailed,
                            const Flush& flush) {
  const fw::FolderItem folder = target.Parent();
  struct stat old {};
  const QByteArray targetPath = QFile::encodeName(target.NativePath());
  const bool keepMode = ::stat(targetPath.constData(), &old) == 0 && S_ISREG(old.st_mode);
  fw::Random random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fw::FolderItem tmp = folder.Child(
        kTempPrefix + QString::number(random.InRange(0, 999999999999LL)) + kTempSuffix);
    *attempted = tmp;
    const QByteArray path = QFile::encodeName(tmp.NativePath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) {
        continue;
      }
      throw ioError(errno);
    }
    held.hold(fd);
    // A filesystem without locks leaves the file unlocked; no clean-up can
    // lock it there either, so it is never taken for a stale one.
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    struct stat st {};
    if (locked == 0 && ::fstat(fd, &st) == 0 && st.st_nlink == 0) {
      held.release();  // a clean-up took it for stale between open and lock
      continue;
    }
    int err = 0;
    const ByteSink sink = [&](const char* data, qint64 size) {
      if (err == 0) err = fileOps::writeAll(fd, data, size);
      if (err != 0) {
        throw ioError(err);
      }
    };
    try {
      produce(sink);
    } catch (...) {
      ::unlink(path.constData());
      held.release();
      *producerFailed = err == 0;
      throw;
    }
    if (err == 0 && keepMode && ::fchmod(fd, old.st_mode & 07777) != 0) {
      err = errno;
    }
    // Flushed before it is renamed into place: else a power loss after the rename can
    // leave the target's name on an empty file. A caller's `flush` decides where that
    // (for a large file, long) flush runs.
    if (err == 0) {
      int synced = 0;
      const auto work = [fd, &synced] { synced = fileOps::syncFile(fd); };
      if (!flush) {
        work();
        err = synced;
      } else {
        err = flush(work) ? synced : ECANCELED;
      }
    }
    if (err != 0) {
      ::unlink(path.constData());
      held.release();
      throw ioError(err);
    }
    return tmp;
  }
  throw ioError(EEXIST);
}

// A replaced file's blocks are freed once the last of its names and descriptors has gone,
// and for a large file that takes the file system a while (tens of milliseconds for a
// playlist of 200,000 tracks, longer on a busy disk). Held from before the rename, the
// old file is let go by a thread of its own, so the caller does not wait for it.
class ReplacedFile {
 public:
  explicit ReplacedFile(const fw::FolderItem& target) {
    // Below this size the file goes quickly enough where it is replaced.
    constexpr off_t kLarge = off_t{1} << 20;
    mFd = ::open(QFile::encodeName(target.NativePath()).constData(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (mFd >= 0 && (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kLarge)) {
      ::close(mFd);
      mFd = -1;
    }
  }
  ~ReplacedFile() {
    if (mFd >= 0) ::close(mFd);
  }
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;
  // The file has been replaced: its last descriptor closes elsewhere.
  void letGoAside() {
    if (mFd < 0) return;
    try {
      std::thread([fd = mFd] { ::close(fd); }).detach();
      mFd = -1;
    } catch (const std::system_error&) {
      // No thread to be had: the destructor closes it here.
    }
  }

 private:
  int mFd = -1;
};

void removeLeftover(const fw::FolderItem& tmp) {
  fw::FolderItem leftover = tmp;
  if (!leftover.IsValid() || !leftover.Exists()) {
    return;
  }
  if (!leftover.Delete()) {
    debug(QStringLiteral("Error deleting temp file: ") + leftover.NativePath());
    debug(QStringLiteral("Error: ") + QString::number(leftover.LastErrorCode()));
  }
}

int lastErrorOf(const fw::FolderItem& item) {
  struct stat st {};
  return ::stat(QFile::encodeName(item.NativePath()).constData(), &st) == 0
             ? 0
             : fw::FolderItem::CodeOfErrno(errno);
}

}  // namespace

void SimpleSwap(fw::FolderItem& newFile, const fw::FolderItem& target) {
  debug(QStringLiteral("Performing a simple file swap"));
  // rename(2) within one folder replaces the target atomically: there is no
  // moment at which the old content is gone and the new one not yet in place.
  if (fileOps::calls().rename(QFile::encodeName(newFile.NativePath()).constData(),
                              QFile::encodeName(target.NativePath()).constData()) != 0) {
    throw fw::FileReplaceException(QStringLiteral("Destination file error"),
                                   fw::FolderItem::CodeOfErrno(errno));
  }
  newFile = target;
}

bool stringToFile(const fw::FolderItem& target, const QString& text) {
  if (target.IsNull()) {
    throw fw::NilObjectException();
  }
  return bytesToFile(target, text.toUtf8());
}

bool bytesToFile(const fw::FolderItem& target, const QByteArray& bytes) {
  return streamToFile(target,
                      [&bytes](const ByteSink& sink) { sink(bytes.constData(), bytes.size()); });
}

bool streamToFile(const fw::FolderItem& target, const Producer& produce, const Flush& flush) {
  if (target.IsNull()) {
    throw fw::NilObjectException();
  }
  debug(QStringLiteral("Writing: ") + target.NativePath());
  const bool replacing = target.Exists();
  fw::FolderItem tmp;
  HeldFile held;
  bool producerFailed = false;
  removeStaleTemporaries(target.Parent());

  if (!replacing) {
    debug(QStringLiteral("Writing file for first time"));
    try {
      fw::FolderItem written = writeSibling(target, produce, &tmp, held, &producerFailed, flush);
      SimpleSwap(written, target);
      // Mac type and creator codes have no equivalent here.
      debug(QStringLiteral("First time write successful"));
      return true;
    } catch (const fw::RuntimeException& e) {
      removeLeftover(tmp);
      if (producerFailed) {
        throw;
      }
      debug(QStringLiteral("Failed to write file: ") + target.NativePath());
      const QString kind = dynamic_cast<const fw::IOException*>(&e)
                               ? QStringLiteral("IOError: ")
                               : QStringLiteral("Unknown error: ");
      debug(kind + QString::number(e.ErrorNumber()) + QLatin1Char(' ') + e.Message() +
            QLatin1Char(' ') + QString::number(lastErrorOf(target)));
      return false;
    }
  }

  fw::FolderItem written;
  try {
    written = writeSibling(target, produce, &tmp, held, &producerFailed, flush);
  } catch (const fw::RuntimeException& e) {
    if (producerFailed) {
      throw;
    }
    debug(QStringLiteral("Failed to write temp file: ") + tmp.NativePath());
    debug(QStringLiteral("Error: ") + QString::number(e.ErrorNumber()) + QLatin1Char(' ') +
          e.Message() + QLatin1Char(' ') + QString::number(lastErrorOf(tmp)));
    return false;
  }
  try {
    ReplacedFile old(target);
    SimpleSwap(written, target);
    old.letGoAside();
  } catch (const fw::RuntimeException& e) {
    debug(QStringLiteral("Error replacing: ") + target.NativePath() + QLatin1Char(' ') +
          QString::number(lastErrorOf(target)));
    debug(QStringLiteral("Temp file: ") + written.NativePath() + QLatin1Char(' ') +
          QString::number(e.ErrorNumber()));
    removeLeftover(written);
    return false;
  }
  debug(QStringLiteral("Write successful using Simple swap"));
  return true;
}

QString fileToString(const fw::FolderItem& file) {
  if (!file.IsValid() || !file.Exists() || file.IsFolder()) {
    return {};
  }
  try {
    fw::TextInputStream in = fw::TextInputStream::Open(file);
    QString text = in.ReadAll();
    in.Close();
    return text;
  } catch (...) {
    return {};
  }
}

fw::FolderItem GetTempFile() {
  fw::Random random;
  general::checkCreateFolders();
  const qint64 n = random.InRange(0, 99999999999LL);
  return general::tempFolder().Child(tempFileName(n));
}

fw::FolderItem getUniqueFile(const fw::FolderItem& folder, const QString& extension) {
  fw::Random random;
  const QDate today = QDate::currentDate();
  for (;;) {
    const fw::FolderItem item =
        folder.Child(uniqueFileName(today, random.InRange(0, 9999999), extension));
    if (!item.Exists()) {
      return item;
    }
  }
}

bool removeTree(const fw::FolderItem& item, int* errorCode) {
  const int code = general::DeleteEntireFolder(item, false);
  if (code != 0 && errorCode != nullptr) {
    *errorCode = code;
  }
  return code == 0;
}

bool cleanTemp() {
  debug(QStringLiteral("Cleaning temp folder"));
  fw::FolderItem data = general::appDataFolder();
  if (!data.Exists()) {
    data.CreateAsFolder();
  }
  fw::FolderItem temp = general::tempFolder();
  // A link in the temporary folder's place is removed as a link: what it
  // points to is none of ours.
  if (QFileInfo(temp.NativePath()).isSymLink()) {
    temp.Delete();
  }
  if (!temp.Exists()) {
    temp.CreateAsFolder();
  }
  // Temp is opened once from the data folder, no link followed, and emptied through
  // that descriptor: a link swapped in for it meanwhile leads nowhere.
  const fileOps::Descriptor dataFd(
      ::open(QFile::encodeName(data.NativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const fileOps::Descriptor tempFd(dataFd.get() < 0 ? -1
                                                    : fw::openChildFolder(dataFd.get(), "Temp"));
  if (tempFd.get() < 0) {
    debug(QStringLiteral("Couldn't clean all temp files, I'll try again on next launch"));
    return false;
  }
  bool failed = false;
  const QStringList names =
      QDir(temp.NativePath())
          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  fw::RemovalOptions options;
  options.unlinkat = fileOps::calls().unlinkat;
  for (const QString& name : names) {
    const int code = fw::removeEntry(tempFd.get(), QFile::encodeName(name).constData(), options);
    if (code != 0) {
      debug(QStringLiteral("Error deleting temp file: ") + temp.NativePath() + QLatin1Char('/') +
            name);
      debug(QStringLiteral("Error: ") + QString::number(code));
      failed = true;
    }
  }
  if (failed) {
    debug(QStringLiteral("Couldn't clean all temp files, I'll try again on next launch"));
  }
  return !failed;
}

QString getMD5FileHash(const fw::FolderItem& file, const std::atomic<bool>* stop) {
  if (!file.IsValid() || !file.Exists() || file.IsFolder()) {
    return {};
  }
  QFile f(file.NativePath());
  // Read straight into a buffer of our own in large pieces: a hash fed from the device reads
  // through the file's buffer a kilobyte at a time, about a millisecond more for a track.
  if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return {};
  }
  QCryptographicHash hash(QCryptographicHash::Md5);
  constexpr qint64 kPiece = 64 * 1024;
  const std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    if (stop != nullptr && stop->load(std::memory_order_acquire)) {
      return {};
    }
    const qint64 got = f.read(piece.get(), kPiece);
    if (got < 0 || f.error() != QFileDevice::NoError) {
      throw fw::IOException(f.errorString(), fw::FolderItem::AccessDenied);
    }
    if (got == 0) {
      break;
    }
    hash.addData(QByteArrayView(piece.get(), got));
  }
  return ConvertToHex(hash.result());
}

QString loadFromIniDefault(const fw::FolderItem& file, const QString& key,
                           const QString& defaultValue) {
  return loadFromIniDefaults(file, {{key, defaultValue}}).front();
}

QStringList loadFromIniDefaults(const fw::FolderItem& file,
                                const QList<std::pair<QString, QString>>& keys) {
  QStringList results(keys.size());
  const auto takeDefaults = [&](const char* head, const char* tail, bool onlyEmpty) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
      if (onlyEmpty && !results[i].isEmpty()) {
        continue;
      }
      debug(QLatin1String(head) + keys[i].first + QLatin1String(tail) + keys[i].second +
            QLatin1Char('\''));
      results[i] = keys[i].second;
    }
  };
  const char* notFound = "' not found - returning default: '";
  if (!file.IsValid() || !file.Exists()) {
    takeDefaults("Preference '", notFound, false);
    return results;
  }

  // Key line "[key]" in lower case -> the keys asked under it.
  QHash<QString, QList<qsizetype>> wanted;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    wanted[QLatin1Char('[') + keys[i].first.toLower() + QLatin1Char(']')].append(i);
  }
  try {
    fw::TextInputStream in = fw::TextInputStream::Open(file);
    // The keys whose key line was the line before: the next line is their
    // value, and for them it is no key line (as when each key reads the file
    // on its own). For every other key it still may be one.
    QList<qsizetype> pending;
    while (!in.EndOfFile()) {
      const QString line = in.ReadLine();
      QList<qsizetype> valueFor;
      valueFor.swap(pending);
      for (const qsizetype i : valueFor) {
        results[i] = line;
      }
      // Lower-casing leaves the brackets alone: only such lines can match.
      if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']'))) {
        continue;
      }
      const auto it = wanted.constFind(line.toLower());
      if (it == wanted.constEnd()) {
        continue;
      }
      for (const qsizetype i : *it) {
        if (!valueFor.contains(i)) {
          pending.append(i);
        }
      }
    }
    // A key line at the very end has no value line.
    for (const qsizetype i : pending) {
      results[i].clear();
    }
    in.Close();
  } catch (...) {
    takeDefaults("Error reading preference '", "' - returning default: '", false);
    return results;
  }
  takeDefaults("Preference '", notFound, true);
  return results;
}

}  // namespace modReusableMethods
