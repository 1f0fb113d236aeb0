#pragma once

#include <QByteArray>
#include <QString>

#include "platform/framework/FolderItem.h"

// The program's record of the working folders it makes (a package built beside
// its target by an export, a package copied in by an import, a conversion's new
// package, a package moved aside to make room for its replacement), so that one a
// kill leaves behind is removed at the next start, and nothing else ever is.
//
// The record is a file of its own in the program's data folder. A folder's real
// path (the links above it resolved once, as it is noted) goes into it with a random
// token, on the disk (the file flushed, then the
// data folder when the file is new), before the folder is made or moved there;
// once it is, a mark holding the token is written inside it and its identity
// (device and file number) follows in the record, flushed too. A folder that has
// been put in place under another name, or removed, is forgotten, and so is one
// whose making failed (what stands at its path is someone else's).
//
// The next start removes a folder the record still names only when all of this
// holds: its name is one the program gives its working folders, it is reached along
// its recorded real path with no link at any level (each level opened from the one
// above it), the descriptor so opened has the recorded identity and holds the mark
// with the recorded token, and it is neither the data folder nor the home folder nor
// any folder holding them, a library or a playlist package. It is then removed
// through that descriptor (fw::ProvedFolder), its mark last, never leaving its
// device. Anything else the record names is left alone and logged, as is a record
// written before the marks (a line without a token). A package moved aside whose
// replacement never took its place is put back instead. Each folder settled is
// forgotten; one not removed whole (a failure, or the program's end) stays named for
// a later start, and the record goes once it names nothing.
//
// Appends only, one write per line, so a kill leaves whole lines or a last one cut
// short that names nothing. GUI thread only, but for the removal of the leftovers,
// which runs on a thread of its own.
namespace workingFolders {

// The record's name in the data folder.
inline const QString kFileName = QStringLiteral(".working-folders");
// The mark's name inside a working folder.
inline const QString kMarkName = QStringLiteral(".cantavo-working-folder");

// One working folder, noted in the record as it is constructed: make it (make(),
// or the caller's own mkdir followed by made()) only after. Removed with all it
// holds when the holder goes, unless it was placed().
class WorkingFolder {
 public:
  explicit WorkingFolder(const fw::FolderItem& folder);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  const fw::FolderItem& folder() const { return mFolder; }
  // Makes the folder (its parent must exist; one already there is not made) and
  // records it; false when it could not be made.
  bool make();
  // The caller has just made the folder: marked, and its identity goes into the record.
  void made();
  // Removes the folder with everything in it, when it is still the one made here
  // (a link in its place is never followed), and forgets it. A folder never made
  // here is only forgotten. Runs once; safe to call from a stop hook, without the
  // event loop.
  void remove();
  // The folder has been renamed to `at` (it is in place): its mark goes, and it is
  // forgotten, never removed.
  void placed(const fw::FolderItem& at);

 private:
  fw::FolderItem mFolder;
  QByteArray mReal;  // the path recorded and checked
  QByteArray mToken;
  QByteArray mIdentity;  // "device:inode" once made
  bool mMarked = false;
  bool mOpen = false;
};

// A package about to be renamed to `aside` to make room for its replacement: noted in
// the record and marked before it is moved, so that a kill at any moment leaves
// nothing the record does not name. A link at `current` is not noted (it goes as a
// link). Kept when the holder goes without remove().
class Aside {
 public:
  Aside(const fw::FolderItem& current, const fw::FolderItem& aside);
  ~Aside();
  Aside(const Aside&) = delete;
  Aside& operator=(const Aside&) = delete;

  // The replacement is in place: removes what was moved aside (a link as a link);
  // true when nothing of it is left.
  bool remove();
  // It stays, back at `current` or kept at `aside` on purpose: its mark goes, and it is
  // forgotten, never removed.
  void keep();

 private:
  fw::FolderItem mCurrent;
  fw::FolderItem mAside;
  QByteArray mReal;  // mAside's real path, recorded
  QByteArray mToken;
  QByteArray mIdentity;
  bool mOpen = false;
};

// At the start, before any command can make a folder: takes the folders the record
// still names from runs before (the record compacted to them), to be settled later.
// Cheap: nothing is removed here. Once a run: what the record names later is this run's.
void takeLeftOver();
// Once the window shows: settles what takeLeftOver took (nothing when it has not been
// called since the last removal) on a thread of its own (a large
// leftover takes seconds), each outcome logged and noted in the record on the GUI
// thread as it comes.
void startRemovingLeftOver();
// Whether that removal is under way.
bool removingLeftOver();
// At the program's end: stops the removal under way after the item in hand (what is
// left stays named for a later start) and notes what it did. Returns at once when none
// runs.
void stopRemovingLeftOver();
// The same at once, on this thread: removes each folder the record names that is
// proved a working folder as noted (see above), puts back a package moved aside whose
// place stayed empty, logs what it leaves alone. Returns how many were removed.
int removeLeftOver();

// The record's path (for tests).
QString recordPath();

}  // namespace workingFolders
