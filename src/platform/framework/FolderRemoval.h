#pragma once

#include <QByteArray>

#include <sys/types.h>

#include <atomic>
#include <functional>

// Removing a folder with everything in it by descriptor, so that nothing swapped in
// under the walk (a link put where a folder was, a parent renamed away) is followed.
// Each folder is opened once, from its parent's descriptor, with O_NOFOLLOW |
// O_DIRECTORY; what lies in it is listed and removed relative to that descriptor
// (unlinkat); a link is removed as a link, never followed; a folder on another device
// (a mount point) is never entered; a folder goes from its parent's descriptor once
// the parent's entry still names the folder that was emptied.
//
// Every recursive delete of the program goes through here. Any thread: a removal
// shares nothing with another, and with nothing else of the program.
namespace fw {

// A folder's identity: its device and file number.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
  bool valid() const { return inode != 0; }
};

// The identity of what is open as `fd`; invalid when fstat fails.
FolderIdentity identityOf(int fd);

// The code of a removal the stop flag cut short (what is left stays as it is).
inline constexpr int kRemovalStopped = -1;

// How a removal goes.
struct RemovalOptions {
  // With it the walk goes past a failure and removes all it can; the first failure's
  // code is returned all the same.
  bool continueOnError = false;
  // Looked at before each step: once true, the walk ends there (kRemovalStopped).
  const std::atomic<bool>* stop = nullptr;
  // Runs after each file removed and after each folder (a GUI thread's caller gives the
  // cooperative threads their turn).
  std::function<void()> afterItem;
  // The call that removes an entry; empty: ::unlinkat.
  int (*unlinkat)(int folder, const char* name, int flags) = nullptr;
};

// Opens the folder at the absolute `path` from "/" one name at a time, each level from
// its parent's descriptor with O_NOFOLLOW | O_DIRECTORY: for a real path, recorded when
// the program made what lies at it. The descriptor is for its path (O_PATH): for the *at
// calls, not for reading. -1 (errno set; ELOOP or ENOTDIR for a link or no folder at
// some level) when it cannot.
int openAlongRealPath(const QByteArray& path);

// Opens the folder `name` of the folder open as `parent`, not following a link: its
// descriptor, or -1 (errno set).
int openChildFolder(int parent, const char* name);

// Removes everything in the folder open as `folder`, each level's files (and links)
// first, in name order, then its folders the same way, never leaving the folder's
// device; a name `last` in it (may be null), whatever it is, goes after all else. 0,
// the first failure's code (fw::FolderItem's codes), or kRemovalStopped.
int removeContents(int folder, const RemovalOptions& options, const char* last = nullptr);

// Removes the folder `name` of the folder open as `parent`, which the caller holds open
// as `folder`: its contents (`last` last, as above), then its entry, once that entry is
// still `folder` (anything put at the name since stays). Codes as removeContents.
int removeFolderAt(int parent, const char* name, int folder, const RemovalOptions& options,
                   const char* last = nullptr);

// Removes the entry `name` of the folder open as `parent`, whatever it is: a folder with
// all it holds, anything else (a link included) as itself. Nothing there is 0.
int removeEntry(int parent, const char* name, const RemovalOptions& options);

// A folder the program made and marked: its real path (no link at any level), the
// identity it had when made, the name of its mark file and the token that mark holds.
struct MarkedFolder {
  QByteArray path;
  FolderIdentity identity;
  QByteArray markName;
  QByteArray token;  // empty: the mark is not asked for
};

// A marked folder opened once and proved the one the program made: reached along its
// real path, its descriptor of the recorded identity, holding its mark (a regular file
// of its own, read through that descriptor) with the token. Everything done to it
// afterwards goes through the descriptors held here.
class ProvedFolder {
 public:
  enum class Outcome {
    Proved,
    Gone,          // nothing at its path
    LinkOnPath,    // a link, or no folder, at some level of its path
    NotTheFolder,  // something else at its path (another folder, a file, a link)
    NoMark,        // no mark, or another token in it
  };
  explicit ProvedFolder(const MarkedFolder& folder);
  ~ProvedFolder();
  ProvedFolder(const ProvedFolder&) = delete;
  ProvedFolder& operator=(const ProvedFolder&) = delete;

  Outcome outcome() const { return mOutcome; }
  bool proved() const { return mOutcome == Outcome::Proved; }
  // The descriptors of the folder and of its parent (-1 unless proved).
  int folder() const { return mFolder; }
  int parent() const { return mParent; }

  // Removes it with everything in it, its mark last (a removal cut short leaves a folder
  // that can still be proved). Codes as removeContents.
  int remove(const RemovalOptions& options);
  // Renames it to `name` in the same parent, where nothing stands at that name; false
  // (errno set, EEXIST when taken) when it is not renamed.
  bool renameInPlace(const QByteArray& name);
  // Removes its mark when it holds the one with `token`; any other file of that name stays.
  void dropMark(const QByteArray& token);

 private:
  Outcome mOutcome = Outcome::Gone;
  int mParent = -1;
  int mFolder = -1;
  QByteArray mName;
  QByteArray mMarkName;
};

// Whether the folder `name` of the folder open as `parent` (no link followed) holds a
// regular file `markName` whose text, trimmed, is `token`.
bool holdsMark(int parent, const char* name, const QByteArray& markName, const QByteArray& token);
// The same inside the folder open as `folder`.
bool holdsMark(int folder, const QByteArray& markName, const QByteArray& token);

// For tests: `hook` runs between every two steps of a removal and of a proof (each open,
// check and removal), told what comes next; empty: none. Set while no removal runs.
void setRemovalStepHookForTest(std::function<void(const char* next)> hook);

}  // namespace fw
