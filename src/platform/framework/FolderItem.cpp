/*
 * Carries out file operations on one path through Qt and POSIX calls, keeping an error code in the
 * item. The changing operations first turn away a Nil or invalid item, then store their outcome in
 * mLastError. Moving and copying share transferTarget, which settles the destination path before
 * anything is touched. A walk over a folder starts with Count, which fills a cached listing that
 * Item then reads. Containment checks compare paths with their links resolved.
 */
#include "platform/framework/FolderItem.h"

#include "platform/framework/ClassicPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace fw {

namespace {

// Whether the canonical path `path` is `root` or lies below it.
bool isSameOrBelow(const QString& path, const QString& root) {
  // The slash keeps siblings apart: "/a/bc" starts with "/a/b" but not with "/a/b/". A root of "/"
  // already ends in one, and "//" would match no clean path.
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  return path == root || path.startsWith(prefix);
}

// The canonical form of path; for a path that does not exist yet, the
// canonical form of its nearest existing parent with the rest appended.
QString resolvedPath(const QString& path) {
  QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  QString rest;
  while (!p.isEmpty()) {
    const QString c = QFileInfo(p).canonicalFilePath();
    if (!c.isEmpty()) {
      return QDir::cleanPath(c + rest);
    }
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) {
      break;
    }
    // Each missing level moves from p to the front of rest. With only /a existing, as a link to
    // /x, the path /a/b/c leaves /a and "/b/c", which gives /x/b/c.
    rest = p.mid(slash) + rest;
    p = p.left(slash);
    if (p.isEmpty()) {
      return QDir::cleanPath(QStringLiteral("/") + rest);
    }
  }
  return QDir::cleanPath(path);
}

}  // namespace

int FolderItem::CodeOfErrno(int err) {
  switch (err) {
    case 0:
      return NoError;
    case ENOENT:
    case ENOTDIR:
      return NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return AccessDenied;
    case ENOMEM:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return OutOfMemory;
    case EBUSY:
    case ETXTBSY:
    case EISDIR:
    case ENOTEMPTY:
      return InUse;
    case EEXIST:
    case ENAMETOOLONG:
    case EINVAL:
      return InvalidName;
    default:
      return err;
  }
}

FolderItem::FolderItem(const QString& path) {
  if (!path.isEmpty()) {
    mPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  }
}

// The path stays empty, so mInvalid alone tells this item from Nil: IsNull() is false and the item
// converts to true. Callers must ask IsValid() to notice it.
FolderItem FolderItem::invalidItem() {
  FolderItem item;
  item.mInvalid = true;
  item.mLastError = InvalidName;
  return item;
}

// Nil is refused here as well, since IsValid() also needs a path; both end up with code 105.
bool FolderItem::refuseInvalid() {
  if (IsValid()) {
    return false;
  }
  mLastError = InvalidName;
  return true;
}

FolderItem FolderItem::Child(const QString& name) const {
  if (!IsValid() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
      name.contains(QLatin1Char('/')) || name.contains(QChar(0))) {
    return invalidItem();
  }
  FolderItem child;
  // The root already ends in a slash: "/" and "tmp" give "/tmp", while "/a" and "tmp" give
  // "/a/tmp".
  child.mPath = mPath == QLatin1String("/") ? mPath + name : mPath + QLatin1Char('/') + name;
  return child;
}

FolderItem FolderItem::Parent() const {
  if (!IsValid() || mPath == QLatin1String("/")) {
    return FolderItem();
  }
  return FolderItem(QFileInfo(mPath).absolutePath());
}

bool FolderItem::Exists() const { return IsValid() && QFileInfo::exists(mPath); }

bool FolderItem::IsFolder() const { return IsValid() && QFileInfo(mPath).isDir(); }

bool FolderItem::IsReadable() const {
  return IsValid() && ::access(QFile::encodeName(mPath).constData(), R_OK) == 0;
}

QString FolderItem::Name() const { return IsValid() ? QFileInfo(mPath).fileName() : QString(); }

QString FolderItem::DisplayName() const { return Name(); }

QString FolderItem::URLPath() const {
  if (!IsValid()) {
    return QString();
  }
  QString url = QString::fromUtf8(QUrl::fromLocalFile(mPath).toEncoded());
  if (IsFolder() && !url.endsWith(QLatin1Char('/'))) {
    url += QLatin1Char('/');
  }
  return url;
}

int64_t FolderItem::Length() const { return IsValid() ? QFileInfo(mPath).size() : 0; }

std::shared_ptr<const QStringList> FolderItem::listing() const {
  // The names straight from the directory (no stat per entry), sorted as
  // QDir::Name sorts them (by UTF-16 code, case-sensitive).
  auto names = std::make_shared<QStringList>();
  if (IsValid()) {
    if (DIR* dir = ::opendir(QFile::encodeName(mPath).constData())) {
      while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
          continue;
        }
        names->append(QFile::decodeName(n));
      }
      ::closedir(dir);
    }
  }
  std::sort(names->begin(), names->end());
  mListing = names;
  return mListing;
}

int FolderItem::Count() const {
  if (!IsFolder()) {
    // Drops names kept from when this was a folder, or Item would go on serving them.
    mListing.reset();
    return 0;
  }
  return static_cast<int>(listing()->size());
}

