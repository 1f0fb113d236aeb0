#include "library/importJournal.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/modReusableMethods.h"
#include "app/trackEntry.h"
#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"

namespace importJournal {

namespace {

QString journalPath(const fw::FolderItem& package) {
  return package.NativePath() + QLatin1Char('/') + kFileName;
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

Journal::Journal(const fw::FolderItem& package) : mPath(journalPath(package)) {
  mFd = ::open(QFile::encodeName(mPath).constData(),
               O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (mFd < 0) {
    modReusableMethods::debug(QStringLiteral("Import journal not written: ") + mPath);
  }
}

Journal::~Journal() {
  if (mFd >= 0) ::close(mFd);
}

void Journal::note(const QString& copyName) {
  if (mFd < 0) return;
  const QByteArray line = copyName.toUtf8() + '\n';
  // One write per line: a kill leaves whole lines, or a last one cut short
  // that names no copy.
  ssize_t done = 0;
  while (done < line.size()) {
    const ssize_t n =
        ::write(mFd, line.constData() + done, static_cast<size_t>(line.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += n;
  }
}

void Journal::finish() {
  if (mFd >= 0) {
    ::close(mFd);
    mFd = -1;
  }
  ::unlink(QFile::encodeName(mPath).constData());
}

int recover(const fw::FolderItem& package, const fw::Dictionary& dic) {
  const QByteArray path = QFile::encodeName(journalPath(package));
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0) return 0;
  if (!S_ISREG(info.st_mode)) {
    // Not ours: left alone.
    modReusableMethods::debug(QStringLiteral("Import journal is no file: kept"));
    return 0;
  }
  QFile file(QFile::decodeName(path));
  QByteArray text;
  if (file.open(QIODevice::ReadOnly)) text = file.read(1 << 24);
  file.close();

  QSet<QString> listed;
  for (int i = 0, n = dic.Count(); i < n; ++i) {
    const QStringView key = dic.keyView(i);
    if (!general::isTrackKey(key)) continue;
    listed.insert(TrackEntry(dic, key.toString()).text(trackFields::Field::path));
  }
  // The copies are looked for in the package's own Media folder only: a Media
  // that is a link (or anything but a folder) leads out of the package, and
  // nothing is removed through it. Each name is looked at and removed inside
  // the folder so opened, and only a regular file goes (a link with a copy's
  // name was not written by the import: its copy replaces a link).
  int removed = 0;
  const int packageFd = ::open(QFile::encodeName(package.NativePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int mediaFd =
      packageFd < 0 ? -1
                    : ::openat(packageFd, "Media", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (packageFd >= 0) ::close(packageFd);
  if (mediaFd < 0) {
    modReusableMethods::debug(QStringLiteral("Import journal: Media is no folder of the package"));
  }
  for (const QByteArray& line : text.split('\n')) {
    const QString name = QString::fromUtf8(line);
    if (mediaFd < 0 || !isCopyName(name) || !playlistKeys::isPlainFileName(name) ||
        listed.contains(name)) {
      continue;
    }
    const QByteArray copy = QFile::encodeName(name);
    struct stat c {};
    if (::fstatat(mediaFd, copy.constData(), &c, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(c.st_mode) &&
        ::unlinkat(mediaFd, copy.constData(), 0) == 0) {
      modReusableMethods::debug(QStringLiteral("Removed a copy no track lists: ") + name);
      ++removed;
    }
  }
  if (mediaFd >= 0) ::close(mediaFd);
  ::unlink(path.constData());
  return removed;
}

}  // namespace importJournal
