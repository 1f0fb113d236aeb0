#pragma once

#include <QString>
#include <memory>

#include "platform/framework/FolderItem.h"

// Keeps the program's hold on files and folders chosen outside its own
// folders: bookmark strings (form in app/bookmarkFormat.h) that survive
// restarts, and access tokens whose lifetime is the access.
//
// On this platform there is no sandbox: a kind-01 bookmark carries our own
// record of the path, and opening access checks that the item can be
// reached. Items restored from a kind-01 bookmark are registered by their
// URL path; only registered items give real tokens.
//
// GUI thread only; the registry and lastError are process-wide and unguarded.
namespace securityScopedBookmarks {

// One registry entry: a resolved item, kept until the process ends.
class simpleCFURLRef : public std::enable_shared_from_this<simpleCFURLRef> {
 public:
  simpleCFURLRef(const QString& urlPath, const QString& nativePath, quint64 id)
      : URLPath(urlPath), NativePath(nativePath), Id(id) {}
  virtual ~simpleCFURLRef() = default;

  // A token holding one access to the entry's item, or nullptr when the item
  // cannot be reached (the system refuses the access).
  virtual std::shared_ptr<class CFURLSecurityAccess> startAccessing();

  QString URLPath;
  QString NativePath;
  quint64 Id;  // tells entries apart in the debug lines
};

// An access token. An empty token (no entry) is closed from birth. The access
// ends exactly once: at stopAccessing or when the last reference goes.
class CFURLSecurityAccess {
 public:
  CFURLSecurityAccess() = default;
  explicit CFURLSecurityAccess(std::weak_ptr<simpleCFURLRef> ref) : Ref(std::move(ref)) {}
  virtual ~CFURLSecurityAccess();
  CFURLSecurityAccess(const CFURLSecurityAccess&) = delete;
  CFURLSecurityAccess& operator=(const CFURLSecurityAccess&) = delete;

  virtual void stopAccessing();
  bool isOpen() const { return !Ref.expired(); }

  std::weak_ptr<simpleCFURLRef> Ref;
};

using AccessToken = std::shared_ptr<CFURLSecurityAccess>;

// The module's diagnostic text (nothing else reads it).
extern QString lastError;

// The cached answer of the system gate: 0 not asked yet, 1 kind-01
// bookmarks are used, 2 they are not.
extern int museSecutiryScopedBookmarks;

// Whether security-scoped bookmarks (kind 01) are made on this system. Asks
// once per run and answers from museSecutiryScopedBookmarks afterwards.
bool useSecutiryScopedBookmarks();

// The bookmark string of the item, never empty. Raises fw::NilObjectException
// for a Nil item.
QString createBookmarkData(const fw::FolderItem& item,
                           const fw::FolderItem& relativeFolder = fw::FolderItem());

// The item a bookmark string or plain URL path names; a Nil item when the text
// names no local item. Kind-01 data we cannot read (made on another system)
// falls back to the URL path in front of the marker.
fw::FolderItem restoreFileFromBookmarkData(const QString& text,
                                           const fw::FolderItem& relativeFolder = fw::FolderItem());

// Opens access to the item: an empty token for an item that did not come from
// a kind-01 bookmark, nullptr when the access is refused. Raises
// fw::NilObjectException for a Nil item.
AccessToken startAccessing(const fw::FolderItem& item);

// The registry entry under the item's URL path, or nullptr.
std::shared_ptr<simpleCFURLRef> findBookmarkRef(const fw::FolderItem& item);

// Test seam: forgets the registry, lastError and the gate's answer.
void resetForTest();

}  // namespace securityScopedBookmarks
