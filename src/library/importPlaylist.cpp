#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <optional>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "library/packageCopy.h"
#include "library/playlistDocument.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/progressHost.h"
#include "library/trackClipboard.h"
#include "library/workingFolders.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/XmlDocument.h"

namespace {

const QString& kWorking = playlistStorage::kWorkingPackage;

// How often a package's copy gives the window a turn: about once a frame.
constexpr qint64 kTurnEveryMs = 16;

// Bookmarks inside a package from elsewhere would point the player at files
// outside it: the imported copy keeps only its own Media files.
void clearBookmarks(const fw::FolderItem& indexXml) {
  fw::XmlDocument doc;
  try {
    doc.LoadFile(indexXml.NativePath());
  } catch (const fw::XmlException&) {
    return;  // opening the playlist reports the damaged document
  }
  bool changed = false;
  for (fw::XmlNode t = doc.DocumentElement().FirstChild(); !t.isNull(); t = t.NextSibling()) {
    const char* b = t.rawAttribute("bookmark");
    if (b && *b) {
      t.SetAttribute("bookmark", QString());
      changed = true;
    }
  }
  if (!changed) {
    return;
  }
  QString text;
  try {
    text = doc.ToString();
  } catch (const fw::XmlException&) {
    return;  // a root element XML cannot name: opening the playlist refuses it
  }
  modReusableMethods::stringToFile(indexXml, text);
}

// A free sibling name in the library for a folder on its way in or out.
fw::FolderItem siblingFolder(const QString& purpose) {
  for (int n = 0;; ++n) {
    const fw::FolderItem f =
        general::fileLibrary.Child(QStringLiteral(".%1-%2-%3-%4")
                                       .arg(kWorking, purpose)
                                       .arg(QDateTime::currentMSecsSinceEpoch())
                                       .arg(n));
    if (!f.Exists()) {
      return f;
    }
  }
}

}  // namespace

