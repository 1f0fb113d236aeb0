/*
 * Builds two file-type objects and keeps them in globals that the accessors share out. Until
 * Initialize has run, both accessors return null pointers and the list is empty.
 */
#include "app/FileTypes.h"

namespace FileTypes {

std::shared_ptr<fw::FileType> pAny;
std::shared_ptr<fw::FileType> pPlaylistFolder;
std::vector<std::shared_ptr<fw::FileType>> pAllFileTypes;

std::shared_ptr<fw::FileType> Any() { return pAny; }

std::shared_ptr<fw::FileType> PlaylistFolder() { return pPlaylistFolder; }

void Initialize() {
  pAllFileTypes.clear();  // runs once per process; a second run must not list the types twice
  // Each run makes new objects, so a pointer handed out before a second run goes on naming the old
  // one.
  pAny = std::make_shared<fw::FileType>();
  pAny->Name = QStringLiteral("special/any");
  pAny->Extensions = QString();
  pAny->MacType = QStringLiteral("????");
  pAny->MacCreator = QStringLiteral("????");
  pAny->MIMEType = QString();
  pAny->Imported = true;
  pAny->ConformsTo = QString();
  pAllFileTypes.push_back(pAny);

  pPlaylistFolder = std::make_shared<fw::FileType>();
  pPlaylistFolder->Name = QStringLiteral("Cantavo Package Playlist");
  pPlaylistFolder->Extensions = QStringLiteral("cvpp");
  pPlaylistFolder->MacType = QStringLiteral("CVPP");
  pPlaylistFolder->MacCreator = QString();
  pPlaylistFolder->MIMEType = QString();
  pPlaylistFolder->Imported = false;
  pPlaylistFolder->ConformsTo = QStringLiteral("public.folder");
  pPlaylistFolder->UTI = QStringLiteral("org.cantavo.cantavo2.playlist-package");
  // The list holds the same object as the global, so a change through either shows in both.
  pAllFileTypes.push_back(pPlaylistFolder);
}

}  // namespace FileTypes
