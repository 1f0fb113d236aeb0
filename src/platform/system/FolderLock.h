#pragma once
// An advisory lock (flock) on one folder, held by this process until it is
// moved to another folder or let go; the kernel drops it when the process
// ends, however it ends. A lock taken here and one taken through another
// descriptor of this process on the same folder exclude each other, as two
// processes' would. GUI thread only.
#include <QString>

namespace sys {

class FolderLock {
 public:
  enum class Result {
    Held,    // held by this object (also when it already was)
    Busy,    // another holder has the folder
    Failed,  // the folder cannot be opened or locked (missing, no access)
  };

  FolderLock() = default;
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on the folder at path. The folder held before is let go
  // only once this one is held: on Busy or Failed it is still held.
  Result hold(const QString& path);
  void release();
  // The folder held (its canonical path), or empty.
  const QString& path() const { return mPath; }

 private:
  int mFd = -1;
  QString mPath;
};

// Opens the folder at canonicalPath (close-on-exec: a child process must not
// keep the lock after we end) and locks it without waiting. On Held, fd is the
// descriptor that holds the lock; otherwise nothing is left open.
FolderLock::Result lockFolder(const QString& canonicalPath, int& fd);

}  // namespace sys
