// The main window over its menu bar: an accessor per item, the binding of the commands'
// handlers to item names, the menu refresh, and the commands of the Control,
// Adjustments, Selection and Markers menus (the File and Help commands are in
// frmNewMainFileCommands.cpp).
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/markerStepping.h"
#include "mainwindow/transportCommands.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/NilObjectException.h"
#include "platform/framework/TypeMismatchException.h"

namespace {

// The item of that name in the window's bar, as class T.
template <class T>
T* itemAs(const fw::Window& window, const char* name) {
  // A window without a bar is an error and throws. An unknown name is not: it comes back as null,
  // so a caller that chains a call on an accessor's result relies on the item being in the bar.
  fw::MenuBar* bar = window.MenuBar();
  if (bar == nullptr) throw fw::NilObjectException(QStringLiteral("The window has no menu bar"));
  fw::MenuItem* item = bar->FindItem(QString::fromLatin1(name));
  if (item == nullptr) return nullptr;
  // On a pointer dynamic_cast gives null instead of throwing, so the mismatch is tested and raised
  // below with the item's name in the message. Asking for fw::MenuItem itself accepts an item of
  // whatever derived class.
  T* typed = dynamic_cast<T*>(item);
  if (typed == nullptr) {
    throw fw::TypeMismatchException(QStringLiteral("The menu item ") + QString::fromLatin1(name) +
                                    QStringLiteral(" is of another class"));
  }
  return typed;
}

// The bound names and their handlers, in registration order. A name matches its item
// whatever the letter case; "TrebleResetTreble" names no item and never runs.
struct Binding {
  const char* name;
  // A pointer to a member carries no window of its own; Event_AddMenuHandlers supplies the window
  // when it binds the entry.
  bool (frmNewMain::*handler)();
};

// The one argument gives both halves of an entry: PlayPlay becomes the text "PlayPlay" and the
// address of _PlayPlay_Action. The spelling must therefore repeat the handler's letter case
// exactly, as in MarkinLoop4 beside MarkInLoop3, although the item lookup itself ignores case. A
// wrong spelling does not compile.
#define CANTAVO_BIND(name) \
  Binding { #name, &frmNewMain::_##name##_Action }
// Declaring and defining a handler does not connect it to the menu: it also needs its entry here,
// since Event_AddMenuHandlers walks this table and nothing else.
constexpr Binding kBindings[] = {
    CANTAVO_BIND(AdjustmentsResetAll),
    CANTAVO_BIND(balancePanLeft),
    CANTAVO_BIND(balancePanRight),
    CANTAVO_BIND(BalanceResetBalance),
    CANTAVO_BIND(centsDecreaseCents),
    CANTAVO_BIND(centsIncreaseCents),
    CANTAVO_BIND(CentsResetCents),
    CANTAVO_BIND(clearLoopLoop1),
    CANTAVO_BIND(clearLoopLoop2),
    CANTAVO_BIND(clearLoopLoop3),
    CANTAVO_BIND(clearLoopLoop4),
    CANTAVO_BIND(clearLoopLoop5),
    CANTAVO_BIND(controlLoopCountdown),
    CANTAVO_BIND(controlNudgeBackwards),
    CANTAVO_BIND(controlNudgeForward),
    CANTAVO_BIND(controlPlayCountdown),
    CANTAVO_BIND(controlTrackCountdown),
    CANTAVO_BIND(CopyToLoop1),
    CANTAVO_BIND(CopyToLoop2),
    CANTAVO_BIND(CopyToLoop3),
    CANTAVO_BIND(CopyToLoop4),
    CANTAVO_BIND(CopyToLoop5),
    CANTAVO_BIND(FileAboutCantavoPlus),
    CANTAVO_BIND(FileCheckforUpdates),
    CANTAVO_BIND(FileExportasM4A),
    CANTAVO_BIND(FileOpen),
    CANTAVO_BIND(FilePreferences),
    CANTAVO_BIND(HelpCantavoPlusHelp),
    CANTAVO_BIND(HelpShowIntroWindow),
    CANTAVO_BIND(markersAddMarker),
    CANTAVO_BIND(markersDeleteAllMarkers),
    CANTAVO_BIND(MarkersNextMarker),
    CANTAVO_BIND(MarkersPreviousMarker),
    CANTAVO_BIND(MarkInLoop1),
    CANTAVO_BIND(MarkInLoop2),
    CANTAVO_BIND(MarkInLoop3),
    CANTAVO_BIND(MarkinLoop4),
    CANTAVO_BIND(markInLoop5),
    CANTAVO_BIND(MarkOutLoop1),
    CANTAVO_BIND(MarkOutLoop2),
    CANTAVO_BIND(markOutLoop3),
    CANTAVO_BIND(markOutLoop4),
    CANTAVO_BIND(markOutLoop5),
    CANTAVO_BIND(newPlaylist),
    CANTAVO_BIND(NewPlaylistfromSelection),
    CANTAVO_BIND(playJumpBackwards),
    CANTAVO_BIND(PlayJumpForward),
    CANTAVO_BIND(playloopPlayLoop1),
    CANTAVO_BIND(playloopPlayLoop2),
    CANTAVO_BIND(playloopPlayLoop3),
    CANTAVO_BIND(playloopPlayLoop4),
    CANTAVO_BIND(playloopPlayLoop5),
    CANTAVO_BIND(playnextTrack),
    CANTAVO_BIND(PlayPlay),
    CANTAVO_BIND(playPreviousTrack),
    CANTAVO_BIND(SelectionDeselect),
    CANTAVO_BIND(SelectionJumpBackwards),
    CANTAVO_BIND(SelectionJumpForwards),
    CANTAVO_BIND(semiTonesAddSemiTone),
    CANTAVO_BIND(semiTonesDecreaseSemiTone),
    CANTAVO_BIND(SemiTonesResetSemiTones),
    CANTAVO_BIND(tempoDecreaseTempo),
    CANTAVO_BIND(tempoIncreaseTempo),
    CANTAVO_BIND(TempoResetTempo),
    CANTAVO_BIND(TrebleResetTreble),
    CANTAVO_BIND(FileExportPlaylist),
    CANTAVO_BIND(fileImportPlaylist),
    CANTAVO_BIND(FileImportOldCantavoPlaylist),
    // Outside the menus' own commands: quitting.
    CANTAVO_BIND(FileQuit),
};
#undef CANTAVO_BIND

}  // namespace

// ---- item access ----------------------------------------------------------------

#define CANTAVO_MENU_ACCESSOR(menu, submenu, name, caption, shortcut, shown, cls) \
  fw::cls* frmNewMain::name() const { return itemAs<fw::cls>(*this, #name); }
// Defines one accessor per entry of the bar's list, using only its name and class columns. Each
// call looks the item up again and keeps no pointer, so the result belongs to the bar the window
// has at that moment.
CANTAVO_MENU_BAR(CANTAVO_MENU_ACCESSOR)
#undef CANTAVO_MENU_ACCESSOR

fw::MenuItem* frmNewMain::menuItem(const QString& name) const {
  // The lookup for names known only at run time. It throws without a bar as itemAs does, but
  // checks no class: the caller gets the plain item, or null for an unknown name.
  fw::MenuBar* bar = MenuBar();
  if (bar == nullptr) throw fw::NilObjectException(QStringLiteral("The window has no menu bar"));
  return bar->FindItem(name);
}

// ---- binding and refresh --------------------------------------------------------

void frmNewMain::Event_AddMenuHandlers() {
  for (const Binding& b : kBindings) {
    // The member pointer is copied into h, so the stored handler does not depend on the loop's
    // reference. The window is captured by pointer and has to outlive its handlers. The
    // parentheses around this->*h are required, because a call binds tighter than ->*.
    AddMenuHandler(QString::fromLatin1(b.name), [this, h = b.handler] { return (this->*h)(); });
  }
}

// The check mark is derived from the player's flag at each refresh. The count-in command therefore
// never sets the mark itself, and the two cannot drift apart for longer than one refresh.
void frmNewMain::Event_EnableMenuItems() {
  updateSelectMenu();
  // Kept up to date although the item never shows.
  ControlLoopCountdown()->setChecked(playerModule::boolCountdown);
}

// Changes visibility only: the handlers of both menus stay bound, and nothing here shows the menus
// again.
void frmNewMain::hideMarkerMenus() {
  MarkersMenu()->setVisible(false);
  SelectionMenu()->setVisible(false);
}

// ---- Control menu ---------------------------------------------------------------

bool frmNewMain::_PlayPlay_Action() {
  // The same call as the Play shortcut makes in runShortcut, so menu and keyboard act alike. Like
  // the other handlers here, this one returns true whatever its call did.
  clickedPlay();
  return true;
}

bool frmNewMain::_playnextTrack_Action() {
  clickedNext();
  return true;
}

bool frmNewMain::_playPreviousTrack_Action() {
  clickedPrev();
  return true;
}

bool frmNewMain::_controlNudgeForward_Action() {
  // True asks for the nudge and false for the full jump, in both directions; the keyboard
  // shortcuts pass the same values.
  playerModule::jumpForward(true);
  return true;
}

bool frmNewMain::_controlNudgeBackwards_Action() {
  playerModule::jumpBack(true);
  return true;
}

bool frmNewMain::_PlayJumpForward_Action() {
  playerModule::jumpForward(false);
  return true;
}

bool frmNewMain::_playJumpBackwards_Action() {
  playerModule::jumpBack(false);
  return true;
}

// The two count-in commands have nothing to do.
bool frmNewMain::_controlPlayCountdown_Action() { return true; }
bool frmNewMain::_controlTrackCountdown_Action() { return true; }

bool frmNewMain::_controlLoopCountdown_Action() {
  // Takes the window because it may have to act on the overlay: one still visible while the
  // count-in flag is off is hidden and the track stopped. With a ready player it also switches the
  // player's own looping, off while the flag is on, and on when the flag is off and a loop is
  // active.
  general::toggleCountdown(*this);
  return true;
}

// The loop families: the menus number the loops 1 to 5, the operations take 0 to 4; mark
// in and out take the player's position (-1).
#define CANTAVO_LOOP_COMMAND(handler, call) \
  bool frmNewMain::handler() {              \
    call;                                   \
    return true;                            \
  }
// Handler names are written out in full because their letter case varies and must agree with the
// table above. The comma in markIn(2, -1) lies inside parentheses, so the macro still receives the
// call as one argument. Loop 3 of the menu, for example, becomes index 2 in all five families.
CANTAVO_LOOP_COMMAND(_playloopPlayLoop1_Action, startPlayLoop(0))
CANTAVO_LOOP_COMMAND(_playloopPlayLoop2_Action, startPlayLoop(1))
CANTAVO_LOOP_COMMAND(_playloopPlayLoop3_Action, startPlayLoop(2))
CANTAVO_LOOP_COMMAND(_playloopPlayLoop4_Action, startPlayLoop(3))
CANTAVO_LOOP_COMMAND(_playloopPlayLoop5_Action, startPlayLoop(4))
CANTAVO_LOOP_COMMAND(_MarkInLoop1_Action, markIn(0, -1))
CANTAVO_LOOP_COMMAND(_MarkInLoop2_Action, markIn(1, -1))
CANTAVO_LOOP_COMMAND(_MarkInLoop3_Action, markIn(2, -1))
CANTAVO_LOOP_COMMAND(_MarkinLoop4_Action, markIn(3, -1))
CANTAVO_LOOP_COMMAND(_markInLoop5_Action, markIn(4, -1))
CANTAVO_LOOP_COMMAND(_MarkOutLoop1_Action, markOut(0, -1))
CANTAVO_LOOP_COMMAND(_MarkOutLoop2_Action, markOut(1, -1))
CANTAVO_LOOP_COMMAND(_markOutLoop3_Action, markOut(2, -1))
CANTAVO_LOOP_COMMAND(_markOutLoop4_Action, markOut(3, -1))
CANTAVO_LOOP_COMMAND(_markOutLoop5_Action, markOut(4, -1))
CANTAVO_LOOP_COMMAND(_clearLoopLoop1_Action, clearLoop(0))
CANTAVO_LOOP_COMMAND(_clearLoopLoop2_Action, clearLoop(1))
CANTAVO_LOOP_COMMAND(_clearLoopLoop3_Action, clearLoop(2))
CANTAVO_LOOP_COMMAND(_clearLoopLoop4_Action, clearLoop(3))
CANTAVO_LOOP_COMMAND(_clearLoopLoop5_Action, clearLoop(4))
CANTAVO_LOOP_COMMAND(_CopyToLoop1_Action, copyToLoop(0))
CANTAVO_LOOP_COMMAND(_CopyToLoop2_Action, copyToLoop(1))
CANTAVO_LOOP_COMMAND(_CopyToLoop3_Action, copyToLoop(2))
CANTAVO_LOOP_COMMAND(_CopyToLoop4_Action, copyToLoop(3))
CANTAVO_LOOP_COMMAND(_CopyToLoop5_Action, copyToLoop(4))
#undef CANTAVO_LOOP_COMMAND

// ---- Selection and Markers menus ------------------------------------------------

bool frmNewMain::_SelectionDeselect_Action() {
  // The selection is emptied before the repaint is requested and before playback is restarted, so
  // that neither works from the old range.
  waveViews.selection = {};
  canWaveformDetails.Invalidate();
  // Playback goes on from where it is, no longer looping.
  if (general::boolPlaying) playerModule::playTrack();
  // Reached without touching the player when nothing is playing: deselecting in a stopped track
  // only changes the view.
  return true;
}

bool frmNewMain::_SelectionJumpBackwards_Action() {
  jumpSelBackward();
  return true;
}

bool frmNewMain::_SelectionJumpForwards_Action() {
  jumpSelForward();
  return true;
}

bool frmNewMain::_markersAddMarker_Action() {
  addMarker();
  return true;
}

bool frmNewMain::_MarkersNextMarker_Action() {
  // Marker stepping is a function outside the class, so the window is handed over, unlike
  // addMarker and deleteAllMarkers, which are members.
  general::moveNextMarker(*this);
  return true;
}

bool frmNewMain::_MarkersPreviousMarker_Action() {
  general::movePrevMarker(*this);
  return true;
}

bool frmNewMain::_markersDeleteAllMarkers_Action() {
  const QStringList buttons{QStringLiteral("Yes"), QStringLiteral("No")};
  // The answer is compared as the position in the button list: 0 is "Yes", so swapping the two
  // texts would turn the question round. Any other answer leaves the markers as they are.
  if (fw::MessageBox(QString(), QStringLiteral("Delete all markers?"), buttons, widget(), 0, 1) ==
      0) {
    deleteAllMarkers();
  }
  return true;
}

// ---- Adjustments menu -----------------------------------------------------------
// A step sets the sidebar's value one unit further; the sidebar keeps it in range and
// reports it, and its change event carries it to the player and the track.

bool frmNewMain::_balancePanLeft_Action() {
  // Lower values are further left: from 0 this step asks for -1. The current value is read back
  // from the sidebar each time, so a step follows a change made with the sidebar's own controls.
  // Balance has no case in runShortcut, while semitones, cents and tempo step there through the
  // same setters.
  SettingsSidebar.setBalanceValue(SettingsSidebar.BalanceValue() - 1);
  return true;
}

bool frmNewMain::_balancePanRight_Action() {
  SettingsSidebar.setBalanceValue(SettingsSidebar.BalanceValue() + 1);
  return true;
}

bool frmNewMain::_semiTonesAddSemiTone_Action() {
  SettingsSidebar.setsemiValue(SettingsSidebar.semiValue() + 1);
  return true;
}

bool frmNewMain::_semiTonesDecreaseSemiTone_Action() {
  SettingsSidebar.setsemiValue(SettingsSidebar.semiValue() - 1);
  return true;
}

bool frmNewMain::_centsIncreaseCents_Action() {
  SettingsSidebar.setcentValue(SettingsSidebar.centValue() + 1);
  return true;
}

bool frmNewMain::_centsDecreaseCents_Action() {
  SettingsSidebar.setcentValue(SettingsSidebar.centValue() - 1);
  return true;
}

bool frmNewMain::_tempoIncreaseTempo_Action() {
  SettingsSidebar.settempoValue(SettingsSidebar.tempoValue() + 1);
  return true;
}

bool frmNewMain::_tempoDecreaseTempo_Action() {
  SettingsSidebar.settempoValue(SettingsSidebar.tempoValue() - 1);
  return true;
}

bool frmNewMain::_BalanceResetBalance_Action() {
  // Resets do not use the sidebar's setters as the steps do: they go through editAdjustments,
  // which is told the command by its text.
  editAdjustments(QStringLiteral("Reset Balance"), QString());
  return true;
}

bool frmNewMain::_SemiTonesResetSemiTones_Action() {
  editAdjustments(QStringLiteral("Reset Semi-Tones"), QString());
  return true;
}

bool frmNewMain::_CentsResetCents_Action() {
  editAdjustments(QStringLiteral("Reset Cents"), QString());
  return true;
}

bool frmNewMain::_TempoResetTempo_Action() {
  editAdjustments(QStringLiteral("Reset Tempo"), QString());
  return true;
}

bool frmNewMain::_AdjustmentsResetAll_Action() {
  // The one reset that passes a second argument with content, "all"; the single resets leave it
  // empty.
  editAdjustments(QStringLiteral("Reset All"), QStringLiteral("all"));
  return true;
}

// Bound, but no item bears the name.
bool frmNewMain::_TrebleResetTreble_Action() {
  editAdjustments(QStringLiteral("Reset Treble"), QString());
  return true;
}

// ---- Quit ---------------------------------------------------------------------

bool frmNewMain::_FileQuit_Action() {
  // Quitting goes through the window's close instead of ending the program directly, so that the
  // save made on closing still takes place.
  Close();
  return true;
}
