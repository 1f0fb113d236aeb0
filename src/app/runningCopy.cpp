#include "app/runningCopy.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "platform/framework/DialogGateway.h"
#include "platform/system/FolderLock.h"
#include "platform/system/SingleCopy.h"
#include "platform/system/SystemLog.h"

#include <QFileInfo>

#include <unistd.h>
#include <cstdio>

namespace runningCopy {

namespace {

// How long a later start waits for the running copy to answer.
constexpr int kAskMs = 5000;

std::function<void()>& frontAction() {
  static std::function<void()> action;
  return action;
}

void bringToFront() {
  sys::SystemLog::write(QStringLiteral("A later start asked for the main window"));
  if (frontAction()) frontAction()();
}

// The folder held and listened on, or the status to end with. The door of a
// folder of the user's files (the library) is kept out of it.
std::optional<int> claim(const QString& path, bool makeFolder,
                         sys::singleCopy::Door door = sys::singleCopy::Door::Private) {
  switch (sys::singleCopy::holdFolder(path, makeFolder)) {
    case sys::singleCopy::Hold::Held:
      // Without its door the copy runs on and keeps the folder; a later start
      // then finds it in use.
      if (!sys::singleCopy::listen(path, &bringToFront, door)) {
        sys::SystemLog::write(QStringLiteral("Could not open the door for later starts in ") +
                              path);
      }
      return std::nullopt;
    case sys::singleCopy::Hold::Failed:
      // A folder we cannot lock (a file system without locks): the start goes
      // on, and what it reads reports its own faults.
      sys::SystemLog::write(QStringLiteral("Could not lock the folder ") + path);
      return std::nullopt;
    case sys::singleCopy::Hold::Busy:
      break;
  }
  if (sys::singleCopy::askHolder(path, kAskMs)) {
    sys::SystemLog::write(QStringLiteral("Cantavo 2 is running on ") + path +
                          QStringLiteral(": brought it to the front"));
    return 0;
  }
  std::fprintf(stderr, "cantavo: %s (%s)\n", kInUse, qPrintable(path));
  fw::MessageBox(QString::fromLatin1(kInUse));
  return 1;
}

// The library's lock, which moves with the library.
sys::FolderLock& libraryLock() {
  static sys::FolderLock lock;
  return lock;
}

// The library folder held and listened on (true), or another copy holds it.
// A library that is the data folder itself is held with it.
bool holdLibrary(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  if (!canonical.isEmpty() &&
      canonical == QFileInfo(general::appDataFolder().NativePath()).canonicalFilePath()) {
    libraryLock().release();
    return true;
  }
  switch (libraryLock().hold(path)) {
    case sys::FolderLock::Result::Held:
      sys::singleCopy::listen(path, &bringToFront);
      return true;
    case sys::FolderLock::Result::Failed:
      sys::SystemLog::write(QStringLiteral("Could not lock the library folder ") + path);
      return true;
    case sys::FolderLock::Result::Busy:
      break;
  }
  return false;
}

}  // namespace

std::optional<int> claimDataFolder(std::function<void()> bringToFront) {
  frontAction() = std::move(bringToFront);
  return claim(general::appDataFolder().NativePath(), true, sys::singleCopy::Door::InFolder);
}

void claimLibrary() {
  if (general::fileLibrary.IsNull()) {
    return;
  }
  // A library that is missing is made here, as the data folders' check makes
  // it, so that it is held from the moment it exists.
  fw::FolderItem library = general::fileLibrary;
  if (!library.Exists()) {
    library.CreateAsFolder();
  }
  const QString path = library.NativePath();
  if (holdLibrary(path)) {
    return;
  }
  // Another copy holds it: it is asked to come to the front, or the user told.
  int status = 0;
  if (sys::singleCopy::askHolder(path, kAskMs)) {
    sys::SystemLog::write(QStringLiteral("Cantavo 2 is running on ") + path +
                          QStringLiteral(": brought it to the front"));
  } else {
    std::fprintf(stderr, "cantavo: %s (%s)\n", kInUse, qPrintable(path));
    fw::MessageBox(QString::fromLatin1(kInUse));
    status = 1;
  }
  // Nothing of the library has been read, and nothing is saved: end here.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(status);
}

bool moveLibrary(const fw::FolderItem& library) { return holdLibrary(library.NativePath()); }

QString heldLibrary() { return libraryLock().path(); }

}  // namespace runningCopy
