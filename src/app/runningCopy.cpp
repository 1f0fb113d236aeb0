#include "app/runningCopy.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "platform/framework/DialogGateway.h"
#include "platform/system/SingleCopy.h"
#include "platform/system/SystemLog.h"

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

}  // namespace

std::optional<int> claimDataFolder(std::function<void()> bringToFront) {
  frontAction() = std::move(bringToFront);
  return claim(general::appDataFolder().NativePath(), true, sys::singleCopy::Door::InFolder);
}

void claimLibrary() {
  if (general::fileLibrary.IsNull() || !general::fileLibrary.Exists()) {
    return;  // nothing to read in it yet; it is made by this copy
  }
  if (const std::optional<int> status = claim(general::fileLibrary.NativePath(), false)) {
    // Nothing of the library has been read, and nothing is saved: end here.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(*status);
  }
}

}  // namespace runningCopy
