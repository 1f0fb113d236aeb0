#pragma once
// One running copy of the program per folder. A folder is held by an advisory
// lock (flock) on the folder itself, kept while the process lives; the kernel
// drops it when the process ends, however it ends, so a copy that was killed
// never stops the next start. The copy holding a folder listens on a local
// socket, its door, through which a later start asks it to come to the front.
//
// The door is a socket file only our user can open (mode 0600): kDoor inside
// the folder, or, for a folder that is not to hold it or where it cannot be
// (a path too long for a socket's name, a file system without sockets,
// something else of that name), a file named after a digest of the folder's
// path in a folder private to the user ($XDG_RUNTIME_DIR, else
// /tmp/cantavo-<uid>, each used only when it is ours and closed to others).
// Both ends check who is on the other: the holder
// drops a caller of another user, and a later start believes only an answer
// from a process of its own user. The holder serves a few callers at a time
// and turns the rest away at once, so a flood of connections never takes the
// descriptors the program needs. GUI thread only.
#include <QString>

#include <functional>

namespace sys::singleCopy {

// The door's name inside the folder it serves.
inline constexpr char kDoor[] = ".cantavo-door";

// Where the holder of a folder first tries to open its door.
enum class Door {
  Private,   // in the user's private folder (for a folder of the user's files)
  InFolder,  // inside the folder (one of the program's own)
};

enum class Hold {
  Held,    // this process holds the folder (also when it already did)
  Busy,    // another process holds it
  Failed,  // the folder cannot be opened or locked (missing, no access)
};

// Takes the lock on the folder at path, created first (closed to other users)
// when makeFolder is set and it is missing.
Hold holdFolder(const QString& path, bool makeFolder);

// Opens the door of the folder at path, first where `door` says: each later
// start that asks has onAsked run through fw::invoke, and then its answer.
// The caller holds the folder (a socket left at the door's place is cleared
// as a copy that was killed left it). False when no door could be made
// (every place for it is taken or closed to us); the folder stays held. A
// later start finds the door wherever it was opened.
bool listen(const QString& path, std::function<void()> onAsked, Door door = Door::Private);

// Where this process listens for the folder at path; empty when it does not.
QString doorOf(const QString& path);

// Asks the copy holding the folder at path to come to the front: true once a
// process of our user has answered, false when none answered within
// timeoutMs (a door of another user's process is not asked).
bool askHolder(const QString& path, int timeoutMs);

// Gives up every lock and listener of this process (for tests).
void releaseAll();

}  // namespace sys::singleCopy
