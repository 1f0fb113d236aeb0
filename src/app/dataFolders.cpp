#include "app/dataFolders.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "app/fileOps.h"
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

namespace {

// The entries of the folder open as `dir` (its descriptor kept by the caller), by kind: what
// is a folder (a link never counts as one, whatever it points to) and everything else, each
// sorted by name. The kinds come from the listing itself; an entry whose kind the file
// system does not give there is looked at without following it.
void listByKind(DIR* dir, std::vector<std::string>& files, std::vector<std::string>& folders) {
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'))) {
      continue;
    }
    bool folder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info = {};
      folder = ::fstatat(fd, n, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    (folder ? folders : files).emplace_back(n);
  }
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
}

// Deletes the folder at `path` (a real folder, not a link) and everything in it: its files
// (and links) first, in name order, then its folders the same way, then itself. Returns 0,
// or the first failure's code (fw::FolderItem's codes); without continueOnError the walk
// stops at that failure.
int deleteTree(const std::string& path, bool continueOnError) {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    return 0;  // gone meanwhile
  }
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (dir) {
    listByKind(dir, files, folders);
  } else if (fd >= 0) {
    ::close(fd);
  }
  int recorded = 0;
  // Keeps the first error; true when the walk stops at it.
  const auto stopsAt = [&](int code) {
    if (code == 0) return false;
    if (recorded == 0) recorded = code;
    return !continueOnError;
  };
  const auto done = [&](int code) {
    if (dir) ::closedir(dir);
    return code;
  };
  // Other threads get their turn every few dozen files: an unlink takes microseconds,
  // a turn of the scheduler about as long.
  constexpr size_t kFilesBetweenTurns = 64;
  for (size_t i = 0; i < files.size(); ++i) {
    const int code = fileOps::calls().unlinkat(::dirfd(dir), files[i].c_str(), 0) == 0
                         ? 0
                         : fw::FolderItem::CodeOfErrno(errno);
    if (stopsAt(code)) {
      return done(code);
    }
    if ((i + 1) % kFilesBetweenTurns == 0) {
      fw::Thread::YieldToNext();
    }
  }
  for (const std::string& sub : folders) {
    const int code = deleteTree(path + '/' + sub, continueOnError);
    if (stopsAt(code)) {
      return done(code);
    }
    fw::Thread::YieldToNext();
  }
  done(0);
  if (recorded != 0) {
    return recorded;
  }
  return ::rmdir(path.c_str()) == 0 ? 0 : fw::FolderItem::CodeOfErrno(errno);
}

}  // namespace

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
  if (!folder.IsFolder()) {
    fw::FolderItem file = folder;
    file.Delete();
    return file.LastErrorCode();
  }
  return deleteTree(QFile::encodeName(folder.NativePath()).toStdString(), continueOnError);
}

void copyLibrary() {}

void addToPlaylist(const fw::FolderItem& file, bool flag) {
  Q_UNUSED(file);
  Q_UNUSED(flag);
}

}  // namespace general
