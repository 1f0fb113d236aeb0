#include "library/playlistsListModel.h"

#include <QSet>

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistKeys.h"
#include "library/playlistStorage.h"
#include "platform/framework/XmlDocument.h"

namespace playlistsListModel {

std::vector<Entry> packages(const fw::FolderItem& library) {
  std::vector<Entry> entries;
  if (!library.IsValid() || !library.IsFolder() || !library.IsReadable()) {
    modReusableMethods::debug(QStringLiteral("Error loading playlists - Folder unreadable"));
    return entries;
  }
  // Names from the index first, in its order (a name twice counts once), then
  // every other package; only plain names that are packages of this folder.
  QStringList order;
  QSet<QString> seen;
  const fw::FolderItem indexFile = library.Child(QStringLiteral("index"));
  modReusableMethods::debug(QStringLiteral("Library location: ") + library.URLPath());
  if (indexFile.Exists()) {
    const QString text = modReusableMethods::fileToString(indexFile);
    for (const QString& name : playlistKeys::splitLines(text)) {
      if (playlistKeys::isPlainFileName(name) && !seen.contains(name)) {
        seen.insert(name);
        order << name;
      }
    }
  }
  const int count = library.Count();
  modReusableMethods::debug(QStringLiteral("Exiting playlists: ") + QString::number(count));
  for (int i = 1; i <= count; ++i) {
    const QString name = library.Item(i).Name();
    if (!seen.contains(name)) {
      seen.insert(name);
      order << name;
    }
  }
  for (const QString& name : order) {
    if (!name.toLower().endsWith(QLatin1String(".cvpp"))) {
      continue;
    }
    const fw::FolderItem pkg = library.Child(name);
    const fw::FolderItem doc = pkg.Child(QStringLiteral("index.xml"));
    // A link is no package of the library, whatever it points to.
    if (!playlistStorage::isOwnPackage(pkg)) {
      continue;
    }
    modReusableMethods::debug(QStringLiteral("Check for playlist index: ") + doc.URLPath());
    // The open playlist's document is mostly one of these (at start-up the
    // working package, often large): when its file is unchanged since it was
    // read, its name is taken from it rather than parsing the file again.
    const fw::XmlDocument* open = general::currentPlaylist.get();
    QString title;
    playlistStorage::ListedDocument parsed;
    if (open && open->IsLoadedFromUnchanged(doc.NativePath())) {
      title = open->DocumentElement().GetAttribute(QStringLiteral("name"));
    } else {
      try {
        // The first playlist listed is the one start-up opens: it is read whole, once.
        parsed = playlistStorage::readListed(doc.NativePath(), entries.empty());
        title = parsed.doc->DocumentElement().GetAttribute(QStringLiteral("name"));
      } catch (const fw::XmlException&) {
        continue;  // a damaged package gets no row
      }
    }
    if (title.isEmpty()) {
      // A playlist without a name is listed only when it is the working
      // package: listed, it opens rather than being replaced by a new one.
      if (name != playlistStorage::kWorkingPackage) {
        continue;
      }
      title = name.left(name.size() - 5);
    }
    if (entries.empty() && parsed.doc) {
      playlistStorage::keepParsed(std::move(parsed));
    }
    entries.push_back({name, title});
  }
  playlistStorage::dropReadAhead();  // when it was of no package read here
  return entries;
}

void readFirstAhead(const fw::FolderItem& library) {
  if (!library.IsValid() || !library.IsFolder()) {
    return;
  }
  const fw::FolderItem indexFile = library.Child(QStringLiteral("index"));
  if (!indexFile.Exists()) {
    return;
  }
  for (const QString& name :
       playlistKeys::splitLines(modReusableMethods::fileToString(indexFile))) {
    if (!playlistKeys::isPlainFileName(name) || !name.toLower().endsWith(QLatin1String(".cvpp"))) {
      continue;
    }
    const fw::FolderItem pkg = library.Child(name);
    if (playlistStorage::isOwnPackage(pkg)) {
      playlistStorage::readAhead(pkg.Child(QStringLiteral("index.xml")).NativePath());
      return;
    }
  }
}

Working keepWorkingIfUnreadable(const fw::FolderItem& library) {
  const fw::FolderItem working = library.Child(playlistStorage::kWorkingPackage);
  if (!working.IsFolder() || working.Count() == 0 || playlistStorage::packageReadable(working)) {
    return Working::Usable;
  }
  return playlistStorage::keepAside(working).isEmpty() ? Working::CannotMove : Working::KeptAside;
}

QString indexText(const QStringList& folders) {
  QString text;
  for (const QString& folder : folders) {
    text += folder + QLatin1Char('\n');
  }
  return text;
}

}  // namespace playlistsListModel
