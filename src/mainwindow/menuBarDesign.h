#pragma once

#include "platform/framework/MenuBar.h"

#include <memory>

// The program's one menu bar: seven menus of 112 named items, built in code on first use
// and kept for the life of the process. Items carry no behaviour: the main window binds
// its handlers to them by name (frmNewMainMenus.cpp) and finds them by name to show,
// hide, enable or check them.
//
// CANTAVO_MENU_BAR(X) lists every item in build order, one X(menu, submenu, name,
// caption, shortcut, shown, class) per item:
//   menu      the top-level menu the item belongs to (for a top-level menu, itself)
//   submenu   the submenu parent inside that menu, "" when the item sits in the menu
//   name      the item's name, unique also when letter case is ignored
//   caption   "-" makes a separator; "&" before a letter marks its mnemonic
//   shortcut  modifier words Cmd, Shift, Option, Control joined by "+", then the key
//   shown     whether the item is visible when built
//   class     MenuItem, AppleMenuItem or PrefsMenuItem (of namespace fw)
// The main window has one accessor per row (frmNewMain.h).
// clang-format off
#define CANTAVO_MENU_BAR(X) \
  X(FileMenu, "", FileMenu, "File", "", true, MenuItem) \
  X(FileMenu, "", FileNew, "New", "", false, MenuItem) \
  X(FileMenu, "FileNew", NewPlaylist, "Playlist", "Cmd+N", true, MenuItem) \
  X(FileMenu, "FileNew", NewPlaylistfromSelection, "Playlist from Selection", "Cmd+Shift+N", true, MenuItem) \
  X(FileMenu, "", UntitledSeparator3, "-", "", false, MenuItem) \
  X(FileMenu, "", FileOpen, "Add to Playlist...", "Cmd+O", true, MenuItem) \
  X(FileMenu, "", UntitledSeparator20, "-", "", true, MenuItem) \
  X(FileMenu, "", fileImportPlaylist, "Import Playlist...", "", true, MenuItem) \
  X(FileMenu, "", FileExportPlaylist, "Export Playlist...", "", true, MenuItem) \
  X(FileMenu, "", UntitledSeparator19, "-", "", true, MenuItem) \
  X(FileMenu, "", FileImportOldCantavoPlaylist, "Import Old Cantavo v1.2 Playlist...", "", true, MenuItem) \
  X(FileMenu, "", UntitledSeparator2, "-", "", false, MenuItem) \
  X(FileMenu, "", FileExportasM4A, "Export as M4A...", "", false, MenuItem) \
  X(FileMenu, "", UntitledSeparator4, "-", "", true, MenuItem) \
  X(FileMenu, "", FileAboutCantavoPlus, "About Cantavo 2", "", true, AppleMenuItem) \
  X(FileMenu, "", FileCheckforUpdates, "Check for Updates\u2026", "", true, AppleMenuItem) \
  X(FileMenu, "", UntitledSeparator5, "-", "", true, AppleMenuItem) \
  X(FileMenu, "", FilePreferences, "Preferences...", "", true, PrefsMenuItem) \
  X(EditMenu, "", EditMenu, "Edit", "", true, MenuItem) \
  X(EditMenu, "", EditUndo, "&Undo", "Cmd+Z", true, MenuItem) \
  X(EditMenu, "", UntitledMenu0, "-", "", true, MenuItem) \
  X(EditMenu, "", EditCut, "Cu&t", "Cmd+X", true, MenuItem) \
  X(EditMenu, "", EditCopy, "&Copy", "Cmd+C", true, MenuItem) \
  X(EditMenu, "", EditPaste, "&Paste", "Cmd+V", true, MenuItem) \
  X(EditMenu, "", EditClear, "Delete", "", true, MenuItem) \
  X(PlayMenu, "", PlayMenu, "Control", "", true, MenuItem) \
  X(PlayMenu, "", PlayPlay, "Play / Pause", "", true, MenuItem) \
  X(PlayMenu, "", PlayPlayMarks, "Play Loop", "", true, MenuItem) \
  X(PlayMenu, "PlayPlayMarks", PlayLoopPlayLoop1, "Loop 1", "Shift+1", true, MenuItem) \
  X(PlayMenu, "PlayPlayMarks", PlayLoopPlayLoop2, "Loop 2", "Shift+2", true, MenuItem) \
  X(PlayMenu, "PlayPlayMarks", PlayLoopPlayLoop3, "Loop 3", "Shift+3", true, MenuItem) \
  X(PlayMenu, "PlayPlayMarks", PlayLoopPlayLoop4, "Loop 4", "Shift+4", true, MenuItem) \
  X(PlayMenu, "PlayPlayMarks", PlayLoopPlayLoop5, "Loop 5", "Shift+5", true, MenuItem) \
  X(PlayMenu, "", UntitledSeparator8, "-", "", true, MenuItem) \
  X(PlayMenu, "", ControlNudgeForward, "Nudge Forward", "", false, MenuItem) \
  X(PlayMenu, "", ControlNudgeBackwards, "Nudge Backwards", "", false, MenuItem) \
  X(PlayMenu, "", PlayJumpForward, "Jump Forward", "", false, MenuItem) \
  X(PlayMenu, "", PlayJumpBackwards, "Jump Backwards", "", false, MenuItem) \
  X(PlayMenu, "", UntitledSeparator0, "-", "", false, MenuItem) \
  X(PlayMenu, "", PlayNextTrack, "Next Track", "", true, MenuItem) \
  X(PlayMenu, "", PlayPreviousTrack, "Previous Track", "", true, MenuItem) \
  X(PlayMenu, "", UntitledSeparator, "-", "", true, MenuItem) \
  X(PlayMenu, "", PlayMarkIn, "Mark In", "", true, MenuItem) \
  X(PlayMenu, "PlayMarkIn", MarkInLoop1, "Loop 1", "Option+1", true, MenuItem) \
  X(PlayMenu, "PlayMarkIn", MarkInLoop2, "Loop 2", "Option+2", true, MenuItem) \
  X(PlayMenu, "PlayMarkIn", MarkInLoop3, "Loop 3", "Option+3", true, MenuItem) \
  X(PlayMenu, "PlayMarkIn", MarkInLoop4, "Loop 4", "Option+4", true, MenuItem) \
  X(PlayMenu, "PlayMarkIn", MarkInLoop5, "Loop 5", "Option+5", true, MenuItem) \
  X(PlayMenu, "", PlayMarkOut, "Mark Out", "", true, MenuItem) \
  X(PlayMenu, "PlayMarkOut", MarkOutLoop1, "Loop 1", "Cmd+1", true, MenuItem) \
  X(PlayMenu, "PlayMarkOut", MarkOutLoop2, "Loop 2", "Cmd+2", true, MenuItem) \
  X(PlayMenu, "PlayMarkOut", MarkOutLoop3, "Loop 3", "Cmd+3", true, MenuItem) \
  X(PlayMenu, "PlayMarkOut", MarkOutLoop4, "Loop 4", "Cmd+4", true, MenuItem) \
  X(PlayMenu, "PlayMarkOut", MarkOutLoop5, "Loop 5", "Cmd+5", true, MenuItem) \
  X(PlayMenu, "", PlayClearMarks, "Clear Loop", "", true, MenuItem) \
  X(PlayMenu, "PlayClearMarks", ClearLoopLoop1, "Loop 1", "Cmd+Option+1", true, MenuItem) \
  X(PlayMenu, "PlayClearMarks", ClearLoopLoop2, "Loop 2", "Cmd+Option+2", true, MenuItem) \
  X(PlayMenu, "PlayClearMarks", ClearLoopLoop3, "Loop 3", "Cmd+Option+3", true, MenuItem) \
  X(PlayMenu, "PlayClearMarks", ClearLoopLoop4, "Loop 4", "Cmd+Option+4", true, MenuItem) \
  X(PlayMenu, "PlayClearMarks", ClearLoopLoop5, "Loop 5", "Cmd+Option+5", true, MenuItem) \
  X(PlayMenu, "", UntitledSeparator17, "-", "", false, MenuItem) \
  X(PlayMenu, "", ControlPlayCountdown, "Play Countdown", "", false, MenuItem) \
  X(PlayMenu, "", ControlTrackCountdown, "Track Countdown", "", false, MenuItem) \
  X(PlayMenu, "", ControlLoopCountdown, "Loop Countdown", "", false, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsMenu, "Adjustments", "", true, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsBalance, "Balance", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsBalance", BalancePanLeft, "Pan Left", "Cmd+-", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsBalance", BalancePanRight, "Pan Right", "Cmd+=", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsBalance", UntitledSeparator7, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsBalance", BalanceResetBalance, "Reset Balance", "Cmd+R", true, MenuItem) \
  X(AdjustmentsMenu, "", UntitledSeparator1, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsSemiTone, "Semi-Tones", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsSemiTone", SemiTonesAddSemiTone, "Increase Semi-Tones", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsSemiTone", SemiTonesDecreaseSemiTone, "Decrease Semi-Tones", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsSemiTone", UntitledSeparator11, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsSemiTone", SemiTonesResetSemiTones, "Reset Semi-Tones", "Cmd+Shift+R", true, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsCents, "Cents", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsCents", CentsIncreaseCents, "Increase Cents", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsCents", CentsDecreaseCents, "Decrease Cents", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsCents", UntitledSeparator13, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsCents", CentsResetCents, "Reset Cents", "Shift+Option+R", true, MenuItem) \
  X(AdjustmentsMenu, "", UntitledSeparator14, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsTempo, "Tempo", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsTempo", TempoIncreaseTempo, "Increase Tempo", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsTempo", TempoDecreaseTempo, "Decrease Tempo", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsTempo", UntitledSeparator12, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "AdjustmentsTempo", TempoResetTempo, "Reset Tempo", "Cmd+Control+R", true, MenuItem) \
  X(AdjustmentsMenu, "", UntitledSeparator10, "-", "", true, MenuItem) \
  X(AdjustmentsMenu, "", AdjustmentsResetAll, "Reset All", "Cmd+Option+Control+R", true, MenuItem) \
  X(SelectionMenu, "", SelectionMenu, "Selection", "", true, MenuItem) \
  X(SelectionMenu, "", SelectionDeselect, "Deselect", "", true, MenuItem) \
  X(SelectionMenu, "", UntitledSeparator6, "-", "", true, MenuItem) \
  X(SelectionMenu, "", SelectionCopyTo, "Copy To", "", true, MenuItem) \
  X(SelectionMenu, "SelectionCopyTo", CopyToLoop1, "Loop 1", "", true, MenuItem) \
  X(SelectionMenu, "SelectionCopyTo", CopyToLoop2, "Loop 2", "", true, MenuItem) \
  X(SelectionMenu, "SelectionCopyTo", CopyToLoop3, "Loop 3", "", true, MenuItem) \
  X(SelectionMenu, "SelectionCopyTo", CopyToLoop4, "Loop 4", "", true, MenuItem) \
  X(SelectionMenu, "SelectionCopyTo", CopyToLoop5, "Loop 5", "", true, MenuItem) \
  X(SelectionMenu, "", UntitledSeparator9, "-", "", true, MenuItem) \
  X(SelectionMenu, "", SelectionJumpBackwards, "Jump Backwards", "", true, MenuItem) \
  X(SelectionMenu, "", SelectionJumpForwards, "Jump Forwards", "", true, MenuItem) \
  X(MarkersMenu, "", MarkersMenu, "Markers", "", true, MenuItem) \
  X(MarkersMenu, "", MarkersAddMarker, "Add Marker", "", true, MenuItem) \
  X(MarkersMenu, "", UntitledSeparator15, "-", "", true, MenuItem) \
  X(MarkersMenu, "", MarkersNextMarker, "Next Marker", "", true, MenuItem) \
  X(MarkersMenu, "", MarkersPreviousMarker, "Previous Marker", "", true, MenuItem) \
  X(MarkersMenu, "", UntitledSeparator16, "-", "", true, MenuItem) \
  X(MarkersMenu, "", MarkersDeleteAllMarkers, "Delete All Markers", "", true, MenuItem) \
  X(HelpMenu, "", HelpMenu, "Help", "", true, MenuItem) \
  X(HelpMenu, "", HelpShowIntroWindow, "Show Intro Window", "", false, MenuItem) \
  X(HelpMenu, "", UntitledSeparator18, "-", "", false, MenuItem) \
  X(HelpMenu, "", HelpCantavoPlusHelp, "Cantavo 2 Help", "", true, MenuItem)
// clang-format on

namespace menuBarDesign {

enum class ItemClass { MenuItem, AppleMenuItem, PrefsMenuItem };

// One row of CANTAVO_MENU_BAR.
struct Row {
  const char* menu;
  const char* submenu;
  const char* name;
  const char* caption;  // UTF-8
  const char* shortcut;
  bool shown;
  ItemClass itemClass;
};

// Every row, in build order.
const Row* rows();
int rowCount();

// The item a Linux user cannot do without, outside the table: the last item of the File
// menu, quitting through the main window's normal close.
inline constexpr const char* kQuitName = "FileQuit";
inline constexpr const char* kQuitCaption = "Quit";
inline constexpr const char* kQuitShortcut = "Cmd+Q";

}  // namespace menuBarDesign

// The bar. instance() makes it on the first call (the seven builders run once) and gives
// the same bar for the rest of the process; a build that fails leaves no bar behind, so
// the next call starts again. GUI thread only.
class MenuBar1 : public fw::MenuBar {
 public:
  static MenuBar1& instance();
  // The bar if it has been made, else nullptr.
  static MenuBar1* existing();

  // Builds the File, Edit, Control, Adjustments, Selection, Markers and Help menus, in
  // this order, then the Quit item.
  void Constructor();
  void Untitled0();
  void Untitled1();
  void Untitled2();
  void Untitled3();
  void Untitled4();
  void Untitled5();
  void Untitled6();

 private:
  MenuBar1() = default;
  // Makes the rows of one top-level menu, the menu first.
  void buildMenu(const char* menu);
  void appendQuit();
};
