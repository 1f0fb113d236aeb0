#include "platform/framework/SpecialFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace fw {

FolderItem SpecialFolder::ApplicationData() {
  return FolderItem(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

FolderItem SpecialFolder::Temporary() { return FolderItem(QDir::tempPath()); }

}  // namespace fw
