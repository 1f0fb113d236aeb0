#include "platform/framework/StandardFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace fw {

FolderItem StandardFolder::ApplicationData() {
  // The platform's folder always exists elsewhere; on a fresh Linux account
  // ~/.local/share may not, so make it (with its parents) on first use.
  const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  QDir().mkpath(path);
  return FolderItem(path);
}

}  // namespace fw
