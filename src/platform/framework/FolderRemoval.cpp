#include "platform/framework/FolderRemoval.h"

#include "platform/framework/FolderItem.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace fw {

namespace {

std::function<void(const char*)> gStepHook;
std::atomic<bool> gHooked{false};

void step(const char* next) {
  if (gHooked.load(std::memory_order_relaxed)) gStepHook(next);
}

bool stopped(const RemovalOptions& o) {
  return o.stop != nullptr && o.stop->load(std::memory_order_relaxed);
}

int unlinkEntry(const RemovalOptions& o, int folder, const char* name, int flags) {
  return o.unlinkat ? o.unlinkat(folder, name, flags) : ::unlinkat(folder, name, flags);
}

int codeOf(int err) { return FolderItem::CodeOfErrno(err); }

// Closes a descriptor when it goes.
class Held {
 public:
  explicit Held(int fd) : mFd(fd) {}
  ~Held() {
    if (mFd >= 0) ::close(mFd);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  int get() const { return mFd; }

 private:
  int mFd;
};

bool isDotOrDotDot(const char* n) {
  return n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0'));
}

// The entries of the folder open as `folder`, by kind: what is a folder (a link never
// counts as one) and everything else, each sorted by name. The listing reads a
// descriptor of its own, opened from `folder` itself, never by a path. A stop asked
// meanwhile ends it (false): a folder of 200,000 entries takes a while.
bool listByKind(int folder, std::vector<std::string>& files, std::vector<std::string>& folders,
                const RemovalOptions& o) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  size_t read = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (++read % 1024 == 0 && stopped(o)) {
      ::closedir(dir);
      return false;
    }
    const char* n = entry->d_name;
    if (isDotOrDotDot(n)) continue;
    bool isFolder = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      isFolder = ::fstatat(folder, n, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }
    (isFolder ? folders : files).emplace_back(n);
  }
  ::closedir(dir);
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  return true;
}

int contentsOf(int folder, dev_t device, const RemovalOptions& o, const char* last);

// Removes the entry `name` of `parent` that was listed as a file (or link): a folder put
// there since is removed as a folder, from a descriptor of its own.
int removeFileEntry(int parent, const char* name, dev_t device, const RemovalOptions& o);

// Removes the folder `name` of `parent`: opened without following a link (a link or file
// there now goes as itself), on `device` only, emptied, then its entry when it still
// names the folder emptied.
int removeFolderEntry(int parent, const char* name, dev_t device, const RemovalOptions& o) {
  step("open folder");
  if (stopped(o)) return kRemovalStopped;
  const Held sub(openChildFolder(parent, name));
  if (sub.get() < 0) {
    if (errno == ENOENT) return 0;
    if (errno == ELOOP || errno == ENOTDIR) return removeFileEntry(parent, name, device, o);
    return codeOf(errno);
  }
  struct stat info {};
  if (::fstat(sub.get(), &info) != 0) return codeOf(errno);
  if (info.st_dev != device) return codeOf(EXDEV);  // a mount point: never entered
  const int code = contentsOf(sub.get(), device, o, nullptr);
  if (code == kRemovalStopped || (code != 0 && !o.continueOnError)) return code;
  step("remove folder");
  if (stopped(o)) return kRemovalStopped;
  struct stat entry {};
  if (::fstatat(parent, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || entry.st_dev != info.st_dev ||
      entry.st_ino != info.st_ino) {
    return code != 0 ? code : codeOf(EBUSY);  // something else stands there now: it stays
  }
  if (unlinkEntry(o, parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return code != 0 ? code : codeOf(errno);
  }
  return code;
}

int removeFileEntry(int parent, const char* name, dev_t device, const RemovalOptions& o) {
  step("remove file");
  if (stopped(o)) return kRemovalStopped;
  if (unlinkEntry(o, parent, name, 0) == 0 || errno == ENOENT) return 0;
  if (errno == EISDIR || errno == EPERM) {
    // Linux says EISDIR for a folder; some systems EPERM. Only a folder is looked at again.
    struct stat info {};
    if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
      return removeFolderEntry(parent, name, device, o);
    }
    errno = EPERM;
  }
  return codeOf(errno);
}

int contentsOf(int folder, dev_t device, const RemovalOptions& o, const char* last) {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  step("list");
  if (stopped(o)) return kRemovalStopped;
  if (!listByKind(folder, files, folders, o)) return stopped(o) ? kRemovalStopped : codeOf(errno);
  int recorded = 0;
  // Keeps the first failure; true when the walk ends at it.
  const auto endsAt = [&](int code) {
    if (code == 0) return false;
    if (code == kRemovalStopped) {
      recorded = code;
      return true;
    }
    if (recorded == 0) recorded = code;
    return !o.continueOnError;
  };
  for (const std::string& f : files) {
    if (last != nullptr && f == last) continue;
    if (endsAt(removeFileEntry(folder, f.c_str(), device, o))) return recorded;
    if (o.afterItem) o.afterItem();
  }
  for (const std::string& f : folders) {
    if (last != nullptr && f == last) continue;
    if (endsAt(removeFolderEntry(folder, f.c_str(), device, o))) return recorded;
    if (o.afterItem) o.afterItem();
  }
  if (last != nullptr && recorded == 0) {
    endsAt(removeEntry(folder, last, o));
  }
  return recorded;
}

}  // namespace

