#pragma once

#include "mainwindow/playlistsList.h"
#include "mainwindow/trackList.h"
#include "platform/framework/Window.h"

// The three lists of the main window that the playlist storage works with.
// Created hidden on first use, on a window of their own that is never shown.
struct MainLists {
  fw::Window host;
  libPlaylist lstNewPlaylist;
  SearchField txtSearch;
  libListbox lstLibrary;
  static MainLists& instance();

 private:
  MainLists();
};
