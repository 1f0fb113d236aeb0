#pragma once

// Records the program's writes, flushes, links, renames and removals (the
// calls of app/fileOps.h) in the order they are made, each with the file or
// folder it concerns, so that a test can ask whether a file was flushed before
// it took its name and a folder before anything that relies on it. While a
// RecordedDisk lives, the calls go on to the system as before.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "app/fileOps.h"

struct DiskCall {
  enum Kind { Write, Flush, Link, Rename, Remove };
  Kind kind = Write;
  dev_t device = 0;  // the file written, flushed, linked or renamed; the folder removed from
  ino_t inode = 0;
  bool folder = false;         // a flush of a folder
  QString name;                // the new name of a link or rename, the name removed
  dev_t nameFolderDevice = 0;  // the folder the new name of a link or rename is in
  ino_t nameFolderInode = 0;
  std::thread::id thread = std::this_thread::get_id();  // the thread that made the call
  bool sameFile(const DiskCall& o) const { return device == o.device && inode == o.inode; }
  // A flush that puts o (a file or folder) on the disk.
  bool flushes(const DiskCall& o) const { return kind == Flush && sameFile(o); }
  // A change to o: written, given a name, or a name made in or removed from it.
  bool changes(const DiskCall& o) const {
    switch (kind) {
      case Write:
        return sameFile(o);
      case Link:
      case Rename:
        return sameFile(o) || (nameFolderDevice == o.device && nameFolderInode == o.inode);
      case Remove:
        return sameFile(o);
      case Flush:
        break;
    }
    return false;
  }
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
        if (all[j].kind == DiskCall::Write && all[j].sameFile(all[i])) break;
        flushed = all[j].flushes(all[i]);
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
      if (calls()[i].flushes(f) && calls()[i].folder) {
        return true;
      }
    }
    return false;
  }
  // The folder renamed to `placedAs` (its last rename to that name) and everything in it
  // now were on the disk when it took the name: each flushed itself after the last change
  // recorded to any of them. Copies made in the kernel are not
  // recorded: what is written after them (a package's document) stands for them.
  static ::testing::AssertionResult placedWholeOnTheDisk(const QString& placedAs) {
    const std::vector<DiskCall>& all = calls();
    int placed = -1;
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
      if (all[i].kind == DiskCall::Rename && all[i].name == placedAs) placed = i;
    }
    if (placed < 0) return ::testing::AssertionFailure() << "nothing renamed to the name";
    std::vector<std::pair<QString, DiskCall>> items = {{placedAs, at(placedAs)}};
    QDirIterator it(placedAs, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      items.emplace_back(path, at(path));
    }
    int lastChange = -1;
    for (int i = 0; i < placed; ++i) {
      for (const auto& item : items) {
        if (all[i].changes(item.second)) lastChange = i;
      }
    }
    for (const auto& item : items) {
      bool flushed = false;
      for (int i = lastChange + 1; i < placed && !flushed; ++i) {
        flushed = all[i].flushes(item.second);
      }
      if (!flushed) {
        return ::testing::AssertionFailure()
               << qPrintable(item.first) << " was not flushed before it took its place";
      }
    }
    return ::testing::AssertionSuccess();
  }
  // Index of the first removal of a name from one of the folders at `folders` (looked
  // up now), or -1.
  static int firstRemovalFrom(const std::vector<DiskCall>& folders) {
    for (int i = 0; i < static_cast<int>(calls().size()); ++i) {
      for (const DiskCall& f : folders) {
        if (calls()[i].kind == DiskCall::Remove && calls()[i].sameFile(f)) return i;
      }
    }
    return -1;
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
  // Notes where the new name `to` of the last call lies.
  static void noteNameFolder(const char* to) {
    const DiskCall f = at(fileOps::folderOf(QFile::decodeName(to)));
    calls().back().nameFolderDevice = f.device;
    calls().back().nameFolderInode = f.inode;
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
      if (rc == 0 && known) {
        note(DiskCall::Link, st, QFile::decodeName(to));
        if (toFolder == AT_FDCWD) noteNameFolder(to);
      }
      errno = error;
      return rc;
    };
    c.rename = [](const char* from, const char* to) {
      struct stat st {};
      const bool known = ::lstat(from, &st) == 0;
      const int rc = fileOps::systemCalls().rename(from, to);
      const int error = errno;
      if (rc == 0 && known) {
        note(DiskCall::Rename, st, QFile::decodeName(to));
        noteNameFolder(to);
      }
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
