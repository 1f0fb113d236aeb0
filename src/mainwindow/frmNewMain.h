#pragma once

#include "library/progressHost.h"
#include "mainwindow/frmNewMainPlayer.h"
#include "platform/framework/FileType.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"

#include <cstdint>
#include <memory>
#include <vector>

// The main window: one per process, reached everywhere through instance().
// Its controls, layout and palettes are built out by the main-window code;
// what is here is its life cycle:
//
//   instance() ──> Event_Open: library folder and its access token, the lists
//                  and the first playlist of the library, the start-up state,
//                  the duplicate-key check; tmrInit switched on
//   +500 ms ─────> tmrInit_Action (once): data folders, and the library-upgrade
//                  wizard while the older library layout is still in use
//   Activate ────> focused palette; the application's deactivate handler
//                  applies the inactive one
//   Close ───────> a dirty playlist saved, Temp emptied, playback paused and
//                  released, the library's access ended, the application quit
//
// GUI thread only; every handler runs through fw::invoke.
//
// While open it is the audio core's view (frmNewMainPlayer), the playlist
// storage's progress host.
class frmNewMain : public fw::Window, public frmNewMainPlayer, public ProgressHost {
 public:
  // The one main window, created and opened on first use. While the window
  // is opening, the accessor already yields it; once it has closed, it yields
  // the closed window (which shows nothing) until the window is deleted, so
  // nothing brings the window back while the program quits.
  static frmNewMain& instance();
  // The main window if it exists and is not closed, without making one.
  static frmNewMain* existing();
  ~frmNewMain() override;

  // Push the focused / inactive palette (the index is not used).
  void setTheme(int64_t themeIndex);
  void setThemeNoFocus(int64_t themeIndex);
  // Empties the picture caches of the window's custom buttons; only the two
  // palette pushes call it.
  void resetImageCaches();

  fw::Window& sheetParent() override { return *this; }

  void Event_Open() override;
  void Event_Close() override;
  void Event_Activate() override;

  // The deferred start-up step, 500 ms after the opening, run once.
  void tmrInit_Action();

  // The playlists list: set up empty with its heading; filled from the
  // library folder (an unreadable working package moved aside first, with a
  // message), opening the first playlist that reads or creating "My Playlist".
  void setupPlaylistList();
  void populatePlaylist();
  void createDefaultPlaylist();
  // Opens the playlist whose row is selected in the playlists list (nothing
  // when it is already the open one).
  void lstLibrary_SelectedChanged();
  // Opens the playlist of the playlists list's row; true when it is open.
  bool openListedPlaylist(int row);

  // Files of this type may be dropped on the window (what a drop does is the
  // track list's business); the types are kept in the order given.
  void AcceptFileDrop(const std::shared_ptr<fw::FileType>& type);
  const std::vector<std::shared_ptr<fw::FileType>>& acceptedFileTypes() const {
    return mAcceptedTypes;
  }

  // The deferred start-up timer: 500 ms, off until the opening.
  fw::Timer tmrInit;
  // Last clicked cell of the track list; -1 when none.
  int64_t lastClickedRow = -1;
  int64_t lastClickedColumn = -1;

 private:
  frmNewMain();
  // Restores the library folder and opens access to it. Falls back to the
  // default library, with one message, when the bookmark names no readable
  // folder (or raises) or the access is refused.
  void openLibraryFolder();

  std::vector<std::shared_ptr<fw::FileType>> mAcceptedTypes;
};
