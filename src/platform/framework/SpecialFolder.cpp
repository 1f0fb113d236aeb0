#include "platform/framework/SpecialFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace fw {

FolderItem SpecialFolder::ApplicationData() {
  // The platform's folder always exists elsewhere; on a fresh Linux account
  // ~/.local/share may not, so make it (with its parents) on first use.
  const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QDir().mkpath(path);
  return FolderItem(path);
}

FolderItem SpecialFolder::Temporary() { return FolderItem(QDir::tempPath()); }

}  // namespace fw
