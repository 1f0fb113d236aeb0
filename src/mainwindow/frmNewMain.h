#pragma once

#include "app/mainWindowView.h"
#include "audio/core/PlayerView.h"
#include "controls/borderlessButton.h"
#include "controls/childCanvas.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "library/libListbox.h"
#include "library/listsView.h"
#include "library/progressHost.h"
#include "library/trackEdit.h"
#include "library/trackOrder.h"
#include "library/trackSearch.h"
#include "mainwindow/mediaKeys.h"
#include "mainwindow/menuBarDesign.h"
#include "mainwindow/paneSlide.h"
#include "mainwindow/threadImport.h"
#include "mainwindow/trackList.h"
#include "platform/framework/BusyCommand.h"
#include "platform/framework/FileType.h"
#include "platform/framework/Memory.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/Timer.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "platform/framework/widgets/TextField.h"
#include "sidebar/SettingsPane.h"
#include "waveform/waveformHelper.h"
#include "waveform/waveformViews.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace windowPalettes {
struct WindowPalette;
}

// The main window: one per process, reached everywhere through instance().
// One class in several files, one per concern:
//
//   frmNewMain.cpp          accessor and life cycle (open, deferred step,
//                           activation, close) and the playlists list
//   frmNewMainControls.cpp  the controls: design bounds, locks, initial values
//                           and the binding of their handlers
//   frmNewMainPanes.cpp     pane layout on resize, splitter, sidebar scrolling,
//                           the slide animation
//   frmNewMainPalettes.cpp  the four palettes and the picture caches
//   frmNewMainChrome.cpp    the top strip, bottom bar and sidebar holder, and
//                           moving the window by its background
//   frmNewMainTrackList.cpp the track list: columns, double-click, in-place
//                           edit, heading sorts, drag reorders, row looks, search
//   frmNewMainClipboard.cpp the track clipboard: copy, cut, paste, delete,
//                           select all, the list's keys and contextual menu
//   frmNewMainDrops.cpp     files dropped or chosen to be added, the import sheet
//   frmNewMainMenus.cpp     an accessor per menu item, the binding of the
//                           commands, the menu refresh, the Control,
//                           Adjustments, Selection and Markers commands
//   frmNewMainFileCommands.cpp  the File and Help menus' commands
//   frmNewMainPlayer.cpp    what the audio core shows here (PlayerView)
//   frmNewMainWaveform.cpp  the waveform views: painting, seeking, zoom, scrolling,
//                           playheads, the helper timers
//   frmNewMainWaveformMarkers.cpp  A-B loops, markers and their menus, the detail
//                           selection
//   frmNewMainTransport.cpp the toolbar's transport buttons and commands, seeking
//                           steps, hold timers, media-key start
//   frmNewMainCountdown.cpp the count-in overlay
//   frmNewMainAdjustments.cpp  the settings sidebar's changes to the player and
//                           the track's entry, the loop panels, the reset menus
//   frmNewMainKeys.cpp      keyboard shortcuts: a key no control took, matched
//                           against the shortcut table and run
//
// Beside them in this folder are pieces it uses that are not the window:
// the menu bar's table (menuBarDesign.*), the layout and pane arithmetic
// (mainWindowLayout.*, paneLayout.*, paneSlide.*), the palettes
// (windowPalettes.*), transport and marker steps (generalTransport.*,
// markerStepping.*, trackNavigation.*, transportCommands.h), and the media keys
// (mediaKeys.*, MyMediaKeysMBS.*).
//
// Life cycle:
//   instance() ──> Event_Open: library folder and its access token, the lists
//                  and the first playlist of the library, the start-up state,
//                  the duplicate-key check, the first pane layout; tmrInit on
//   +500 ms ─────> tmrInit_Action (once): data folders, and the library-upgrade
//                  wizard while the older library layout is still in use
//   Activate ────> focused palette; the application's deactivate handler
//                  applies the inactive one (through mainWindowView)
//   Close ───────> a dirty playlist saved (a failed save asks first), Temp
//                  emptied, playback paused and released, the library's access
//                  ended, the application quit
//
// While open it is the audio core's view, the playlist storage's progress
// host, the lists' view and the application's view of the main window. GUI thread only; every
// handler runs through fw::invoke.
//
// instance() makes and opens it; once it has closed, instance() yields the
// closed window (which shows nothing) until the window is deleted, so nothing
// brings the window back while the program quits; existing() yields it only
// while it is open.
class frmNewMain : public fw::SingleWindow<frmNewMain, fw::AfterClose::KeepUntilDeleted>,
                   public MainWindowView,
                   public PlayerView,
                   public ProgressHost,
                   public ListsView {
 public:
  ~frmNewMain() override;

  // ---- palettes ----
  // Push the focused / inactive palette of the current appearance (the index
  // is not used).
  void setTheme(int64_t themeIndex) override;
  void setThemeNoFocus(int64_t themeIndex) override;
  void repaintNow() override { Refresh(); }
  void repaintLater() override { Invalidate(); }
  void closeWindow() override { Close(); }
  QRect frame() const override { return {Left(), Top(), Width(), Height()}; }
  // Empties the look caches of the window's custom controls.
  void resetImageCaches();
  // The window's backing scale factor (1.0 for a normal-resolution window).
  float isRetina() const;

  // ---- life cycle ----
  void Event_Open() override;
  bool Event_CancelClose() override;
  void Event_Close() override;
  void Event_Activate() override;
  void Event_Resizing() override;
  void Event_Resized() override;
  // The first styling of the window.
  void setupUI();
  // Styles the title area (once, while the window opens).
  void createToolbar();
  // The deferred start-up step, 500 ms after the opening, run once.
  void tmrInit_Action();

  // ---- the playlists list ----
  // Set up empty with its heading; filled from the library folder (an
  // unreadable working package moved aside first, with a message), opening
  // the first playlist that reads or creating "My Playlist".
  void setupPlaylistList();
  void populatePlaylist();
  void createDefaultPlaylist();
  // Opens the playlist whose row is selected in the playlists list (nothing
  // when it is already the open one).
  void lstLibrary_SelectedChanged();
  // Opens the playlist of the playlists list's row; true when it is open.
  bool openListedPlaylist(int row);
  bool listsWorkingPackage();
  void keepWorkingAside(const QString& title);

  // ---- the track list, its search and drops (frmNewMainTrackList.cpp) ----
  void bindTrackList();
  void setupTrackListColumns();
  void txtSearch_TextChange();
  void tmrSearch_Action();
  void lstNewPlaylist_DoubleClick();
  // Plays the track of row `row` (a double-click, the list's Play Track). While another
  // track loads, that load stops and this one plays once it has returned, if it is still in
  // the playlist; while this very track loads, nothing more is asked.
  void playChosenRow(int row);
  bool lstNewPlaylist_CellClick(int row, int column, int x, int y);
  void lstNewPlaylist_CellAction(int row, int column);
  bool lstNewPlaylist_HeaderPressed(int column);
  void lstNewPlaylist_Sorted();
  bool lstNewPlaylist_DragRow(fw::DragItem& drag, int row);
  bool lstNewPlaylist_DragReorderRows(int position, int parentRow);
  bool lstNewPlaylist_CellBackgroundPaint(fw::Graphics& g, int row, int column);
  bool lstNewPlaylist_CellTextPaint(fw::Graphics& g, int row, int column, int x, int y);
  void tmrEditLine_Action();
  void tmrReorder_Action();
  // Takes the rows' order into the playlist within `microseconds` of work, then stops the
  // timer; false while steps remain.
  bool stepOrder(double microseconds);
  void finishSearchRows();
  void updatePlaying();
  // The pending in-place edit of the track list, and its search.
  PendingEdit trackEdit{tmrEditLine};
  TrackSearch trackSearch;
  // When the running search began (fw::Microseconds), and tmrSearch's own period: its
  // results are taken that period after the key, or at once when the scan took longer.
  double searchStarted = 0;
  int searchPeriod = 0;
  // The rows' order (a sort, a move) is yet to reach the playlist: a typed search waits for
  // it (letOrderSettle), so that the rows it replaces give the playlist their order first;
  // setSearchText's change (searchAnswersAtOnce) does not.
  bool orderPending() const;
  // `waiting` names what waits, for the log ("Search", "Import").
  void letOrderSettle(const QString& waiting);
  // The wait's bound, and what ends a wait that reached it: the sort in flight dropped, the
  // order pending taken at once.
  static constexpr int kOrderSettleMs = 4000;
  void giveUpOrder();
  bool searchAnswersAtOnce = false;
  // The rows of the search's results still to be added.
  SearchRowFeed searchRows;
  // From a search's start until the whole list is made again (a cleared search's refill
  // lands), the memory the whole list held stays the program's: no idle release gives it
  // back, and the refill's rows are made in it rather than in pages faulted in afresh (at
  // 200,000 tracks some 37 MB, about a third of the refill's time).
  std::optional<fw::KeepMemoryWhileBusy> searchMemory;
  // The whole list's rows, taken out as a search began from it (every track shown, nothing
  // pending), and the playlist they show: the dictionary and its stamp then. A cleared
  // search puts them back while the playlist is still that, unchanged (showKeptTracks);
  // anything else that empties the list drops them.
  struct KeptRows {
    fw::ListBox::TakenRows rows;
    const fw::Dictionary* dic = nullptr;
    uint64_t stamp = 0;
    bool pending = false;  // made rows made pending again (makeKeptRowsPending)
  };
  std::optional<KeptRows> keptRows;
  void makeKeptRowsPending();
  // What the total time of a search's rows, which come without their lengths, is
  // kept from: the playlist's whole length when the search began, the tracks the
  // search left out and, once known, the sum of the lengths of the rows shown
  // without one (frmNewMainClipboard.cpp, keepTotalOver).
  struct SearchLengths {
    const fw::Dictionary* wholeDic = nullptr;  // none: the whole length is not known
    uint64_t wholeStamp = 0;                   // the dictionary's stamp for which `whole` holds
    int64_t whole = 0;
    int wholeTracks = 0;
    uint64_t stamp = 0;  // the results' (0: they hold for none)
    int matches = 0;
    TrackSearch::Misses misses;
    bool known = false;  // `without` holds while the list has `rowsWithout` such rows
    int64_t without = 0;
    int rowsWithout = 0;
  } searchLengths;
  // Before `rows` leave the list: the total of a search's rows stays known without
  // reading the others' lengths (the lengths of those going are taken off it).
  void keepTotalOver(const std::vector<int>& rows);
  // Whether the last selection of the playlists list opened its playlist.
  bool mListedOpened = false;

  // ---- audio files coming in (frmNewMainDrops.cpp) ----
  // Dropped files, or the music application's tracks, queued and imported.
  void Event_DropObject(fw::DragItem& item, int action) override;
  // The open dialog of "Add to Playlist...": the chosen files queued and imported.
  void addToPlaylist();
  bool _FileOpen_Action();
  // Shows the track import sheet over the window until the queue is imported.
  void importFileArray();

  // Files of this type may be dropped on the window (what a drop does is the
  // track list's business); the types are kept in the order given.
  void AcceptFileDrop(const std::shared_ptr<fw::FileType>& type);
  const std::vector<std::shared_ptr<fw::FileType>>& acceptedFileTypes() const {
    return mAcceptedTypes;
  }

  // ---- file, window and help commands (frmNewMainFileCommands.cpp) ----
  // Handlers of the File and Help menus' items; each returns true once its
  // steps have run, whatever the user chose. "Add to Playlist..." is
  // _FileOpen_Action above.
  bool _FileAboutCantavoPlus_Action();
  bool _FileCheckforUpdates_Action();
  bool _FilePreferences_Action();
  bool _FileExportPlaylist_Action();
  bool _fileImportPlaylist_Action();
  bool _FileImportOldCantavoPlaylist_Action();
  bool _FileExportasM4A_Action();
  bool _newPlaylist_Action();
  bool _NewPlaylistfromSelection_Action();
  bool _HelpCantavoPlusHelp_Action();
  bool _HelpShowIntroWindow_Action();
  // The confirmation both playlist imports ask first (Yes and No, neither the
  // default); true for Yes.
  bool confirmPlaylistImport();
  // The selected tracks, with their settings and audio files, as a new
  // working playlist "New From Selection" whose name is then open for
  // editing; nothing without a selected row.
  void createNewFromSelection();

  // ---- the track clipboard (frmNewMainClipboard.cpp) ----
  // The track list's keys (Backspace deletes, Ctrl+A selects all), its Edit
  // menu handlers (EditCut, EditCopy, EditPaste, EditClear) and its
  // contextual menu.
  void bindClipboard();
  bool lstNewPlaylist_KeyDown(const QString& key);
  bool lstNewPlaylist_ConstructContextualMenu(fw::MenuItem& base, int x, int y);
  // The contextual menu for the list's selection: "Play Track", "-", "Cut",
  // "Copy", "Paste", "Delete" with a selected row, "Paste" alone without.
  std::unique_ptr<fw::MenuItem> playlistMenu() const;
  // Shows it at the pointer and runs the choice.
  void playlistContextMenu();
  // Runs the menu's item of that caption (marking the playlist changed).
  void runPlaylistMenuItem(const QString& caption);
  // The commands on the selected rows of the track list. Cut and delete leave
  // the player alone: a loaded track among the rows stays loaded and plays on
  // without a row. Afterwards the playing mark follows the playing track's
  // identifier (no row when its own went).
  void PlaylistCopy();
  void PlaylistCut();
  void PlaylistPaste();
  // Appends the tracks of `clipboard` to the open playlist as the paste does
  // (rows, entries, media copies; the tracks left out reported). The record is held
  // until the paste ends, whatever becomes the clipboard meanwhile.
  void pasteTracks(std::shared_ptr<const fw::Dictionary> clipboard);
  void PlaylistClear();
  void PlaylistSelectAll();
  // The playing row when it shows the playing track (else -1), and the
  // playing mark set again once the rows `removed` are gone.
  int playingRowHeld() const;
  void followPlayingTrack(int playingBefore, const std::vector<int>& removed);

  // ---- the menu bar and its commands (frmNewMainMenus.cpp) ----
  // One accessor per item of the bar, named as the item: the item of the window's bar,
  // of its class (nullptr when the bar has none of that name; a window without a bar, or
  // an item of another class, raises). Every call searches the bar anew.
#define CANTAVO_MENU_ACCESSOR(menu, submenu, name, caption, shortcut, shown, cls) \
  fw::cls* name() const;
  CANTAVO_MENU_BAR(CANTAVO_MENU_ACCESSOR)
#undef CANTAVO_MENU_ACCESSOR
  // The item of that name anywhere in the window's bar (letter case ignored), or nullptr.
  fw::MenuItem* menuItem(const QString& name) const;
  // Binds the menu commands' handlers to their item names, once, as the window opens.
  void Event_AddMenuHandlers() override;
  // Before a menu shows or a shortcut acts: the Selection items enabled only while the
  // detail view has a selection, the Loop Countdown mark from the count-in switch.
  void Event_EnableMenuItems() override;
  // The commands of the Control, Adjustments, Selection and Markers menus; each returns
  // true once its command has run, whatever the command found to do.
#define CANTAVO_MENU_HANDLER(name) bool _##name##_Action();
  CANTAVO_MENU_HANDLER(AdjustmentsResetAll)
  CANTAVO_MENU_HANDLER(balancePanLeft)
  CANTAVO_MENU_HANDLER(balancePanRight)
  CANTAVO_MENU_HANDLER(BalanceResetBalance)
  CANTAVO_MENU_HANDLER(centsDecreaseCents)
  CANTAVO_MENU_HANDLER(centsIncreaseCents)
  CANTAVO_MENU_HANDLER(CentsResetCents)
  CANTAVO_MENU_HANDLER(clearLoopLoop1)
  CANTAVO_MENU_HANDLER(clearLoopLoop2)
  CANTAVO_MENU_HANDLER(clearLoopLoop3)
  CANTAVO_MENU_HANDLER(clearLoopLoop4)
  CANTAVO_MENU_HANDLER(clearLoopLoop5)
  CANTAVO_MENU_HANDLER(controlLoopCountdown)
  CANTAVO_MENU_HANDLER(controlNudgeBackwards)
  CANTAVO_MENU_HANDLER(controlNudgeForward)
  CANTAVO_MENU_HANDLER(controlPlayCountdown)
  CANTAVO_MENU_HANDLER(controlTrackCountdown)
  CANTAVO_MENU_HANDLER(CopyToLoop1)
  CANTAVO_MENU_HANDLER(CopyToLoop2)
  CANTAVO_MENU_HANDLER(CopyToLoop3)
  CANTAVO_MENU_HANDLER(CopyToLoop4)
  CANTAVO_MENU_HANDLER(CopyToLoop5)
  CANTAVO_MENU_HANDLER(markersAddMarker)
  CANTAVO_MENU_HANDLER(markersDeleteAllMarkers)
  CANTAVO_MENU_HANDLER(MarkersNextMarker)
  CANTAVO_MENU_HANDLER(MarkersPreviousMarker)
  CANTAVO_MENU_HANDLER(MarkInLoop1)
  CANTAVO_MENU_HANDLER(MarkInLoop2)
  CANTAVO_MENU_HANDLER(MarkInLoop3)
  CANTAVO_MENU_HANDLER(MarkinLoop4)
  CANTAVO_MENU_HANDLER(markInLoop5)
  CANTAVO_MENU_HANDLER(MarkOutLoop1)
  CANTAVO_MENU_HANDLER(MarkOutLoop2)
  CANTAVO_MENU_HANDLER(markOutLoop3)
  CANTAVO_MENU_HANDLER(markOutLoop4)
  CANTAVO_MENU_HANDLER(markOutLoop5)
  CANTAVO_MENU_HANDLER(playJumpBackwards)
  CANTAVO_MENU_HANDLER(PlayJumpForward)
  CANTAVO_MENU_HANDLER(playloopPlayLoop1)
  CANTAVO_MENU_HANDLER(playloopPlayLoop2)
  CANTAVO_MENU_HANDLER(playloopPlayLoop3)
  CANTAVO_MENU_HANDLER(playloopPlayLoop4)
  CANTAVO_MENU_HANDLER(playloopPlayLoop5)
  CANTAVO_MENU_HANDLER(playnextTrack)
  CANTAVO_MENU_HANDLER(PlayPlay)
  CANTAVO_MENU_HANDLER(playPreviousTrack)
  CANTAVO_MENU_HANDLER(SelectionDeselect)
  CANTAVO_MENU_HANDLER(SelectionJumpBackwards)
  CANTAVO_MENU_HANDLER(SelectionJumpForwards)
  CANTAVO_MENU_HANDLER(semiTonesAddSemiTone)
  CANTAVO_MENU_HANDLER(semiTonesDecreaseSemiTone)
  CANTAVO_MENU_HANDLER(SemiTonesResetSemiTones)
  CANTAVO_MENU_HANDLER(tempoDecreaseTempo)
  CANTAVO_MENU_HANDLER(tempoIncreaseTempo)
  CANTAVO_MENU_HANDLER(TempoResetTempo)
  CANTAVO_MENU_HANDLER(TrebleResetTreble)
  // "Quit": the window's normal close (the playlist saved, Temp emptied), then the exit.
  CANTAVO_MENU_HANDLER(FileQuit)
#undef CANTAVO_MENU_HANDLER

  // ---- pane layout ----
  void arrangePane(bool flag);
  void doResizing();
  void doResized();
  void doScrollSettings(int delta, bool flag);
  void doScrollDetails(int delta);
  bool txtBar_MouseDown(int x, int y);
  void txtBar_MouseDrag(int x, int y);
  void txtBar_MouseEnter();
  void settingsScroller_Changed();
  bool SettingsSidebar_MouseWheel(int x, int y, int deltaX, int deltaY);
  // The slide animation; nothing in the program starts it.
  void toggleLibrary();
  void toggleSettings();
  void tmrAnimate_Action();

  // ---- chrome ----
  void CanvasBar_Paint(fw::Graphics& g);
  void Rectangle2_Paint(fw::Graphics& g);
  void settingsHolder_Paint(fw::Graphics& g);
  // A drag on the top strip (or the window's background) moves the window.
  bool CanvasBar_MouseDown(int x, int y);
  void CanvasBar_MouseDrag(int x, int y);
  void CanvasBar_MouseUp(int x, int y);
  bool Event_MouseDown(int x, int y) override;
  void Event_MouseDrag(int x, int y) override;
  void Event_MouseUp(int x, int y) override;
  void Event_MouseEnter() override;
  void Event_MouseMove(int x, int y) override;

  // ---- PlayerView ----
  void setTrackTitle(const QString& title) override;
  void setGeneratingShown(bool shown) override;
  void refreshGenerating() override;
  // (waveform views: frmNewMainWaveform.cpp)
  void refreshOverview() override;
  void invalidateOverview() override;
  void invalidateDetails() override;
  void showPlayPictures(std::shared_ptr<fw::Picture> picture,
                        std::shared_ptr<fw::Picture> retina) override;
  void hideMarkerMenus() override;
  void clearQuickSelection() override;
  SettingsSidebarView& settingsSidebar() override { return SettingsSidebar; }
  // Overview playhead at `time` seconds on the track length; the time label
  // only while a track is ready.
  void setPlayhead(double time) override;
  // Detail playhead at the player's time (start of the view with no track).
  void updatePlayheadDetails(bool follow) override;
  // The track rows carry no row picture: the playing icon is painted at
  // general::intCurrentPlay, so marking repaints the list.
  void blankCurrentPlayIcon() override;
  void markPlaying(int row) override;
  // Hides / shows the settings sidebar, its scroller and both playheads.
  void disableSettings() override;
  void enableSettings() override;
  // Closes the marker caption tags; stored markers keep their (empty) entries.
  void cleanMarkers() override;
  // Lines the tag list up with the markers just read (an empty tag for each).
  void populateMarkers() override;
  // Starts a count-in of `kind` ("L", "P", "T"), or cancels the one showing
  // (frmNewMainCountdown.cpp).
  void showCountdown(const QString& kind) override;
  void startWaveform(const fw::FolderItem& file) override;
  void populateSettings(const QString& id) override;
  void resetButtons() override;
  void moveNext() override;
  void trackDecoded(const QString& id, double seconds) override;
  bool markersMenuVisible() const { return MarkersMenu()->Visible(); }
  bool selectionMenuVisible() const { return SelectionMenu()->Visible(); }

  // ---- waveform views (frmNewMainWaveform.cpp) ----
  // x on the overview / detail canvas for t seconds.
  double timeToPosition(double t) const;
  double timeToPositionDetails(double t) const;
  void movePlayhead(double x) override { waveViews.movePlayhead(x); }
  void setPlayheadDetails(int x) { waveViews.setPlayheadDetails(x); }
  void moveWavetoHead(const QString& where) override { waveViews.moveWavetoHead(where); }
  void sliderZoom_Changed();
  void butZoomIn_Click();
  void butZoomOut_Click();
  void tmrFullscreen_Action();
  void tmrScroll_Action();

  // ---- A-B loops, markers, selection (frmNewMainWaveformMarkers.cpp) ----
  void markIn(int index, double time);
  void markOut(int index, double time);
  void clearLoop(int index);
  void startPlayLoop(int index);
  void paintLoops() { waveViews.paintLoops(); }
  // Toggles a marker at the play position.
  void addMarker();
  void deleteAllMarkers();
  void markersToDic();
  // The marker menu: returned (its items jump when chosen) or popped up at the screen
  // point (x, y), at the pointer when either is -1; nothing with no track loaded.
  std::unique_ptr<fw::MenuItem> markerContextMenu(int x, int y, bool returnMenu);
  // Seeks to the marker a menu item names ("Start of Track", "n: caption").
  void jumpToMarker(const QString& itemText);
  void copyToLoop(int index);
  void jumpSelBackward();
  void jumpSelForward();
  void updateSelectMenu();

  // ---- transport (frmNewMainTransport.cpp, frmNewMainCountdown.cpp) ----
  // Play/pause; next and previous track (Previous more than 3 s into a track goes back to
  // its start); the loaded track played from its start. A showing count-in is cancelled
  // first (and that is all Play/Pause and play-from-start do then).
  void clickedPlay();
  void clickedNext();
  void clickedPrev();
  void playStart();
  // The play position 2.0 s forward / back, within the track; nothing with no track.
  void ffwdPlayer();
  void rwdPlayer();
  // The press-and-hold timers' ticks, driven by general::strButtonHold.
  void tmrClickHold_Action();
  void tmrButtonHold_Action();
  // Makes a new media-key listener (replacing any) and starts it. Nothing calls it.
  void startMediaKeys();
  // The count-in overlay: hidden with its tick off; laid over the detail panel; painted;
  // one second counted down.
  void hideCountdown();
  void positionCountdown();
  void canCountdown_Paint(fw::Graphics& g);
  void tmrCountdown_Action();
  // The repeat button's tint and picture for general::intRepeat.
  void showRepeatState();
  // The media-key listener; none until startMediaKeys.
  std::unique_ptr<MediaKeysListener> MediaKeys;

  // ---- adjustments (frmNewMainAdjustments.cpp) and keys (frmNewMainKeys.cpp) ----
  // The sidebar's equaliser reached the player and the loaded track.
  void SettingsSidebar_eqChanged();
  // Writes the player module's adjustments into the loaded track's row and entries where
  // they differ from the row; nothing while a load fills the sidebar or unless the row of
  // the loaded track is current.
  void updateCurrentSettings();
  // The first track-list row whose column-0 tag is `id`; -1 when none.
  int64_t getRowFromID(const QString& id) const;
  // One millisecond earlier (direction -1) or later (+1) for the in or out edge of loop
  // `index`, within the track and never past the loop's other edge.
  void nudgeLoopEdge(int index, bool outEdge, int direction);
  // The reset menu of a sidebar section ("all", "eq", "tempo", "pitch", "loop0" …
  // "loop4"): its captions, shown at the pointer, and what a choice does.
  static QStringList settingsMenuItems(const QString& section);
  void settingsMenu(const QString& section);
  void settingsMenuChosen(const QString& action, const QString& section);
  // One reset command (also the Adjustments menu's); see settingsMenuItems.
  void editAdjustments(const QString& action, const QString& section);
  // The keyboard shortcuts; true when the key was taken.
  bool Event_KeyDown(const QString& key) override;
  // Runs the shortcut command of a table row (shortcuts::Command as its number) on the
  // loop `loop` for the digit keys.
  void runShortcut(int command, int loop);

  // ---- ProgressHost, ListsView ----
  fw::Window* sheetParent() override { return this; }
  int trackCount() const override { return lstNewPlaylist.RowCount(); }
  bool trackMade(int row) const override { return lstNewPlaylist.RowMade(row); }
  int rowOfTrack(const QString& id) const override { return lstNewPlaylist.RowWithTag(0, id); }
  bool keptLengthTotal(int64_t* micros) const override;
  QString trackCell(int row, int column) const override { return lstNewPlaylist.Cell(row, column); }
  QString trackTag(int row, int column) const override {
    return lstNewPlaylist.CellTag(row, column).toString();
  }
  void clearTracks() override;
  std::vector<fw::ListBox::Row> clearTracksForRefill(size_t rows) override;
  bool showKeptTracks(const fw::Dictionary& dic) override;
  void addTracks(std::vector<fw::ListBox::Row> rows) override;
  int selectedTrack() const override { return lstNewPlaylist.ListIndex(); }
  void selectTrack(int row) override { lstNewPlaylist.setListIndex(row); }
  void setTrackLength(int row, const QString& time, int64_t micros) override;
  int playlistCount() const override { return lstLibrary.RowCount(); }
  QString playlistTag(int row) const override { return lstLibrary.CellTag(row, 0).toString(); }
  void clearPlaylists() override;
  void addPlaylist(const QString& title, const QString& folder) override;
  void addPlaylistHeading(const QString& caption) override;
  void selectPlaylist(int row) override { lstLibrary.setListIndex(row); }
  QString searchText() const override { return txtSearch.Text(); }
  // Set by a command that needs the list as the text says at once (a save writes the
  // rows): the change is answered without waiting for the rows' order.
  void setSearchText(const QString& text) override {
    searchAnswersAtOnce = true;
    txtSearch.setText(text);
    searchAnswersAtOnce = false;
  }
  void showTotalTime(const QString& text) override;

  // The control registered under `name` (every control but the timers and the
  // thread); nullptr for another name.
  fw::Control* control(const QString& name) const;

  // ---- own properties ----
  QColor backgroundColour{0, 0, 0};
  // The window's own back colour: stored by the inactive palettes, never painted.
  QColor BackColor{0xED, 0xED, 0xED};
  QColor blankSettingsColor;
  bool boolFullscreen = false;
  bool boolResizing = false;
  bool boolTitleShadow = true;
  int64_t clickDX = 0;
  int64_t clickDY = 0;
  QColor colButtonImage;
  QString cutListName;
  int64_t editX = 0;
  int64_t editY = 0;
  QColor endColour{0, 0, 0};
  int64_t intKeepBar = 0;
  // Last clicked cell of the track list; -1 when none.
  int64_t lastClickedRow = -1;
  int64_t lastClickedColumn = -1;
  QColor midColour;
  bool MoveAreaClicked = false;
  bool MoveAreaClickedBar = false;
  int64_t playlistX = 0;
  int64_t playlistY = 0;
  QColor sidebarBackground;
  QColor titleColour{0xFF, 0x00, 0x00};
  QColor titleShadowColour{0xFF, 0xFF, 0xFF};
  QColor toolbarBorderBottom{0, 0, 0};
  bool useSidebarImage = true;
  // The slide animation's targets, counter and completion.
  paneSlide::Animation slide;

  // ---- the controls, in creation order ----
  threadImport threadImport1;
  fw::Timer tmrReorder;
  trackOrder::Resequence reorder;  // the order tmrReorder is taking, in steps
  childCanvas canWaveform{*this};
  fw::Label labGenerate{canWaveform};
  fw::Line linePlayhead{*this};
  childCanvas canPlayhead{*this};
  fw::Timer tmrWavePoll;
  fw::Timer tmrScroll;
  fw::Timer tmrFullscreen;
  fw::Timer tmrEditLine;
  fw::Timer tmrButtonHold;
  fw::Timer tmrClickHold;
  fw::Timer tmrSearch;
  fw::Timer tmrEditLib;
  // The deferred start-up timer: 500 ms, off until the opening.
  fw::Timer tmrInit;
  fw::PagePanel PagePanel1{*this, 1};
  fw::ScrollBar scrWave{PagePanel1.Page(0), false};
  childCanvas canWaveformDetails{PagePanel1.Page(0)};
  fw::Line Line4{PagePanel1.Page(0)};
  fw::Line Line3{PagePanel1.Page(0)};
  fw::Line linePlayheadDetails{PagePanel1.Page(0)};
  childCanvas canPlayheadDetails{*this};
  childCanvas canCountdown{*this};
  fw::Timer tmrCountdown;
  fw::Timer tmrWaveWait;
  childCanvas settingsHolder{*this};
  SettingsPane SettingsSidebar{settingsHolder};
  childCanvas Rectangle2{*this};
  customHorizSlider sliderZoom{Rectangle2};
  borderlessButton butZoomIn{Rectangle2};
  borderlessButton butZoomOut{Rectangle2};
  fw::Label labTotalTime{Rectangle2};
  fw::Line lineSidebar{*this};
  customVertScroll settingsScroller{*this};
  fw::Timer tmrAnimate;
  childCanvas CanvasBar{*this};
  fw::Label txtTitleShadow{CanvasBar};
  fw::Label txtTitle{CanvasBar};
  childCanvas canToolbarHolder{*this};
  borderlessButton butFF{canToolbarHolder};
  borderlessButton butPlay{canToolbarHolder};
  borderlessButton butRW{canToolbarHolder};
  borderlessButton butShuffle{canToolbarHolder};
  borderlessButton butLoop{canToolbarHolder};
  fw::Label labTimeShadow{canToolbarHolder};
  fw::Label labTrackShadow{canToolbarHolder};
  fw::Label labTrack{canToolbarHolder};
  fw::Label labTime{canToolbarHolder};
  fw::TextField txtSearch{canToolbarHolder};
  libListbox lstLibrary{*this};
  libPlaylist lstNewPlaylist{*this};
  fw::Label txtBar{*this};

  // The waveform views' handlers and state (grab points, drag flags, intQuickIn and
  // intQuickOut as `selection`, boolForceRepaint) over the controls above, and the
  // helper timers' handlers.
  waveformViews waveViews{{canWaveform, canWaveformDetails, canPlayhead, canPlayheadDetails,
                           linePlayhead, linePlayheadDetails, scrWave}};
  waveformHelper waveHelper{tmrWaveWait, tmrWavePoll};

 protected:
  frmNewMain();

 private:
  // Window properties, then each control's design bounds, locks, visibility,
  // tab order and initial values, then its handlers (CreateControls).
  void Layout();
  void CreateControls();
  void bindHandlers();
  void bindWaveformHandlers();
  // Restores the library folder and opens access to it. Falls back to the
  // default library, with one message, when the bookmark names no readable
  // folder (or raises) or the access is refused.
  void openLibraryFolder();
  // The seven buttons a palette push recolours, in the order their caches empty.
  std::array<borderlessButton*, 7> paletteButtons();
  // Assigns every target of `palette` (the push's step 4).
  void applyPalette(const windowPalettes::WindowPalette& palette);
  void bindTransport();
  void bindAdjustments();
  // Hides a showing count-in and stops playback; false when none was showing.
  bool cancelCountdown();
  // The play position `seconds` forward (back when negative), within the track.
  void stepPlayer(double seconds);
  // Where a drag of the window began; the move itself is the system's.
  bool startWindowDrag(bool& flag);
  void followWindowDrag(bool flag);

  std::vector<std::shared_ptr<fw::FileType>> mAcceptedTypes;
  std::map<QString, fw::Control*> mControlsByName;
  // A drag whose move the system does not take: the pointer's global
  // position at the press and the window's place then.
  bool mSystemMove = false;
  QPoint mDragPointer;
  QPoint mDragOrigin;
};