FolderIdentity identityOf(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) return {};
  return FolderIdentity{info.st_dev, info.st_ino};
}

int openAlongRealPath(const QByteArray& path) {
  if (!path.startsWith('/')) {
    errno = EINVAL;
    return -1;
  }
  // Each level is opened for its path only (O_PATH): search permission is all a folder
  // above needs to give, as for any path walk, and the *at calls take such descriptors.
  step("open /");
  int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (const QByteArray& part : path.split('/')) {
    if (fd < 0) return -1;
    if (part.isEmpty() || part == ".") continue;
    if (part == "..") {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    step("open level");
    const int next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = next;
  }
  return fd;
}

int openChildFolder(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int removeContents(int folder, const RemovalOptions& options, const char* last) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return codeOf(errno);
  return contentsOf(folder, info.st_dev, options, last);
}

int removeFolderAt(int parent, const char* name, int folder, const RemovalOptions& options,
                   const char* last) {
  struct stat info {};
  if (::fstat(folder, &info) != 0) return codeOf(errno);
  const int code = contentsOf(folder, info.st_dev, options, last);
  if (code == kRemovalStopped || (code != 0 && !options.continueOnError)) return code;
  step("remove folder");
  if (stopped(options)) return kRemovalStopped;
  struct stat entry {};
  if (::fstatat(parent, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    return code != 0 ? code : (errno == ENOENT ? 0 : codeOf(errno));
  }
  if (entry.st_dev != info.st_dev || entry.st_ino != info.st_ino) {
    return code != 0 ? code : codeOf(EBUSY);  // another entry at its name: it stays
  }
  if (unlinkEntry(options, parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return code != 0 ? code : codeOf(errno);
  }
  return code;
}

int removeEntry(int parent, const char* name, const RemovalOptions& options) {
  struct stat info {};
  if (::fstat(parent, &info) != 0) return codeOf(errno);
  return removeFolderEntry(parent, name, info.st_dev, options);
}

bool holdsMark(int folder, const QByteArray& markName, const QByteArray& token) {
  if (token.isEmpty() || folder < 0) return false;
  step("open mark");
  const Held mark(::openat(folder, markName.constData(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (mark.get() < 0 || ::fstat(mark.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A mark is a token and a line end: anything longer is no mark of ours.
  char text[256];
  const ssize_t n = ::read(mark.get(), text, sizeof text);
  return n > 0 && QByteArray(text, static_cast<int>(n)).trimmed() == token;
}

bool holdsMark(int parent, const char* name, const QByteArray& markName, const QByteArray& token) {
  const Held folder(openChildFolder(parent, name));
  return holdsMark(folder.get(), markName, token);
}

ProvedFolder::ProvedFolder(const MarkedFolder& marked) : mMarkName(marked.markName) {
  const qsizetype slash = marked.path.lastIndexOf('/');
  mName = marked.path.mid(slash + 1);
  if (slash < 0 || mName.isEmpty() || mName == "." || mName == "..") {
    mOutcome = Outcome::LinkOnPath;
    return;
  }
  mParent = openAlongRealPath(slash == 0 ? QByteArray("/") : marked.path.left(slash));
  if (mParent < 0) {
    mOutcome = errno == ENOENT ? Outcome::Gone : Outcome::LinkOnPath;
    return;
  }
  step("open folder");
  mFolder = openChildFolder(mParent, mName.constData());
  if (mFolder < 0) {
    mOutcome = errno == ENOENT ? Outcome::Gone : Outcome::NotTheFolder;
    return;
  }
  step("check identity");
  if (!marked.identity.valid() || identityOf(mFolder) != marked.identity) {
    mOutcome = Outcome::NotTheFolder;
    return;
  }
  if (!marked.token.isEmpty() && !holdsMark(mFolder, mMarkName, marked.token)) {
    mOutcome = Outcome::NoMark;
    return;
  }
  mOutcome = Outcome::Proved;
}

ProvedFolder::~ProvedFolder() {
  if (mFolder >= 0) ::close(mFolder);
  if (mParent >= 0) ::close(mParent);
}

int ProvedFolder::remove(const RemovalOptions& options) {
  if (!proved()) return codeOf(EPERM);
  return removeFolderAt(mParent, mName.constData(), mFolder, options,
                        mMarkName.isEmpty() ? nullptr : mMarkName.constData());
}

bool ProvedFolder::renameInPlace(const QByteArray& name) {
  if (!proved()) {
    errno = EPERM;
    return false;
  }
  step("rename");
  struct stat entry {};
  const FolderIdentity self = identityOf(mFolder);
  if (::fstatat(mParent, mName.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
      entry.st_dev != self.device || entry.st_ino != self.inode) {
    errno = ENOENT;
    return false;
  }
  if (::renameat2(mParent, mName.constData(), mParent, name.constData(), RENAME_NOREPLACE) != 0) {
    return false;
  }
  mName = name;
  return true;
}

void ProvedFolder::dropMark(const QByteArray& token) {
  if (mFolder >= 0 && holdsMark(mFolder, mMarkName, token)) {
    ::unlinkat(mFolder, mMarkName.constData(), 0);
  }
}

void setRemovalStepHookForTest(std::function<void(const char*)> hook) {
  gHooked.store(false);
  gStepHook = std::move(hook);
  gHooked.store(static_cast<bool>(gStepHook));
}

}  // namespace fw
