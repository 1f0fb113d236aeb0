/*
 * Replaces the track list's rows with given ones or with rows built from the current playlist,
 * resetting the list first either way, and empties the search field.
 */
#include "mainwindow/trackList.h"

#include "app/general.h"
#include "platform/framework/Dictionary.h"

void SearchField::setText(const QString& text) {
  mText = text;
  if (TextChange) {
    TextChange();
  }
}

namespace general {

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
  // The reset has already run, so without a playlist the list stays empty.
  if (!general::currentPlaylistDic) {
    return;
  }
  list.AddRows(trackListRows(*general::currentPlaylistDic));
}

void clearSearch() {
  SearchField& search = MainLists::instance().txtSearch;
  // setText calls TextChange even for unchanged text, so an empty field is left alone.
  if (!search.Text().isEmpty()) {
    search.setText(QString());
  }
}

}  // namespace general
