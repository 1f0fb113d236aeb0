#pragma once

#include "app/general.h"
#include "library/listsView.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The main window's three lists for tests that run without a main window: a
// track list of 11 columns, a playlists list and the search text, on a window
// that is never shown. Installed while it lives.
class FakeLists : public ListsView {
 public:
  FakeLists() { listsView::install(this); }
  ~FakeLists() override { listsView::uninstall(this); }

  fw::ListBox& trackList() override { return tracks; }
  fw::ListBox& playlistsList() override { return playlists; }
  QString searchText() const override { return search; }
  // As the window's search field: an empty text ends the search.
  void setSearchText(const QString& text) override {
    search = text;
    if (search.isEmpty()) general::endSearch();
  }

  fw::Window host;
  fw::ListBox tracks{host, 11};
  fw::ListBox playlists{host, 1};
  QString search;
};
