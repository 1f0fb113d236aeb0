#include "library/listsView.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/installedView.h"
#include "app/modReusableMethods.h"
#include "app/modReusableMethodsFiles.h"
#include "library/playlistsListModel.h"
#include "library/trackListContents.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/Window.h"

ListsView::~ListsView() = default;

namespace listsView {

namespace {

// Lists on a window that is never shown.
class NoLists : public ListsView {
 public:
  fw::ListBox& trackList() override { return mTracks; }
  fw::ListBox& playlistsList() override { return mPlaylists; }
  QString searchText() const override { return QString(); }
  void setSearchText(const QString&) override {}

 private:
  fw::Window mHost;
  fw::ListBox mTracks{mHost, 11};
  fw::ListBox mPlaylists{mHost, 1};
};

InstalledView<ListsView, NoLists> gView;

}  // namespace

void install(ListsView* view) { gView.install(view); }
void uninstall(ListsView* view) { gView.uninstall(view); }
bool installed() { return gView.installed(); }
ListsView& current() { return gView.current(); }

void addHeading(fw::ListBox& list, const QString& caption) {
  list.AddRow(caption);
  list.setCellTag(list.LastIndex(), 0, QString::fromLatin1(kHeadingTag));
  list.setRowSelectable(list.LastIndex(), false);
}

}  // namespace listsView

namespace general {

namespace {

// Empties the list and its play position and sort, ready for a new playlist.
fw::ListBox& resetList() {
  listsView::current().trackListRebuilt();
  fw::ListBox& list = listsView::current().trackList();
  makeTrackRowsOnDemand(list);
  list.setScrollPosition(0);
  list.DeleteAllRows();
  general::intCurrentPlay = -1;
  list.setSortedColumn(-1);
  return list;
}

}  // namespace

void makeTrackRowsOnDemand(fw::ListBox& list) {
  trackListContents::makeRowsFrom(
      list, [] { return general::currentPlaylistDic.get(); },
      [](const QString& problem) { modReusableMethods::debug(problem); });
}

void populateListFromRows(std::vector<fw::ListBox::Row> rows, double totalSeconds) {
  fw::ListBox& list = resetList();
  list.AddRows(std::move(rows));
  if (totalSeconds < 0) {
    calcTotalTime();
    return;
  }
  listsView::current().showTotalTime(
      trackListContents::totalTimeText(list.RowCount(), totalSeconds));
}

void populateListFromDic() {
  fw::ListBox& list = resetList();
  if (!general::currentPlaylistDic) {
    return;
  }
  // Only the rows shown are read: the others are made when first needed.
  trackListContents::Contents c = trackListContents::buildPending(*general::currentPlaylistDic);
  for (const QString& problem : c.problems) {
    modReusableMethods::debug(problem);
  }
  list.AddRows(std::move(c.rows));
  list.setScrollPosition(0);
  listsView::current().showTotalTime(
      trackListContents::totalTimeText(list.RowCount(), c.totalSeconds));
}

void calcTotalTime() {
  ListsView& view = listsView::current();
  const fw::ListBox& list = view.trackList();
  // Rows not made yet are not made for it: their lengths are read from the playlist.
  view.showTotalTime(trackListContents::totalTimeText(
      list.RowCount(), general::currentPlaylistDic
                           ? trackListContents::totalSecondsOf(list, *general::currentPlaylistDic)
                           : trackListContents::totalSecondsOf(list)));
}

void clearSearch() {
  ListsView& view = listsView::current();
  if (!view.searchText().isEmpty()) {
    view.setSearchText(QString());
  }
}

void endSearch() {
  general::strSearchString.clear();
  populateListFromDic();
}

}  // namespace general

namespace trackList {

void populatePlaylistNew() {
  fw::ListBox& lib = listsView::current().playlistsList();
  for (const playlistsListModel::Entry& e : playlistsListModel::packages(general::fileLibrary)) {
    lib.AddRow(e.title);
    lib.setCellTag(lib.LastIndex(), 0, e.folder);
  }
}

void savePlaylistIndexNew() {
  const fw::ListBox& lib = listsView::current().playlistsList();
  QStringList folders;
  for (int r = 0; r < lib.RowCount(); ++r) {
    const QString tag = lib.CellTag(r, 0).toString();
    if (tag == QLatin1String(listsView::kHeadingTag) ||
        tag == QLatin1String(listsView::kSpacerTag)) {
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

}  // namespace trackList
