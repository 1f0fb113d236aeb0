#pragma once

// Records the program's writes, flushes, links, renames and removals (the
// calls of app/fileOps.h) in the order they are made, each with the file or
// folder it concerns, so that a test can ask whether a file was flushed before
// it took its name and a folder before anything that relies on it. While a
// RecordedDisk lives, the calls go on to the system as before.
#include <gtest/gtest.h>

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "app/fileOps.h"

struct DiskCall {
  enum Kind { Write, Flush, Link, Rename, Remove };
  Kind kind = Write;
  dev_t device = 0;  // the file written, flushed, linked or renamed; the folder removed from
  ino_t inode = 0;
  bool folder = false;  // a flush of a folder
  QString name;         // the new name of a link or rename, the name removed
  bool sameFile(const DiskCall& o) const { return device == o.device && inode == o.inode; }
};

class RecordedDisk {
 public:
  RecordedDisk() : mBefore(fileOps::setCallsForTest(recording())) { calls().clear(); }
  ~RecordedDisk() { fileOps::setCallsForTest(mBefore); }
  RecordedDisk(const RecordedDisk&) = delete;
  RecordedDisk& operator=(const RecordedDisk&) = delete;

  // What was recorded so far.
  static std::vector<DiskCall>& calls() {
    static std::vector<DiskCall> recorded;
    return recorded;
  }
  // The identity of the file or folder at path (no link followed at its end).
  static DiskCall at(const QString& path) {
    DiskCall c;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
      c.device = st.st_dev;
      c.inode = st.st_ino;
    }
    return c;
  }
  // Index of the first call of `kind` whose name is `name` (and, when given,
  // made at or after `from`), or -1.
  static int find(DiskCall::Kind kind, const QString& name, int from = 0) {
    for (int i = from; i < static_cast<int>(calls().size()); ++i) {
      if (calls()[i].kind == kind && calls()[i].name == name) return i;
    }
    return -1;
  }
  // Every file linked or renamed into place was flushed after its last write
  // and before it took the name.
  static ::testing::AssertionResult everyPlacedFileFlushedFirst() {
    const std::vector<DiskCall>& all = calls();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].kind != DiskCall::Link && all[i].kind != DiskCall::Rename) continue;
      bool flushed = false;
      for (size_t j = i; j-- > 0 && !flushed;) {
        if (!all[j].sameFile(all[i])) continue;
        if (all[j].kind == DiskCall::Write) break;
        flushed = all[j].kind == DiskCall::Flush;
      }
      if (!flushed) {
        return ::testing::AssertionFailure()
               << "placed as " << qPrintable(all[i].name) << " without a flush first";
      }
    }
    return ::testing::AssertionSuccess();
  }
  // The folder at `folder` was flushed between call `after` and call `before`.
  static bool folderFlushedBetween(const QString& folder, int after, int before) {
    const DiskCall f = at(folder);
    for (int i = after + 1; i < before; ++i) {
      if (calls()[i].kind == DiskCall::Flush && calls()[i].folder && calls()[i].sameFile(f)) {
        return true;
      }
    }
    return false;
  }

 private:
  static void note(DiskCall::Kind kind, const struct stat& st, const QString& name = {}) {
    DiskCall c;
    c.kind = kind;
    c.device = st.st_dev;
    c.inode = st.st_ino;
    c.folder = S_ISDIR(st.st_mode);
    c.name = name;
    calls().push_back(c);
  }
  static void noteFd(DiskCall::Kind kind, int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0) note(kind, st);
  }
  static fileOps::Calls recording() {
    fileOps::Calls c;
    c.write = [](int fd, const void* data, size_t size) {
      noteFd(DiskCall::Write, fd);
      return fileOps::systemCalls().write(fd, data, size);
    };
    c.fsync = [](int fd) {
      const int rc = fileOps::systemCalls().fsync(fd);
      if (rc == 0) noteFd(DiskCall::Flush, fd);
      return rc;
    };
    c.fdatasync = [](int fd) {
      const int rc = fileOps::systemCalls().fdatasync(fd);
      if (rc == 0) noteFd(DiskCall::Flush, fd);
      return rc;
    };
    c.linkat = [](int fromFolder, const char* from, int toFolder, const char* to, int flags) {
      struct stat st {};
      const bool known = ::fstatat(fromFolder, from, &st,
                                   (flags & AT_SYMLINK_FOLLOW) ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
      const int rc = fileOps::systemCalls().linkat(fromFolder, from, toFolder, to, flags);
      const int error = errno;
      if (rc == 0 && known) note(DiskCall::Link, st, QFile::decodeName(to));
      errno = error;
      return rc;
    };
    c.rename = [](const char* from, const char* to) {
      struct stat st {};
      const bool known = ::lstat(from, &st) == 0;
      const int rc = fileOps::systemCalls().rename(from, to);
      const int error = errno;
      if (rc == 0 && known) note(DiskCall::Rename, st, QFile::decodeName(to));
      errno = error;
      return rc;
    };
    c.unlinkat = [](int folder, const char* name, int flags) {
      struct stat st {};
      const bool known = ::fstat(folder, &st) == 0;
      const int rc = fileOps::systemCalls().unlinkat(folder, name, flags);
      const int error = errno;
      if (rc == 0 && known) note(DiskCall::Remove, st, QFile::decodeName(name));
      errno = error;
      return rc;
    };
    return c;
  }

  fileOps::Calls mBefore;
};
