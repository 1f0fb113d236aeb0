#pragma once

#include "platform/framework/FolderItem.h"

namespace fw {

// The framework's special folders.
class StandardFolder {
 public:
  // The user's application-data folder: $XDG_DATA_HOME (~/.local/share). The
  // program keeps its own files in "Cantavo 2" under it. Made when missing.
  static FolderItem ApplicationData();
  // The folder for temporary files of the system.
};

}  // namespace fw
