/*
 * Keeps one process-wide set of lists, and emptying the search field clears the shared search
 * string before the list is repopulated.
 */
#include "mainwindow/mainLists.h"

#include "app/general.h"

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
