/*
 * Fills the playlists list from the library's packages and writes its row order back to the index
 * file. The folder name kept as tag of column 0 links the two. Loading sets it, and saving
 * collects it from top to bottom.
 */
#include "mainwindow/playlistsList.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistsListModel.h"
#include "mainwindow/mainLists.h"
#include "platform/framework/DialogGateway.h"

void libListbox::AddHeading(const QString& caption) {
  AddRow(caption);
  setCellTag(LastIndex(), 0, QString::fromLatin1(kHeadingTag));
  setRowSelectable(LastIndex(), false);
}

namespace playlistsList {

// Rows are appended to what the list already holds; nothing is cleared first.
void populatePlaylistNew() {
  libListbox& lib = MainLists::instance().lstLibrary;
  for (const playlistsListModel::Entry& e : playlistsListModel::packages(general::fileLibrary)) {
    lib.AddRow(e.title);
    lib.setCellTag(lib.LastIndex(), 0, e.folder);
  }
}

void savePlaylistIndexNew() {
  const libListbox& lib = MainLists::instance().lstLibrary;
  QStringList folders;
  for (int r = 0; r < lib.RowCount(); ++r) {
    const QString tag = lib.CellTag(r, 0).toString();
    // Heading and spacer tags are markers, not folder names, so they must stay out of the index.
    if (tag == QLatin1String(libListbox::kHeadingTag) ||
        tag == QLatin1String(libListbox::kSpacerTag)) {
      continue;
    }
    folders << tag;
  }
  general::checkCreateFolders();
  if (!modReusableMethods::stringToFile(general::fileLibrary.Child(QStringLiteral("index")),
                                        playlistsListModel::indexText(folders))) {
    fw::MessageBox(QStringLiteral(
        "There was a problem saving the changes to your playlists, please try again."));
  }
}

}  // namespace playlistsList
