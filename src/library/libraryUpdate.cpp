/*
 * Carries the playlists of the older "Playlists" folder over into library packages. Each XML
 * document there is either opened and exported, or copied as the index.xml of a new package,
 * depending on boolLibCopy. The old order list is then rewritten with package names, and the
 * preferences are marked with the new layout last. A playlist that fails adds a line to
 * strUpdateErrors and the loop goes on with the next.
 */
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/frmProgress.h"
#include "library/listsView.h"
#include "library/packageCopy.h"
#include "library/playlistKeys.h"
#include "library/playlistPackages.h"
#include "library/playlistStorage.h"
#include "library/progressHost.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/RuntimeException.h"

namespace general {

void libraryUpdate() {
  const QString nl = QStringLiteral("\n");
  general::strUpdateErrors.clear();
  const fw::FolderItem appData = general::appDataFolder();
  const fw::FolderItem old = appData.Child(QStringLiteral("Playlists"));

  // Cuts four characters blindly, so it is only for names isXml has accepted: "Mix.xml" gives
  // "Mix.cvpp".
  auto packageFor = [](const QString& fileName) {
    return general::fileLibrary.Child(fileName.left(fileName.size() - 4) + QStringLiteral(".cvpp"));
  };
  // The length test turns away a bare ".xml", which would leave a package without a name. The type
  // is matched in either case.
  auto isXml = [](const QString& fileName) {
    return fileName.size() > 4 && fileName.right(4).toLower() == QLatin1String(".xml") &&
           playlistKeys::isPlainFileName(fileName);
  };

  if (general::boolLibCopy) {
    // Edits of the working playlist are saved before the migration opens the
    // older playlists in its place.
    if (general::boolDirty) {
      general::clearSearch();
      general::savePlaylist();
    }
    // Item counts from 1, hence the bounds here and in the other loop.
    for (int i = 1; i <= old.Count(); ++i) {
      const QString name = old.Item(i).Name();
      if (isXml(name)) {
        // A playlist that does not open is reported, not exported: the
        // export would write the previously open playlist under its name.
        if (playlistStorage::openDocument(old.Child(name))) {
          general::exportCurrentPlaylist(packageFor(name));
        } else {
          general::strUpdateErrors += QStringLiteral("Could not open playlist ") + name + nl;
        }
      }
      // Gives the window a turn after each entry, whether or not it was a playlist.
      progressHost::yieldOnce();
    }
  } else {
    ProgressSheetGuard sheet(QStringLiteral("Updating library..."));
    sheet.setMaximum(old.Count());
    for (int j = 1; j <= old.Count(); ++j) {
      sheet.step(j);
      const QString name = old.Item(j).Name();
      if (isXml(name)) {
        fw::FolderItem pkg = packageFor(name);
        pkg.CreateAsFolder();
        playlistPackages::markAsPackage(pkg);
        // Any result but 0 is a failure; the package folder made above stays in place.
        if (packageCopy::copyFile(old.Child(name).NativePath(),
                                  pkg.Child(QStringLiteral("index.xml")).NativePath()) != 0) {
          general::strUpdateErrors += QStringLiteral("There was an error copying ") + name + nl;
        }
      }
      progressHost::yieldOnce();
    }
    // Hidden, not closed: the menu bar stays off under the completion notice.
    sheet.hideAndKeep();
  }

  const fw::FolderItem oldIndex = old.Child(QStringLiteral("index"));
  QString text;
  // Without an old index, or when reading it throws, text stays empty and no new index is written.
  if (oldIndex.Exists()) {
    try {
      const QString content = modReusableMethods::fileToString(oldIndex);
      for (const QString& line : playlistKeys::splitLines(content)) {
        // Only names that stay one plain folder name in the library.
        if (!line.isEmpty() && playlistKeys::isPlainFileName(line + QStringLiteral(".cvpp"))) {
          // Keeps the old order, one package per line: "Mix" becomes "Mix.cvpp".
          text += line + QStringLiteral(".cvpp") + nl;
        }
        progressHost::yieldOnce();
      }
    } catch (const fw::RuntimeException&) {
      modReusableMethods::debug(QStringLiteral("Error reading playlist index"));
    }
  }
  if (!text.isEmpty() && !modReusableMethods::stringToFile(
                             general::fileLibrary.Child(QStringLiteral("index")), text)) {
    modReusableMethods::debug(QStringLiteral("Error creating new playlist index"));
    general::strUpdateErrors += QStringLiteral("Error creating new playlist index") + nl;
  }
  // Written after all the other work, so a run cut short earlier has not yet marked the layout as
  // new. A failure here is only logged, not added to strUpdateErrors.
  if (!modPrefs::prefsWrite(general::kLibraryLayoutTag, QStringLiteral("new"), general::prefsFile(),
                            QString())) {
    modReusableMethods::debug(QStringLiteral("Error writing library to prefs"));
  }
}

}  // namespace general
