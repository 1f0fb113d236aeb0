#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace fw {

// A file or folder of the file system, by path. A value type: copies name the
// same path. A default-constructed item is the framework's Nil (IsNull()).
//
// Error codes (LastErrorCode, set by every operation that can fail):
//   0 ok, 101 not found, 102 access denied, 103 out of memory, 104 in use,
//   105 invalid name (also: destination exists, or an item made from a bad
//   Child name).
// GUI thread or any single thread; no shared state.
class FolderItem {
 public:
  enum Error {
    NoError = 0,
    NotFound = 101,
    AccessDenied = 102,
    OutOfMemory = 103,
    InUse = 104,
    InvalidName = 105
  };
  // The error code of an errno value: 0 for 0, one of the codes above for the
  // causes they stand for (a full disk or quota counts as out of memory, a
  // folder in place of a file as in use); any other value is returned as it
  // is. Every file operation of the program maps errno through this.
  static int CodeOfErrno(int err);

  FolderItem() = default;
  // An absolute path (a relative one is taken against the current folder).
  explicit FolderItem(const QString& path);

  bool IsNull() const { return mPath.isEmpty() && !mInvalid; }
  explicit operator bool() const { return !IsNull(); }
  // False for an item made from a name that would leave its folder.
  bool IsValid() const { return !mPath.isEmpty() && !mInvalid; }

  // The entry named `name` inside this folder. `name` is one name component:
  // an empty name, ".", "..", or one holding "/" or a NUL gives an invalid
  // item (IsValid() false, LastErrorCode 105) that every operation refuses,
  // so no caller can be led outside the folder.
  FolderItem Child(const QString& name) const;
  FolderItem Parent() const;

  bool Exists() const;
  bool IsFolder() const;
  bool IsReadable() const;
  QString Name() const;
  QString DisplayName() const;
  QString NativePath() const { return mPath; }
  // file:// URL, percent-encoded; folders end in "/".
  QString URLPath() const;
  int64_t Length() const;

  // Entries of a folder, sorted by name; Item counts from 1 as the framework
  // does (Item(0) and out-of-range indexes give a Nil item). Count lists the
  // folder afresh and keeps the listing in this item; Item walks the kept
  // listing (listing the folder once when there is none), so a walk over n
  // entries lists the folder once. Call Count again to see later changes.
  int Count() const;
  FolderItem Item(int index) const;

  // Each returns true on success and sets LastErrorCode.
  bool CreateAsFolder();
  // Deletes a file or an empty folder.
  bool Delete();
  // dest: an existing folder (the item keeps its name inside it) or the new
  // path. An existing destination is not replaced (105). After a move this
  // item names the new place.
  bool MoveFileTo(const FolderItem& dest);
  bool CopyFileTo(const FolderItem& dest);

  int LastErrorCode() const { return mLastError; }

  // The item at a path in the classic colon-separated form ("Disk:Folder:
  // File"), mapped by the rules of ClassicPath.h; an invalid item (105) when
  // the path is refused.
  static FolderItem FromClassicPath(const QString& classicPath);

  // Whether the item is a symbolic link (the link itself, not what it names).
  bool IsAlias() const;
  // The item that this one names once every link on its path is followed,
  // provided that lies inside `package` (or is it), links in the package's own
  // path followed too. Otherwise an invalid item: 105 when it leads outside
  // the package, 101 when it or the package does not exist (a broken link).
  FolderItem ResolvedWithin(const FolderItem& package) const;
  // Whether this item is `folder` or lies inside it, both made absolute and
  // the links in their existing parts followed; a part that does not exist
  // yet is taken as written. False when either item is invalid.
  bool IsSameOrInside(const FolderItem& folder) const;

  bool operator==(const FolderItem& other) const {
    return mPath == other.mPath && mInvalid == other.mInvalid;
  }

 private:
  static FolderItem invalidItem();
  // The checks MoveFileTo and CopyFileTo share: this item valid and present, dest
  // valid, and nothing yet at the place the item would take (inside dest when it is
  // a folder, else dest itself). Gives that place, or sets the error and nothing.
  std::optional<QString> transferTarget(const FolderItem& dest);
  bool refuseInvalid();

  // The entry names Count or Item listed last; shared by copies, replaced
  // (never changed) by the next listing.
  std::shared_ptr<const QStringList> listing() const;
  mutable std::shared_ptr<const QStringList> mListing;

  QString mPath;
  bool mInvalid = false;
  int mLastError = 0;
};

}  // namespace fw
