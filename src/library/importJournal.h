#pragma once

#include <QString>

namespace fw {
class Dictionary;
class FolderItem;
}  // namespace fw

// The record an import keeps of the copies it makes in a package's Media
// folder, so that a copy whose track never reached the saved document does
// not stay behind when the program is killed: the import names each copy in
// the package's hidden journal file before it writes it, and removes the
// journal once the document that lists the copies has been saved. When the
// package is next opened, the copies the journal names that the document does
// not list are removed, and the journal with them. Only the names the import
// wrote are ever touched, and only those of its own form (the digits of a
// track identifier, a full stop and the file type). GUI thread only.
namespace importJournal {

// The journal's name in the package folder.
inline const QString kFileName = QStringLiteral(".importing");

// True when name is a copy's name as the import makes it: 15 to 19 digits, a
// full stop and a type of letters and digits.
bool isCopyName(const QString& name);

class Journal {
 public:
  // Opens (creates, or adds to) the journal of `package`. A journal that
  // cannot be written is logged, and the import goes on without it.
  explicit Journal(const fw::FolderItem& package);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Records `copyName` before the copy is written.
  void note(const QString& copyName);
  // The document listing the copies has been saved: the journal goes.
  void finish();

 private:
  QString mPath;
  int mFd = -1;
};

// Applies the journal of `package` (if any) against `dic`, the playlist just
// read from that package's document: each named copy that no track of dic
// names as its file is removed from Media when it is a regular file there
// (a link is left, and a Media that is a link is not looked into), then the
// journal is removed. Returns the number of files removed.
int recover(const fw::FolderItem& package, const fw::Dictionary& dic);

}  // namespace importJournal
