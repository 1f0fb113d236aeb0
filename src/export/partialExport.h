#pragma once

#include <QString>

#include <sys/types.h>

#include "platform/framework/FolderItem.h"

// The file an export writes before it takes its target's place. Where the
// target's file system allows it, that file has no name until it is complete
// (it is made in the target's folder with O_TMPFILE and linked in at the end),
// so a program killed while it writes leaves nothing behind. Elsewhere it is a
// hidden file beside the target, held locked while it is written and entered
// (device, inode, time of birth and path) in the program's record of its
// partial exports: the
// next export removes what a killed one left, and never a file the record does
// not name as ours. GUI thread only.
namespace partialExport {

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile() { discard(); }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Makes the file that is to take target's place. False when none can be
  // made; nothing is then left.
  bool create(const fw::FolderItem& target);
  bool isNull() const { return mFd < 0; }
  // Whether it has no name (it is in no folder's listing).
  bool isUnnamed() const { return isNull() ? false : mNamed.isEmpty(); }
  // Where the export writes it.
  QString writePath() const;
  // The written file takes target's place in one step. Raises
  // fw::FileReplaceException when it cannot; the file is then still ours to
  // discard.
  void commit(const fw::FolderItem& target);
  // Removes the file (nothing once committed).
  void discard();

 private:
  int mFd = -1;       // open (and, named, locked) while it is ours
  QString mNamed;     // the hidden file's path, or empty: no name
  dev_t mDevice = 0;  // the named file's, as recorded
  ino_t mInode = 0;
  unsigned long long mBorn = 0;
};

// Whether an unnamed file is tried first: true unless a test turns it off to
// take the named way a file system without O_TMPFILE takes.
void setUnnamedAllowed(bool allowed);

// Removes the partial exports the record names that a killed program left:
// each only while its path still leads to the very file recorded and no
// export holds it. The record then keeps only those held. Returns how many
// files went.
int removeStale();

// The record of partial exports in the program's data folder.
fw::FolderItem recordFile();

}  // namespace partialExport
