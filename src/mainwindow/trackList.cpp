#include "mainwindow/trackList.h"

#include <QSet>

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistKeys.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/XmlDocument.h"

void libListbox::AddHeading(const QString& caption) {
  AddRow(caption);
  setCellTag(LastIndex(), 0, QString::fromLatin1(kHeadingTag));
  setRowSelectable(LastIndex(), false);
}

void SearchField::setText(const QString& text) {
  mText = text;
  if (TextChange) {
    TextChange();
  }
}

MainLists::MainLists() : lstNewPlaylist(host), lstLibrary(host) {
  lstLibrary.setVisible(false);
  txtSearch.TextChange = [this] {
    if (txtSearch.Text().isEmpty()) {
      general::strSearchString.clear();
      general::populateListFromDic();
    }
  };
}

MainLists& MainLists::instance() {
  static MainLists lists;
  return lists;
}

namespace general {

const char* const kTrackListFields[10] = {"time",  "artist", "album", "type",    "volume",
                                          "tempo", "semi",   "cent",  "balance", "path"};

fw::ListBox::Row trackListRow(const QString& key, QString fields[11]) {
  fw::ListBox::Row row;
  row.cells.reserve(11);
  row.cells.emplace_back();
  for (int k = 0; k < 10; ++k) {
    row.cells.emplace_back(std::move(fields[k]));
  }
  row.tags.reserve(2);
  row.tags.emplace_back(key);
  row.tags.emplace_back(std::move(fields[10]));
  return row;
}

namespace {

// Empties the list and its play position and sort, ready for a new playlist.
libPlaylist& resetList() {
  libPlaylist& list = MainLists::instance().lstNewPlaylist;
  list.setScrollPosition(0);
  list.DeleteAllRows();
  general::intCurrentPlay = -1;
  list.setSortedColumn(-1);
  return list;
}

}  // namespace

void populateListFromRows(std::vector<fw::ListBox::Row> rows) {
  resetList().AddRows(std::move(rows));
}

void populateListFromDic() {
  libPlaylist& list = resetList();
  if (!general::currentPlaylistDic) {
    return;
  }
  const fw::Dictionary& dic = *general::currentPlaylistDic;
  QString suffixes[10];
  for (int f = 0; f < 10; ++f) {
    suffixes[f] = QLatin1Char('.') + QLatin1String(kTrackListFields[f]);
  }
  std::vector<fw::ListBox::Row> rows;
  QString keys;  // the track's keys one after the other
  QStringView views[11];
  const QVariant* values[11];
  const int count = dic.Count();
  for (int i = 0; i < count; ++i) {
    const QStringView key = dic.keyView(i);  // the dictionary does not change here
    if (!general::isTrackKey(key)) {
      continue;
    }
    keys.truncate(0);
    keys.reserve(11 * (key.size() + 8));
    qsizetype ends[11];
    keys.append(key);
    ends[0] = keys.size();
    for (int f = 0; f < 10; ++f) {
      keys.append(key);
      keys.append(suffixes[f]);
      ends[f + 1] = keys.size();
    }
    for (int k = 0; k < 11; ++k) {
      const qsizetype from = k == 0 ? 0 : ends[k - 1];
      views[k] = QStringView(keys).sliced(from, ends[k] - from);
    }
    dic.findMany(views, 11, values);
    for (int k = 0; k < 11; ++k) {
      if (!values[k]) {
        throw fw::KeyNotFoundException(QStringLiteral("Key not found: ") + views[k].toString());
      }
    }
    QString fields[11];
    for (int k = 0; k < 11; ++k) {
      fields[k] = values[k]->toString();
    }
    rows.push_back(trackListRow(key.toString(), fields));
  }
  list.AddRows(std::move(rows));
}

void clearSearch() {
  SearchField& search = MainLists::instance().txtSearch;
  if (!search.Text().isEmpty()) {
    search.setText(QString());
  }
}

}  // namespace general

namespace trackList {

void populatePlaylistNew() {
  libListbox& lib = MainLists::instance().lstLibrary;
  fw::FolderItem library = general::fileLibrary;
  if (!library.IsValid() || !library.IsFolder() || !library.IsReadable()) {
    modReusableMethods::debug(QStringLiteral("Error loading playlists - Folder unreadable"));
    return;
  }
  // Names from the index first, in its order (a name twice counts once), then
  // every other package; only plain names that are packages of this folder.
  QStringList order;
  QSet<QString> seen;
  const fw::FolderItem indexFile = library.Child(QStringLiteral("index"));
  if (indexFile.Exists()) {
    const QString text = modReusableMethods::fileToString(indexFile);
    for (const QString& name : playlistKeys::splitLines(text)) {
      if (playlistKeys::isPlainFileName(name) && !seen.contains(name)) {
        seen.insert(name);
        order << name;
      }
    }
  }
  for (int i = 1; i <= library.Count(); ++i) {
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
    if (!pkg.IsFolder() || !doc.Exists()) {
      continue;
    }
    QString title;
    try {
      fw::XmlDocument x;
      x.LoadFile(doc.NativePath());
      title = x.DocumentElement().GetAttribute(QStringLiteral("name"));
    } catch (const fw::XmlException&) {
      continue;  // a damaged package gets no row
    }
    lib.AddRow(title);
    lib.setCellTag(lib.LastIndex(), 0, name);
  }
}

void savePlaylistIndexNew() {
  const libListbox& lib = MainLists::instance().lstLibrary;
  QString text;
  for (int r = 0; r < lib.RowCount(); ++r) {
    const QString tag = lib.CellTag(r, 0).toString();
    if (tag == QLatin1String(libListbox::kHeadingTag) ||
        tag == QLatin1String(libListbox::kSpacerTag)) {
      continue;
    }
    text += tag + QLatin1Char('\n');
  }
  general::checkCreateFolders();
  if (!modReusableMethods::stringToFile(general::fileLibrary.Child(QStringLiteral("index")),
                                        text)) {
    fw::MessageBox(QStringLiteral(
        "There was a problem saving the changes to your playlists, please try again."));
  }
}

}  // namespace trackList
