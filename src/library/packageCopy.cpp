#include "library/packageCopy.h"

#include "platform/framework/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>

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

int copyFile(const QString& source, const QString& destination) {
  if (copyObserver()) {
    copyObserver()(source);
  }
  const QFileInfo si(source);
  if (!si.exists() && !si.isSymLink()) {
    return 101;
  }
  if (!isRegularFile(source)) {
    return 105;  // a link, a FIFO, a device: never opened
  }
  if (QFileInfo(destination).isSymLink() || QFileInfo::exists(destination)) {
    if (!QFile::remove(destination)) {
      return 102;
    }
  }
  if (!QFile::copy(source, destination)) {
    // The copy tells no cause apart from a source gone meanwhile.
    return QFileInfo::exists(source) ? 1 : 101;
  }
  return 0;
}

namespace {

int copyFolderAt(const QString& source, const QString& destination, const QString& relative,
                 QStringList* skipped) {
  const QFileInfo si(source);
  if (si.isSymLink()) {
    return 105;
  }
  if (!si.isDir()) {
    return 101;
  }
  errno = 0;
  if (!QDir().mkdir(destination)) {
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
      code = copyFolderAt(e.filePath(), target, name, skipped);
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

int copyFolder(const QString& source, const QString& destination, QStringList* skipped) {
  return copyFolderAt(source, destination, QString(), skipped);
}

}  // namespace packageCopy