namespace playlistPackages {

fw::FolderItem asideFolder(const QString& purpose) { return siblingFolder(purpose); }

Replaced replaceWorking(const fw::FolderItem& incoming) {
  fw::FolderItem working = general::fileLibrary.Child(kWorking);
  // The playing track's file lives in the package about to go, and so may
  // the clipboard's.
  playerModule::unloadTrack();
  trackClipboard::keepClipboardMedia(working);
  fw::FolderItem old;
  // A link in the working package's place goes aside as a link (and is
  // removed as one below): what it points to is never touched.
  if (QFileInfo(working.NativePath()).isSymLink() || (working.Exists() && working.IsFolder())) {
    old = siblingFolder(QStringLiteral("old"));
  }
  // The package replaced is in the record, marked, before it is moved aside.
  std::optional<workingFolders::Aside> aside;
  if (old.IsValid()) aside.emplace(working, old);
  switch (packageCopy::placeFolder(incoming.NativePath(), working.NativePath(),
                                   old.IsValid() ? old.NativePath() : QString())) {
    case packageCopy::Placed::asideFailed:
      general::DeleteEntireFolder(incoming, false);
      return Replaced::oldNotRemoved;
    case packageCopy::Placed::notPlaced:
      general::DeleteEntireFolder(incoming, false);
      return Replaced::newNotMoved;
    case packageCopy::Placed::placedUnflushed:
      if (old.IsValid()) {
        // Kept on purpose: forgotten by the record, never removed.
        aside->keep();
        modReusableMethods::debug(
            QStringLiteral("The playlist package's name could not be flushed; the replaced one "
                           "is kept as ") +
            old.NativePath());
      }
      return Replaced::done;
    case packageCopy::Placed::done:
      break;
  }
  if (old.IsValid() && !aside->remove()) {
    modReusableMethods::debug(QStringLiteral("Could not remove the replaced playlist package"));
  }
  return Replaced::done;
}

void openWorking() {
  ListsView& lists = listsView::current();
  lists.clearPlaylists();
  lists.addPlaylistHeading(QStringLiteral("PLAYLISTS"));
  trackList::populatePlaylistNew();
  for (int r = 0; r < lists.playlistCount(); ++r) {
    if (lists.playlistTag(r) == kWorking) {
      lists.selectPlaylist(r);
      playerModule::unloadTrack();
      general::currentPlaylistItem = lists.playlistTag(r);
      general::loadPlaylist(general::currentPlaylistItem);
    }
  }
}

void importPackage(const fw::FolderItem& chosen) {
  if (!chosen.IsValid() || !chosen.Exists()) {
    return;
  }
  // A package is a folder named "<name>.cvpp" holding index.xml.
  if (!chosen.IsFolder() || !chosen.Name().endsWith(QLatin1String(".cvpp"), Qt::CaseInsensitive) ||
      !chosen.Child(QStringLiteral("index.xml")).Exists()) {
    fw::MessageBox(chosen.Name() + QStringLiteral(" does not appear to be a valid playlist."));
    return;
  }
  general::checkCreateFolders();
  fw::FolderItem working = general::fileLibrary.Child(kWorking);
  // Importing the working package (or a folder inside it, or one that holds
  // the library) would delete or swallow what it copies.
  if (chosen.IsSameOrInside(working) || general::fileLibrary.IsSameOrInside(chosen)) {
    fw::MessageBox(QStringLiteral("This playlist is already in your library."));
    return;
  }
  // A document no playlist reaches is refused before anything is copied or saved.
  if (QFileInfo(chosen.Child(QStringLiteral("index.xml")).NativePath()).size() >
      static_cast<qint64>(playlistDocument::kMostDocumentBytes)) {
    fw::MessageBox(QStringLiteral("There was an error importing the playlist."));
    return;
  }
  if (general::boolDirty) {
    general::clearSearch();
    general::savePlaylist();
  }

  // Copy beside the working package first; only a complete copy replaces it.
  // The copy is read whole as a playlist before anything is swapped: a
  // package that does not open never replaces the working one.
  // The copy is noted in the program's record before it is made, so that a kill leaves
  // nothing the next start does not remove.
  workingFolders::WorkingFolder copy(siblingFolder(QStringLiteral("import")));
  const fw::FolderItem& incoming = copy.folder();
  // The window repaints between the files, and a quit stops the copy after the file in
  // hand; the copy made so far goes. When the display has gone the copy never comes back
  // from its turn: the copy goes from the hook.
  bool stopped = false;
  fw::BusyCommand command;
  command.setStop([&stopped] { stopped = true; }, [&copy] { copy.remove(); });
  QElapsedTimer sinceTurn;
  sinceTurn.start();
  const auto going = [&] {
    if (sinceTurn.elapsed() >= kTurnEveryMs) {
      progressHost::yieldOnce();
      sinceTurn.restart();
    }
    return !stopped;
  };
  QStringList skipped;
  // Made, marked and identified in the record before anything is copied into it.
  const int copied = copy.make() ? packageCopy::copyFolderInto(
                                       chosen.NativePath(), incoming.NativePath(), &skipped, going)
                                 : 1;
  if (stopped) {
    copy.remove();
    modReusableMethods::debug(QStringLiteral("Playlist import stopped; its copy removed"));
    return;
  }
  if (copied != 0 || !playlistStorage::packageReadable(incoming)) {
    copy.remove();
    fw::MessageBox(QStringLiteral("There was an error importing the playlist."));
    return;
  }
  clearBookmarks(incoming.Child(QStringLiteral("index.xml")));

  switch (replaceWorking(incoming)) {
    case Replaced::done:
      copy.placed(general::fileLibrary.Child(kWorking));
      break;
    case Replaced::oldNotRemoved:
      fw::MessageBox(QStringLiteral("Error removing existing playlist file."));
      return;
    case Replaced::newNotMoved:
      fw::MessageBox(QStringLiteral("There was an error importing the playlist."));
      return;
  }
  if (!skipped.isEmpty()) {
    fw::MessageBox(
        QStringLiteral(
            "These items of the playlist are not regular files and were not imported:\n") +
        skipped.join(QLatin1Char('\n')));
  }
  openWorking();
}

}  // namespace playlistPackages

namespace general {

void importPlaylist() {
  const fw::FolderItem chosen =
      fw::selectFolder(QStringLiteral("Choose a playlist package (.cvpp)"));
  playlistPackages::importPackage(chosen);
}

}  // namespace general
