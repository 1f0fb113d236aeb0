#pragma once

#include <QByteArray>
#include <QString>

#include "platform/framework/FolderItem.h"

// The program's record of the working folders it makes (a package built beside
// its target by an export, a package copied in by an import, a conversion's new
// package), so that one a kill leaves behind is removed at the next start, and
// nothing else ever is.
//
// The record is a file of its own in the program's data folder. A folder's full
// path goes into it, on the disk (the file flushed, then the data folder when the
// file is new), before the folder is made; once made, its identity (device and
// file number) follows. A folder that has been put in place under another name,
// or removed, is forgotten. The next start removes exactly the folders the record
// still names: each only when its path is still a folder itself (no link is
// followed) and, where the record holds one, of the same identity; then the record
// goes. No folder is ever chosen by the look of its name.
//
// Appends only, one write per line, so a kill leaves whole lines or a last one cut
// short that names nothing. GUI thread only.
namespace workingFolders {

// The record's name in the data folder.
inline const QString kFileName = QStringLiteral(".working-folders");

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
  // Makes the folder (its parent must exist) and records it; false when it could not
  // be made.
  bool make();
  // The caller has made the folder: its identity goes into the record.
  void made();
  // Removes the folder with everything in it, when it is still the one made here
  // (a link in its place is never followed), and forgets it. Runs once; safe to call
  // from a stop hook, without the event loop.
  void remove();
  // The folder has taken another name (it is in place): forgotten, never removed.
  void placed();

 private:
  fw::FolderItem mFolder;
  QByteArray mIdentity;  // "device:inode" once made
  bool mOpen = false;
};

// Removes `aside`, a package just replaced and moved aside (a link there as a link),
// named in the record while it goes: a kill meanwhile leaves the rest to the next start.
// True when nothing of it is left.
bool removeReplaced(const fw::FolderItem& aside);

// At the start, before any command can make a folder: removes each folder the record
// names that is still there as noted, then clears the record. Returns how many were
// removed.
int removeLeftOver();

// The record's path (for tests).
QString recordPath();

}  // namespace workingFolders