FolderItem FolderItem::Item(int index) const {
  if (index < 1) {
    return FolderItem();
  }
  std::shared_ptr<const QStringList> names = mListing;
  if (!names) {
    if (!IsFolder()) {
      return FolderItem();
    }
    names = listing();
  }
  if (index > names->size()) {
    return FolderItem();
  }
  // Item(1) is names->at(0). The kept names may be older than the folder's present state, so the
  // result can name an entry already gone.
  return Child(names->at(index - 1));
}

bool FolderItem::CreateAsFolder() {
  if (refuseInvalid()) {
    return false;
  }
  errno = 0;
  if (::mkdir(QFile::encodeName(mPath).constData(), 0777) == 0) {
    mLastError = NoError;
    return true;
  }
  mLastError = CodeOfErrno(errno);
  return false;
}

bool FolderItem::Delete() {
  if (refuseInvalid()) {
    return false;
  }
  const QByteArray native = QFile::encodeName(mPath);
  const QFileInfo info(mPath);
  // exists() follows links and is false for a broken one; the isSymLink() test lets such a link
  // still be deleted.
  if (!info.exists() && !info.isSymLink()) {
    mLastError = NotFound;
    return false;
  }
  // A link to a folder also counts as isDir(), but rmdir refuses links, so the link itself is
  // unlinked and its target stays.
  const int rc = info.isDir() && !info.isSymLink() ? ::rmdir(native.constData())
                                                   : ::unlink(native.constData());
  mLastError = rc == 0 ? NoError : CodeOfErrno(errno);
  return rc == 0;
}

std::optional<QString> FolderItem::transferTarget(const FolderItem& dest) {
  if (refuseInvalid()) {
    return std::nullopt;
  }
  if (!dest.IsValid()) {
    mLastError = InvalidName;
    return std::nullopt;
  }
  if (!Exists()) {
    mLastError = NotFound;
    return std::nullopt;
  }
  // Moving /a/x to an existing folder /b gives /b/x; when /b does not exist, the item becomes /b
  // itself.
  QString target = dest.IsFolder() ? dest.mPath + QLatin1Char('/') + Name() : dest.mPath;
  if (QFileInfo::exists(target)) {
    mLastError = InvalidName;
    return std::nullopt;
  }
  return target;
}

bool FolderItem::MoveFileTo(const FolderItem& dest) {
  const std::optional<QString> checked = transferTarget(dest);
  if (!checked) {
    return false;
  }
  const QString& target = *checked;
  // rename does not cross file systems: it fails with EXDEV, which CodeOfErrno returns unchanged,
  // and no copy is tried.
  if (::rename(QFile::encodeName(mPath).constData(), QFile::encodeName(target).constData()) != 0) {
    mLastError = CodeOfErrno(errno);
    return false;
  }
  mPath = target;
  mListing.reset();
  mLastError = NoError;
  return true;
}

bool FolderItem::CopyFileTo(const FolderItem& dest) {
  const std::optional<QString> checked = transferTarget(dest);
  if (!checked) {
    return false;
  }
  const QString& target = *checked;
  if (IsFolder()) {
    // Folders are copied with their contents.
    FolderItem copy(target);
    if (!copy.CreateAsFolder()) {
      mLastError = copy.LastErrorCode();
      return false;
    }
    for (int i = 1, n = Count(); i <= n; ++i) {
      // The new folder exists by now, so transferTarget places each entry inside it under its own
      // name, and subfolders recurse the same way. The first failure ends the walk and leaves what
      // was copied so far.
      FolderItem entry = Item(i);
      if (!entry.CopyFileTo(copy)) {
        mLastError = entry.LastErrorCode();
        return false;
      }
    }
    mLastError = NoError;
    return true;
  }
  QFile source(mPath);
  if (!source.copy(target)) {
    const QFile::FileError e = source.error();
    mLastError = e == QFileDevice::PermissionsError ? AccessDenied
                 : e == QFileDevice::ResourceError  ? OutOfMemory
                                                    : AccessDenied;
    return false;
  }
  mLastError = NoError;
  return true;
}

FolderItem FolderItem::FromClassicPath(const QString& classicPath) {
  const QString native = ClassicPath::toNative(classicPath, ClassicPath::mountedVolumeRoot);
  // An empty result means the path was refused; FolderItem(native) would turn it into Nil, which
  // carries no error.
  return native.isEmpty() ? invalidItem() : FolderItem(native);
}

bool FolderItem::IsAlias() const { return IsValid() && QFileInfo(mPath).isSymLink(); }

FolderItem FolderItem::ResolvedWithin(const FolderItem& package) const {
  FolderItem refused = invalidItem();
  if (!IsValid() || !package.IsValid()) {
    return refused;
  }
  const QString root = QFileInfo(package.mPath).canonicalFilePath();
  const QString target = QFileInfo(mPath).canonicalFilePath();
  if (root.isEmpty() || target.isEmpty()) {
    refused.mLastError = NotFound;
    return refused;
  }
  // Both paths are canonical here, so a link in the package that points outside it is refused by
  // where it leads, not by where it lies.
  if (!isSameOrBelow(target, root)) {
    return refused;
  }
  return FolderItem(target);
}

bool FolderItem::IsSameOrInside(const FolderItem& folder) const {
  return IsValid() && folder.IsValid() &&
         isSameOrBelow(resolvedPath(mPath), resolvedPath(folder.mPath));
}

}  // namespace fw
