/*
 * Turns files and folders into bookmark strings and back, and hands out access tokens for the
 * restored ones. Creating writes either a path record (kind 1) or plain path text (kind 2).
 * Restoring a kind 1 string also puts the item into a process-wide registry, and that entry is
 * what startAccessing later looks up. So an item must be restored before its token can be open;
 * without an entry the token is empty.
 */
#include "app/securityScopedBookmarks.h"

#include <QDir>
#include <QFileInfo>
#include <map>

#include "app/bookmarkFormat.h"
#include "app/modReusableMethods.h"
#include "platform/framework/NilObjectException.h"

namespace securityScopedBookmarks {

QString lastError;
int museSecutiryScopedBookmarks = 0;

namespace {

// The function-local static is built on first use, so the registry does not depend on the
// initialization order of other source files.
std::map<QString, std::shared_ptr<simpleCFURLRef>>& registry() {
  static std::map<QString, std::shared_ptr<simpleCFURLRef>> entries;
  return entries;
}

// Entries are found by the item's URL path in one fixed form: a folder's URL
// ends in "/" only while it exists, and an item that went away must still
// find its entry (and then be refused).
QString registryKey(const fw::FolderItem& item) { return urlPathOf(item.NativePath()); }

// The first id is 1. resetForTest leaves the counter running, so entries made after a reset still
// get new numbers.
quint64 nextId() {
  static quint64 id = 0;
  return ++id;
}

}  // namespace

// The check runs at each opening, not at registration, so an entry whose file has gone stays
// registered and is refused here.
std::shared_ptr<CFURLSecurityAccess> simpleCFURLRef::startAccessing() {
  // No sandbox here: the access is open when the item can be reached.
  const QFileInfo info(NativePath);
  if (!info.exists() || !info.isReadable()) {
    return nullptr;
  }
  modReusableMethods::debug(QStringLiteral("Access opened \"") + URLPath + QStringLiteral("\" (") +
                            QString::number(Id) + QLatin1Char(')'));
  // weak_from_this needs the entry to be owned by a shared_ptr, as the registry's are; otherwise
  // the token would be closed from birth. The weak reference also means a token never keeps an
  // entry alive.
  return std::make_shared<CFURLSecurityAccess>(weak_from_this());
}

CFURLSecurityAccess::~CFURLSecurityAccess() { stopAccessing(); }

void CFURLSecurityAccess::stopAccessing() {
  // The lock fails for an empty token, one already closed, or one whose entry was destroyed; all
  // of these return without a log line.
  const std::shared_ptr<simpleCFURLRef> entry = Ref.lock();
  if (!entry) {
    return;
  }
  modReusableMethods::debug(QStringLiteral("Access closed \"") + QString::number(entry->Id) +
                            QLatin1Char('"'));
  // Dropping the reference makes a second call, including the destructor's, return at the lock
  // above.
  Ref.reset();
}

bool useSecutiryScopedBookmarks() {
  if (museSecutiryScopedBookmarks == 0) {
    // Our kind-01 record needs no system support: every system qualifies.
    museSecutiryScopedBookmarks = 1;
  }
  return museSecutiryScopedBookmarks == 1;
}

QString createBookmarkData(const fw::FolderItem& item, const fw::FolderItem& relativeFolder) {
  if (item.IsNull()) {
    throw fw::NilObjectException();
  }
  // Held until the function returns, so access spans the encoding below. The result is not
  // checked: a null or empty token does not stop the bookmark from being made.
  const AccessToken hold = startAccessing(item);
  lastError.clear();
  int kind = 0;
  QByteArray data;
  if (useSecutiryScopedBookmarks()) {
    if (!item.IsValid()) {
      lastError = QStringLiteral("Unable to get a CFURLRef for the file \"") + item.Name() +
                  QLatin1Char('"');
    } else {
      data = encodePathRecord(item.NativePath());
      kind = 1;
    }
  }
  // Reached with kind 0 when the gate is off or the item is not valid, so a string is still
  // produced. Relative to /a/b, the item /a/c/x.mp3 is saved as "../c/x.mp3".
  if (kind == 0) {
    // The framework's save data: the path, relative to the folder when given.
    const QString path = relativeFolder.IsValid()
                             ? QDir(relativeFolder.NativePath()).relativeFilePath(item.NativePath())
                             : item.NativePath();
    data = path.toUtf8();
    kind = 2;
  }
  return composeBookmarkString(item.URLPath(), kind, data);
}

fw::FolderItem restoreFileFromBookmarkData(const QString& text,
                                           const fw::FolderItem& relativeFolder) {
  const ParsedBookmark parsed = parseBookmarkString(text);
  fw::FolderItem item;
  if (parsed.hasMarker && parsed.kind == 2) {
    const QString saved = QString::fromUtf8(parsed.data);
    QString path;
    // An empty text would resolve to the base folder itself, and a path cannot hold a NUL
    // character; both leave path empty and so count as a failure.
    if (!saved.isEmpty() && !saved.contains(QChar(0))) {
      const QString base =
          relativeFolder.IsValid() ? relativeFolder.NativePath() : QDir::currentPath();
      // An absolute saved path is returned unchanged, so the base matters only for relative ones.
      path = QDir(base).absoluteFilePath(saved);
    }
    if (!path.isEmpty() && QFileInfo::exists(path)) {
      item = fw::FolderItem(path);
    } else {
      lastError = QStringLiteral("Failed to restore bookmark from FW Save Data.");
    }
  } else if (parsed.hasMarker && parsed.kind == 1 && useSecutiryScopedBookmarks()) {
    QString error;
    const std::optional<QString> path = decodePathRecord(parsed.data, &error);
    if (!path) {
      lastError = QStringLiteral("Error Resolving BookmarkData: ") + error;
    } else {
      item = fw::FolderItem(*path);
      const QString key = registryKey(item);
      auto& entries = registry();
      // Restoring the same item again keeps the first entry and its id, so tokens already open on
      // it stay open.
      if (entries.find(key) == entries.end()) {
        entries.emplace(
            key, std::make_shared<simpleCFURLRef>(item.URLPath(), item.NativePath(), nextId()));
      }
    }
  }
  // Shared fallback for plain URL paths, unknown kinds and failed restores. lastError keeps its
  // text even when the fallback finds an item.
  if (item.IsNull()) {
    const QString path = localPathOfUrl(parsed.urlPath);
    if (!path.isEmpty()) {
      item = fw::FolderItem(path);
    }
  }
  return item;
}

std::shared_ptr<simpleCFURLRef> findBookmarkRef(const fw::FolderItem& item) {
  if (!item.IsValid()) {
    return nullptr;
  }
  auto& entries = registry();
  const auto it = entries.find(registryKey(item));
  return it == entries.end() ? nullptr : it->second;
}

AccessToken startAccessing(const fw::FolderItem& item) {
  if (item.IsNull()) {
    throw fw::NilObjectException();
  }
  const std::shared_ptr<simpleCFURLRef> entry = findBookmarkRef(item);
  if (!entry) {
    return std::make_shared<CFURLSecurityAccess>();
  }
  return entry->startAccessing();
}

void resetForTest() {
  // Destroying the entries also expires tokens still held elsewhere: their isOpen turns false and
  // they log no closing line.
  registry().clear();
  lastError.clear();
  museSecutiryScopedBookmarks = 0;
}

}  // namespace securityScopedBookmarks
