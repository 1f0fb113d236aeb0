#include "app/dataFolders.h"

#include <QFileInfo>
#include <vector>

#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "platform/framework/StandardFolder.h"
#include "platform/framework/Thread.h"

namespace general {

fw::FolderItem appDataFolder() {
  return fw::StandardFolder::ApplicationData().Child(QStringLiteral("Cantavo 2"));
}
fw::FolderItem tempFolder() { return appDataFolder().Child(QStringLiteral("Temp")); }
fw::FolderItem cacheFolder() { return appDataFolder().Child(QStringLiteral("Cache")); }
fw::FolderItem defaultLibraryFolder() { return appDataFolder().Child(QStringLiteral("Library")); }

namespace {

void ensureFolder(fw::FolderItem folder) {
  if (!folder.Exists()) {
    folder.CreateAsFolder();
  }
}

}  // namespace

void checkCreateFolders() {
  try {
    fw::FolderItem data = fw::StandardFolder::ApplicationData();
    if (!data.Exists()) {
      // $XDG_DATA_HOME may not exist yet on a fresh account.
      fw::FolderItem parent = data.Parent();
      if (parent.IsValid() && !parent.Exists()) {
        parent.CreateAsFolder();
      }
      data.CreateAsFolder();
    }
    ensureFolder(appDataFolder());
    ensureFolder(cacheFolder());
    ensureFolder(tempFolder());
    if (general::fileLibrary.IsNull()) {
      general::fileLibrary = defaultLibraryFolder();
      ensureFolder(general::fileLibrary);
      try {
        general::strLibraryBookmark =
            securityScopedBookmarks::createBookmarkData(general::fileLibrary);
      } catch (...) {
        general::strLibraryBookmark.clear();
      }
    }
    ensureFolder(general::fileLibrary);
  } catch (...) {
    // Callers go on as if the folders were there; the next call tries again.
  }
}

int DeleteEntireFolder(const fw::FolderItem& folder, bool continueOnError) {
  if (!folder.IsValid()) {
    return 0;
  }
  // A link is removed as a link, never followed: the folder given included,
  // so a package that is a link to a folder elsewhere leaves that folder be.
  if (QFileInfo(folder.NativePath()).isSymLink()) {
    fw::FolderItem link = folder;
    link.Delete();
    return link.LastErrorCode();
  }
  if (!folder.Exists()) {
    return 0;
  }
  std::vector<fw::FolderItem> files;
  std::vector<fw::FolderItem> subfolders;
  const int count = folder.Count();
  for (int i = 1; i <= count; ++i) {
    const fw::FolderItem item = folder.Item(i);
    // A link is never followed, whatever it points to.
    const QFileInfo info(item.NativePath());
    if (info.isDir() && !info.isSymLink()) {
      subfolders.push_back(item);
    } else {
      files.push_back(item);
    }
    fw::Thread::YieldToNext();
  }
  int recorded = 0;
  // Keeps the first error; true when the walk stops at it.
  const auto stopsAt = [&](int code) {
    if (code == 0) return false;
    if (recorded == 0) recorded = code;
    return !continueOnError;
  };
  for (fw::FolderItem& file : files) {
    file.Delete();
    const int code = file.LastErrorCode();
    if (stopsAt(code)) {
      return code;
    }
    fw::Thread::YieldToNext();
  }
  files.clear();
  for (const fw::FolderItem& sub : subfolders) {
    const int code = DeleteEntireFolder(sub, continueOnError);
    if (stopsAt(code)) {
      return code;
    }
    fw::Thread::YieldToNext();
  }
  if (recorded != 0) {
    return recorded;
  }
  fw::FolderItem self = folder;
  self.Delete();
  return self.LastErrorCode();
}

void copyLibrary() {}

void addToPlaylist(const fw::FolderItem& file, bool flag) {
  Q_UNUSED(file);
  Q_UNUSED(flag);
}

}  // namespace general
