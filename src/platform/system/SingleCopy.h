#pragma once
// One running copy of the program per folder. A folder is held by an advisory
// lock (flock) on the folder itself, kept while the process lives; the kernel
// drops it when the process ends, however it ends, so a copy that was killed
// never stops the next start. The copy holding a folder listens on a local
// socket named after it, through which a later start asks it to come to the
// front. GUI thread only.
#include <QString>

#include <functional>

namespace sys::singleCopy {

enum class Hold {
  Held,    // this process holds the folder (also when it already did)
  Busy,    // another process holds it
  Failed,  // the folder cannot be opened or locked (missing, no access)
};

// Takes the lock on the folder at path, created first when makeFolder is set.
Hold holdFolder(const QString& path, bool makeFolder);

// Listens for later starts on the folder at path (one this process holds):
// each that asks has onAsked run through fw::invoke, and then its answer.
// Only a process of the same user is answered. False when the socket cannot
// be made (another listener has its name); the program runs on without it.
bool listen(const QString& path, std::function<void()> onAsked);

// Asks the copy holding the folder at path to come to the front: true once it
// has answered, false when it cannot be reached within timeoutMs.
bool askHolder(const QString& path, int timeoutMs);

// Gives up every lock and listener of this process (for tests).
void releaseAll();

}  // namespace sys::singleCopy
