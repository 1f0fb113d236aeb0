#pragma once

#include "app/mainWindowView.h"
#include "audio/core/PlayerView.h"
#include "controls/borderlessButton.h"
#include "controls/childCanvas.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "library/listsView.h"
#include "library/progressHost.h"
#include "mainwindow/paneSlide.h"
#include "mainwindow/playlistsList.h"
#include "mainwindow/threadImport.h"
#include "mainwindow/trackList.h"
#include "platform/framework/FileType.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "platform/framework/widgets/TextField.h"
#include "sidebar/SettingsPane.h"

#include <QColor>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace windowPalettes {
struct WindowPalette;
}

// The main window: one per process, reached everywhere through instance().
// One class in several files, one per concern:
//
//   frmNewMain.cpp          accessor and life cycle (open, deferred step,
//                           activation, close) and the playlists list
//   frmNewMainControls.cpp  the 52 controls: design bounds, locks, initial
//                           values and the binding of their handlers
//   frmNewMainPanes.cpp     pane layout on resize, splitter, sidebar scrolling,
//                           the slide animation
//   frmNewMainPalettes.cpp  the four palettes and the picture caches
//   frmNewMainChrome.cpp    the top strip, bottom bar and sidebar holder, and
//                           moving the window by its background
//   frmNewMainPlayer.cpp    what the audio core shows here (PlayerView)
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
class frmNewMain : public fw::Window,
                   public MainWindowView,
                   public PlayerView,
                   public ProgressHost,
                   public ListsView {
 public:
  // The one main window, created and opened on first use. While the window
  // is opening, the accessor already yields it; once it has closed, it yields
  // the closed window (which shows nothing) until the window is deleted, so
  // nothing brings the window back while the program quits.
  static frmNewMain& instance();
  // The main window if it exists and is not closed, without making one.
  static frmNewMain* existing();
  ~frmNewMain() override;

  // ---- palettes ----
  // Push the focused / inactive palette of the current appearance (the index
  // is not used).
  void setTheme(int64_t themeIndex) override;
  void setThemeNoFocus(int64_t themeIndex) override;
  void repaintNow() override { Refresh(); }
  void repaintLater() override { Invalidate(); }
  void closeWindow() override { Close(); }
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
  bool openWorkingPackage(const fw::FolderItem& working);
  void txtSearch_TextChange();

  // Files of this type may be dropped on the window (what a drop does is the
  // track list's business); the types are kept in the order given.
  void AcceptFileDrop(const std::shared_ptr<fw::FileType>& type);
  const std::vector<std::shared_ptr<fw::FileType>>& acceptedFileTypes() const {
    return mAcceptedTypes;
  }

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
  void refreshOverview() override;
  void invalidateOverview() override;
  void invalidateDetails() override;
  void showPlayPictures(std::shared_ptr<fw::Picture> picture,
                        std::shared_ptr<fw::Picture> retina) override;
  void hideMarkerMenus() override;
  void clearQuickSelection() override;
  SettingsPaneState& settingsSidebar() override { return SettingsSidebar; }
  // Overview playhead at `time` seconds on the track length; the time label
  // only while a track is ready.
  void setPlayhead(double time) override;
  // Detail playhead at the player's time (start of the view with no track).
  void updatePlayheadDetails(bool follow) override;
  void blankCurrentPlayIcon() override { mPlayingRow = -1; }
  void markPlaying(int row) override { mPlayingRow = row; }
  // Hides / shows the settings sidebar, its scroller and both playheads.
  void disableSettings() override;
  void enableSettings() override;
  // Closes the marker caption tags of general::arrayMarkers.
  void cleanMarkers() override;
  // The markers' caption tags are made by the markers' own code.
  void populateMarkers() override {}
  // The count-in overlay; never reached (nothing turns the count-in on).
  void showCountdown(const QString&) override {}
  void startWaveform(const fw::FolderItem& file) override;
  void populateSettings(const QString& id) override;
  void resetButtons() override;
  void moveNext() override;
  bool markersMenuVisible() const { return mMarkersMenuVisible; }
  bool selectionMenuVisible() const { return mSelectionMenuVisible; }
  int playingRow() const { return mPlayingRow; }

  // ---- ProgressHost, ListsView ----
  fw::Window& sheetParent() override { return *this; }
  fw::ListBox& trackList() override { return lstNewPlaylist; }
  fw::ListBox& playlistsList() override { return lstLibrary; }
  QString searchText() const override { return txtSearch.Text(); }
  void setSearchText(const QString& text) override { txtSearch.setText(text); }

  // The control registered under `name` (every control but the timers and the
  // thread); nullptr for another name.
  fw::Control* control(const QString& name) const;

  // ---- own properties ----
  QColor backgroundColour{0, 0, 0};
  // The window's own back colour: stored by the inactive palettes, never painted.
  QColor BackColor{0xED, 0xED, 0xED};
  QColor blankSettingsColor;
  bool boolDragDetails = false;
  bool boolFullscreen = false;
  bool boolResizing = false;
  bool boolTitleShadow = true;
  bool boolUpdatingScroll = false;
  bool boolForceRepaint = false;
  int64_t clickDX = 0;
  int64_t clickDY = 0;
  QColor colButtonImage;
  QString cutListName;
  int64_t editX = 0;
  int64_t editY = 0;
  QColor endColour{0, 0, 0};
  int64_t intKeepBar = 0;
  int64_t intLastHead = 0;
  int64_t intLastHeadDetails = 0;
  double intQuickIn = -1.0;
  double intQuickOut = -1.0;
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

  // ---- the 52 controls, in creation order ----
  threadImport threadImport1;
  fw::Timer tmrReorder;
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

 private:
  frmNewMain();
  // Window properties, then each control's design bounds, locks, visibility,
  // tab order and initial values, then its handlers (CreateControls).
  void Layout();
  void CreateControls();
  void bindHandlers();
  // Restores the library folder and opens access to it. Falls back to the
  // default library, with one message, when the bookmark names no readable
  // folder (or raises) or the access is refused.
  void openLibraryFolder();
  // The seven buttons a palette push recolours, in the order their caches empty.
  std::array<borderlessButton*, 7> paletteButtons();
  // Assigns every target of `palette` (the push's step 4).
  void applyPalette(const windowPalettes::WindowPalette& palette);
  // The repeat button's tint and picture for general::intRepeat.
  void showRepeatState();
  // Where a drag of the window began; the move itself is the system's.
  bool startWindowDrag(bool& flag);
  void followWindowDrag(bool flag);

  std::vector<std::shared_ptr<fw::FileType>> mAcceptedTypes;
  std::map<QString, fw::Control*> mControlsByName;
  bool mMarkersMenuVisible = false;
  bool mSelectionMenuVisible = false;
  int mPlayingRow = -1;
  // A drag whose move the system does not take: the pointer's global
  // position at the press and the window's place then.
  bool mSystemMove = false;
  QPoint mDragPointer;
  QPoint mDragOrigin;
};
