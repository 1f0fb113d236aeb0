#pragma once

#include "app/general.h"
#include "app/trackFields.h"
#include "library/listsView.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/Window.h"

// The main window's lists for tests that run without a main window: a track
// list of 11 columns, a playlists list and the search text, on a window that
// is never shown; the rows are there for the test to read and change.
// Installed while it lives.
class FakeLists : public ListsView {
 public:
  FakeLists() { listsView::install(this); }
  ~FakeLists() override { listsView::uninstall(this); }

  int trackCount() const override { return tracks.RowCount(); }
  QString trackCell(int row, int column) const override { return tracks.Cell(row, column); }
  QString trackTag(int row, int column) const override {
    return tracks.CellTag(row, column).toString();
  }
  void clearTracks() override {
    tracks.DeleteAllRows();
    tracks.setSortedColumn(-1);
  }
  void addTracks(std::vector<fw::ListBox::Row> rows) override { tracks.AddRows(std::move(rows)); }
  int selectedTrack() const override { return tracks.ListIndex(); }
  void selectTrack(int row) override { tracks.setListIndex(row); }
  void setTrackLength(int row, const QString& time, int64_t micros) override {
    tracks.setCell(row, trackFields::spec(trackFields::Field::time).listCell, time);
    tracks.setRowAmount(row, micros);
  }
  int playlistCount() const override { return playlists.RowCount(); }
  QString playlistTag(int row) const override { return playlists.CellTag(row, 0).toString(); }
  void clearPlaylists() override { playlists.DeleteAllRows(); }
  void addPlaylist(const QString& title, const QString& folder) override {
    playlists.AddRow(title);
    playlists.setCellTag(playlists.LastIndex(), 0, folder);
  }
  void addPlaylistHeading(const QString& caption) override {
    addPlaylist(caption, QString::fromLatin1(listsView::kHeadingTag));
  }
  void selectPlaylist(int row) override { playlists.setListIndex(row); }
  QString searchText() const override { return search; }
  // As the window's search field: an empty text ends the search.
  void setSearchText(const QString& text) override {
    search = text;
    if (search.isEmpty()) general::endSearch();
  }
  void showTotalTime(const QString& text) override { totalTime = text; }

  fw::Window host;
  fw::ListBox tracks{host, 11};
  fw::ListBox playlists{host, 1};
  QString search;
  QString totalTime;
};
