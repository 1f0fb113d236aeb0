#include "app/dataFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/fileOps.h"
#include "app/general.h"
#include "app/securityScopedBookmarks.h"
#include "platform/framework/FolderRemoval.h"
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
  const QByteArray path = QFile::encodeName(QDir::cleanPath(folder.NativePath()));
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray name = path.mid(slash + 1);
  if (slash < 0 || name.isEmpty() || name == "..") {
    return fw::FolderItem::InvalidName;
  }
  // The folder it lies in is taken as it stands (a link above is fine); from there on
  // everything goes by descriptor, and a link, the folder given included, goes as a link.
  const fileOps::Descriptor parent(
      ::open(slash == 0 ? "/" : path.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (parent.get() < 0) {
    return errno == ENOENT ? 0 : fw::FolderItem::CodeOfErrno(errno);
  }
  fw::RemovalOptions options;
  options.continueOnError = continueOnError;
  options.unlinkat = fileOps::calls().unlinkat;
  // Other threads get their turn every few dozen items: an unlink takes microseconds,
  // a turn of the scheduler about as long.
  size_t items = 0;
  options.afterItem = [&items] {
    if (++items % 64 == 0) fw::Thread::YieldToNext();
  };
  return fw::removeEntry(parent.get(), name.constData(), options);
}

void copyLibrary() {}

void addToPlaylist(const fw::FolderItem& file, bool flag) {
  Q_UNUSED(file);
  Q_UNUSED(flag);
}

}  // namespace general
