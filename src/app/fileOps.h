#pragma once

#include <QString>

#include <sys/types.h>

// The system calls through which the program writes its files, flushes them to
// the disk, puts them in place and removes them: the safe write, the export,
// the package's journal, the packages put in place of others, the copies into
// a package and the removal of folders. They go through one table so that a
// test can record the order in which they are made (a flush before a rename).
// GUI thread (and its cooperative threads); the table is changed by tests only.
namespace fileOps {

struct Calls {
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*fdatasync)(int fd);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*rename)(const char* from, const char* to);
  int (*unlinkat)(int folder, const char* name, int flags);
};

// The system's own calls.
Calls systemCalls();
// The calls in use (the system's unless a test changed them).
const Calls& calls();
// Puts `replacement` in use and gives back what was in use.
Calls setCallsForTest(const Calls& replacement);

// Writes all `size` bytes at `data` to fd, again after an interrupted or short
// write. 0 when all went, else the errno of the failed write (EIO for a write
// that took nothing).
int writeAll(int fd, const char* data, qint64 size);
// fsync / fdatasync of fd: 0, or errno.
int syncFile(int fd);
int syncData(int fd);
// Flushes the folder's entries (names made, renamed or removed in it): 0, or
// errno. The folder by path or by an open descriptor of it.
int syncFolder(const QString& folder);
int syncFolder(int folderFd);
// The folder part of a file's path ("." for a bare name).
QString folderOf(const QString& path);

// An open descriptor, closed when it goes (-1 holds none).
class Descriptor {
 public:
  explicit Descriptor(int fd) : mFd(fd) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return mFd; }
  // Closes now; false when the close reports a failed write.
  bool close();

 private:
  int mFd;
};

}  // namespace fileOps
