// The menu bar in the real main window: its items as built, the bound commands and what
// each one reaches, the menu refresh, the whole-bar switch and the hidden menus.
#include "TransportWindow.h"
#include "app/trackFields.h"
#include "library/menuState.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/MenuBar.h"
#include "testDialogs.h"
#include "waveform/detailSelection.h"

#include <QSet>

#include <functional>

// QString lives in the global namespace, so GoogleTest finds this overload by argument-dependent
// lookup only if it stands there too. That is why it comes before the unnamed namespace. It makes
// a failed comparison of two QStrings print readable text.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using trackFields::Field;

// The bar as the user must find it, in build order: parent, name, caption, shortcut,
// shown when built, class ("" plain, "A" application-menu item, "P" preferences item).
struct Expected {
  // Empty for a top-level menu. The first test maps the bar itself to an empty string to match.
  const char* parent;
  const char* name;
  // Held as UTF-8, since the caption of "FileCheckforUpdates" ends in a three-byte ellipsis. It
  // must be read with fromUtf8, not fromLatin1. A separator has "-" here.
  const char* caption;
  // Empty when the item has no shortcut, and the shortcut test skips such rows. The rest must be
  // spelt in a form that fw::parseShortcut accepts.
  const char* shortcut;
  // The item's own flag, not whether the user can reach it: "NewPlaylist" is true here although
  // its parent "FileNew" is false.
  bool shown;
  const char* cls;
};

// clang-format off
const Expected kBar[] = {
    {"", "FileMenu", "File", "", true, ""},
    {"FileMenu", "FileNew", "New", "", false, ""},
    {"FileNew", "NewPlaylist", "Playlist", "Cmd+N", true, ""},
    {"FileNew", "NewPlaylistfromSelection", "Playlist from Selection", "Cmd+Shift+N", true, ""},
    {"FileMenu", "UntitledSeparator3", "-", "", false, ""},
    {"FileMenu", "FileOpen", "Add to Playlist...", "Cmd+O", true, ""},
    {"FileMenu", "UntitledSeparator20", "-", "", true, ""},
    {"FileMenu", "fileImportPlaylist", "Import Playlist...", "", true, ""},
    {"FileMenu", "FileExportPlaylist", "Export Playlist...", "", true, ""},
    {"FileMenu", "UntitledSeparator19", "-", "", true, ""},
    {"FileMenu", "FileImportOldCantavoPlaylist", "Import Old Cantavo v1.2 Playlist...", "", true, ""},
    {"FileMenu", "UntitledSeparator2", "-", "", false, ""},
    {"FileMenu", "FileExportasM4A", "Export as M4A...", "", false, ""},
    {"FileMenu", "UntitledSeparator4", "-", "", true, ""},
    {"FileMenu", "FileAboutCantavoPlus", "About Cantavo 2", "", true, "A"},
    {"FileMenu", "FileCheckforUpdates", "Check for Updates\xE2\x80\xA6", "", true, "A"},
    {"FileMenu", "UntitledSeparator5", "-", "", true, "A"},
    {"FileMenu", "FilePreferences", "Preferences...", "", true, "P"},
    {"", "EditMenu", "Edit", "", true, ""},
    {"EditMenu", "EditUndo", "&Undo", "Cmd+Z", true, ""},
    {"EditMenu", "UntitledMenu0", "-", "", true, ""},
    {"EditMenu", "EditCut", "Cu&t", "Cmd+X", true, ""},
    {"EditMenu", "EditCopy", "&Copy", "Cmd+C", true, ""},
    {"EditMenu", "EditPaste", "&Paste", "Cmd+V", true, ""},
    {"EditMenu", "EditClear", "Delete", "", true, ""},
    {"", "PlayMenu", "Control", "", true, ""},
    {"PlayMenu", "PlayPlay", "Play / Pause", "", true, ""},
    {"PlayMenu", "PlayPlayMarks", "Play Loop", "", true, ""},
    {"PlayPlayMarks", "PlayLoopPlayLoop1", "Loop 1", "Shift+1", true, ""},
    {"PlayPlayMarks", "PlayLoopPlayLoop2", "Loop 2", "Shift+2", true, ""},
    {"PlayPlayMarks", "PlayLoopPlayLoop3", "Loop 3", "Shift+3", true, ""},
    {"PlayPlayMarks", "PlayLoopPlayLoop4", "Loop 4", "Shift+4", true, ""},
    {"PlayPlayMarks", "PlayLoopPlayLoop5", "Loop 5", "Shift+5", true, ""},
    {"PlayMenu", "UntitledSeparator8", "-", "", true, ""},
    {"PlayMenu", "ControlNudgeForward", "Nudge Forward", "", false, ""},
    {"PlayMenu", "ControlNudgeBackwards", "Nudge Backwards", "", false, ""},
    {"PlayMenu", "PlayJumpForward", "Jump Forward", "", false, ""},
    {"PlayMenu", "PlayJumpBackwards", "Jump Backwards", "", false, ""},
    {"PlayMenu", "UntitledSeparator0", "-", "", false, ""},
    {"PlayMenu", "PlayNextTrack", "Next Track", "", true, ""},
    {"PlayMenu", "PlayPreviousTrack", "Previous Track", "", true, ""},
    {"PlayMenu", "UntitledSeparator", "-", "", true, ""},
    {"PlayMenu", "PlayMarkIn", "Mark In", "", true, ""},
    {"PlayMarkIn", "MarkInLoop1", "Loop 1", "Option+1", true, ""},
    {"PlayMarkIn", "MarkInLoop2", "Loop 2", "Option+2", true, ""},
    {"PlayMarkIn", "MarkInLoop3", "Loop 3", "Option+3", true, ""},
    {"PlayMarkIn", "MarkInLoop4", "Loop 4", "Option+4", true, ""},
    {"PlayMarkIn", "MarkInLoop5", "Loop 5", "Option+5", true, ""},
    {"PlayMenu", "PlayMarkOut", "Mark Out", "", true, ""},
    {"PlayMarkOut", "MarkOutLoop1", "Loop 1", "Cmd+1", true, ""},
    {"PlayMarkOut", "MarkOutLoop2", "Loop 2", "Cmd+2", true, ""},
    {"PlayMarkOut", "MarkOutLoop3", "Loop 3", "Cmd+3", true, ""},
    {"PlayMarkOut", "MarkOutLoop4", "Loop 4", "Cmd+4", true, ""},
    {"PlayMarkOut", "MarkOutLoop5", "Loop 5", "Cmd+5", true, ""},
    {"PlayMenu", "PlayClearMarks", "Clear Loop", "", true, ""},
    {"PlayClearMarks", "ClearLoopLoop1", "Loop 1", "Cmd+Option+1", true, ""},
    {"PlayClearMarks", "ClearLoopLoop2", "Loop 2", "Cmd+Option+2", true, ""},
    {"PlayClearMarks", "ClearLoopLoop3", "Loop 3", "Cmd+Option+3", true, ""},
    {"PlayClearMarks", "ClearLoopLoop4", "Loop 4", "Cmd+Option+4", true, ""},
    {"PlayClearMarks", "ClearLoopLoop5", "Loop 5", "Cmd+Option+5", true, ""},
    {"PlayMenu", "UntitledSeparator17", "-", "", false, ""},
    {"PlayMenu", "ControlPlayCountdown", "Play Countdown", "", false, ""},
    {"PlayMenu", "ControlTrackCountdown", "Track Countdown", "", false, ""},
    {"PlayMenu", "ControlLoopCountdown", "Loop Countdown", "", false, ""},
    {"", "AdjustmentsMenu", "Adjustments", "", true, ""},
    {"AdjustmentsMenu", "AdjustmentsBalance", "Balance", "", true, ""},
    {"AdjustmentsBalance", "BalancePanLeft", "Pan Left", "Cmd+-", true, ""},
    {"AdjustmentsBalance", "BalancePanRight", "Pan Right", "Cmd+=", true, ""},
    {"AdjustmentsBalance", "UntitledSeparator7", "-", "", true, ""},
    {"AdjustmentsBalance", "BalanceResetBalance", "Reset Balance", "Cmd+R", true, ""},
    {"AdjustmentsMenu", "UntitledSeparator1", "-", "", true, ""},
    {"AdjustmentsMenu", "AdjustmentsSemiTone", "Semi-Tones", "", true, ""},
    {"AdjustmentsSemiTone", "SemiTonesAddSemiTone", "Increase Semi-Tones", "", true, ""},
    {"AdjustmentsSemiTone", "SemiTonesDecreaseSemiTone", "Decrease Semi-Tones", "", true, ""},
    {"AdjustmentsSemiTone", "UntitledSeparator11", "-", "", true, ""},
    {"AdjustmentsSemiTone", "SemiTonesResetSemiTones", "Reset Semi-Tones", "Cmd+Shift+R", true, ""},
    {"AdjustmentsMenu", "AdjustmentsCents", "Cents", "", true, ""},
    {"AdjustmentsCents", "CentsIncreaseCents", "Increase Cents", "", true, ""},
    {"AdjustmentsCents", "CentsDecreaseCents", "Decrease Cents", "", true, ""},
    {"AdjustmentsCents", "UntitledSeparator13", "-", "", true, ""},
    {"AdjustmentsCents", "CentsResetCents", "Reset Cents", "Shift+Option+R", true, ""},
    {"AdjustmentsMenu", "UntitledSeparator14", "-", "", true, ""},
    {"AdjustmentsMenu", "AdjustmentsTempo", "Tempo", "", true, ""},
    {"AdjustmentsTempo", "TempoIncreaseTempo", "Increase Tempo", "", true, ""},
    {"AdjustmentsTempo", "TempoDecreaseTempo", "Decrease Tempo", "", true, ""},
    {"AdjustmentsTempo", "UntitledSeparator12", "-", "", true, ""},
    {"AdjustmentsTempo", "TempoResetTempo", "Reset Tempo", "Cmd+Control+R", true, ""},
    {"AdjustmentsMenu", "UntitledSeparator10", "-", "", true, ""},
    {"AdjustmentsMenu", "AdjustmentsResetAll", "Reset All", "Cmd+Option+Control+R", true, ""},
    {"", "SelectionMenu", "Selection", "", true, ""},
    {"SelectionMenu", "SelectionDeselect", "Deselect", "", true, ""},
    {"SelectionMenu", "UntitledSeparator6", "-", "", true, ""},
    {"SelectionMenu", "SelectionCopyTo", "Copy To", "", true, ""},
    {"SelectionCopyTo", "CopyToLoop1", "Loop 1", "", true, ""},
    {"SelectionCopyTo", "CopyToLoop2", "Loop 2", "", true, ""},
    {"SelectionCopyTo", "CopyToLoop3", "Loop 3", "", true, ""},
    {"SelectionCopyTo", "CopyToLoop4", "Loop 4", "", true, ""},
    {"SelectionCopyTo", "CopyToLoop5", "Loop 5", "", true, ""},
    {"SelectionMenu", "UntitledSeparator9", "-", "", true, ""},
    {"SelectionMenu", "SelectionJumpBackwards", "Jump Backwards", "", true, ""},
    {"SelectionMenu", "SelectionJumpForwards", "Jump Forwards", "", true, ""},
    {"", "MarkersMenu", "Markers", "", true, ""},
    {"MarkersMenu", "MarkersAddMarker", "Add Marker", "", true, ""},
    {"MarkersMenu", "UntitledSeparator15", "-", "", true, ""},
    {"MarkersMenu", "MarkersNextMarker", "Next Marker", "", true, ""},
    {"MarkersMenu", "MarkersPreviousMarker", "Previous Marker", "", true, ""},
    {"MarkersMenu", "UntitledSeparator16", "-", "", true, ""},
    {"MarkersMenu", "MarkersDeleteAllMarkers", "Delete All Markers", "", true, ""},
    {"", "HelpMenu", "Help", "", true, ""},
    {"HelpMenu", "HelpShowIntroWindow", "Show Intro Window", "", false, ""},
    {"HelpMenu", "UntitledSeparator18", "-", "", false, ""},
    {"HelpMenu", "HelpCantavoPlusHelp", "Cantavo 2 Help", "", true, ""},
};
// clang-format on

// Every item below `item`, depth first, in the order the menus show them.
void collect(fw::MenuItem& item, std::vector<fw::MenuItem*>& out) {
  // An item is pushed before its children, which gives the same order as the rows of kBar:
  // "FileNew", then "NewPlaylist" and "NewPlaylistfromSelection", then the next item of the File
  // menu. The first test compares by position, so the two orders must stay the same.
  for (int i = 0; i < item.Count(); ++i) {
    out.push_back(item.Item(i));
    collect(*item.Item(i), out);
  }
}

// The members are initialised in the order they are declared: the playlist window helper first,
// then the reference to the main window, then the sidebar inside that window. Moving pane above w
// would bind it through a reference that is not yet set.
class MenuBar : public ::testing::Test {
 protected:
  // This runs after the test body has returned, even when an ASSERT ended it early. It puts back
  // state held outside the fixture's own members: the bar's switch, the dialog responder, the
  // selection and the countdown flag. The responder matters most, because one test installs a
  // lambda that refers to its own local variables, and those are gone by now.
  void TearDown() override {
    general::enableMenus();
    fw::DialogGateway::setResponder({});
    testDialogs::installDefaultResponder();
    w.waveViews.selection = {};
    playerModule::boolCountdown = false;
  }
  // Chooses an item as the user does: the refresh, then the item's command.
  bool choose(const char* name) {
    // The refresh has to come first, because items are enabled according to the state at that
    // moment, such as the wave selection. The result is false both for a name the window doesn't
    // know and for an item that RunMenuItem refuses, for example one that is hidden or under a bar
    // that is switched off.
    w.RefreshMenus();
    fw::MenuItem* item = w.menuItem(QString::fromLatin1(name));
    return item != nullptr && w.RunMenuItem(*item);
  }
  TransportWindow tracks;
  frmNewMain& w = TransportWindow::window();
  SettingsPane& pane = w.SettingsSidebar;
};

// ---- the bar as built -----------------------------------------------------------

TEST_F(MenuBar, EveryItemHasItsNameCaptionShortcutVisibilityAndClassInBuildOrder) {
  fw::MenuBar* bar = w.MenuBar();
  // An ASSERT, since the pointer is dereferenced a few lines below.
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar, &MenuBar1::instance());
  EXPECT_EQ(&MenuBar1::instance(), &MenuBar1::instance());

  std::vector<fw::MenuItem*> items;
  collect(*bar, items);
  // The table's 112 items, then Quit, counted apart, at the end of the File menu.
  ASSERT_EQ(items.size(), std::size(kBar) + 1);
  // The check above compares the window with the table, while this one fixes the length of the
  // table itself. An item dropped from both would still fail here.
  ASSERT_EQ(std::size(kBar), 112u);
  QSet<QString> names;
  size_t row = 0;
  for (fw::MenuItem* item : items) {
    // Quit has no row in the table, so this branch leaves row untouched and the later items stay
    // aligned. The File menu fills rows 0 to 17, Quit is items[18], and "EditMenu" at items[19] is
    // then compared with kBar[18].
    if (item->Name() == "FileQuit") {
      EXPECT_EQ(item->Parent()->Name(), "FileMenu");
      EXPECT_EQ(item->Parent()->Item(item->Parent()->Count() - 1), item);
      EXPECT_EQ(item->Text(), "Quit");
      EXPECT_EQ(item->KeyboardShortcut(), "Cmd+Q");
      EXPECT_TRUE(item->Visible());
      continue;
    }
    // Were Quit missing and some other item present in its place, the total would still be right
    // but row would reach 112. This stops the test before it reads past the table.
    ASSERT_LT(row, std::size(kBar));
    const Expected& e = kBar[row++];
    SCOPED_TRACE(e.name);
    EXPECT_EQ(item->Name(), e.name);
    // The parent of a top-level menu is the bar, which the table writes as an empty parent.
    EXPECT_EQ(item->Parent() == bar ? QString() : item->Parent()->Name(), e.parent);
    EXPECT_EQ(item->Text(), QString::fromUtf8(e.caption));
    EXPECT_EQ(item->KeyboardShortcut(), e.shortcut);
    // Built shown, the Selection and Markers menus are hidden once the window has opened.
    const bool hiddenByWindow = item == w.SelectionMenu() || item == w.MarkersMenu();
    // Visible() is compared as the item's own flag, so items below a hidden menu are still
    // expected to be visible. "SelectionDeselect" is one, although its menu is hidden.
    EXPECT_EQ(item->Visible(), e.shown && !hiddenByWindow);
    EXPECT_TRUE(item->AutoEnable());
    EXPECT_FALSE(item->Checked());
    // Both casts are checked for each row, so the two classes must also stay apart: the "P" row
    // requires that a preferences item is not an AppleMenuItem as well.
    const bool apple = dynamic_cast<fw::AppleMenuItem*>(item) != nullptr;
    const bool prefs = dynamic_cast<fw::PrefsMenuItem*>(item) != nullptr;
    // Wrapped in std::string to compare the text. Comparing two char pointers with == would
    // compare addresses.
    EXPECT_EQ(apple, std::string(e.cls) == "A");
    EXPECT_EQ(prefs, std::string(e.cls) == "P");
    // Lower-cased because menuItem() finds names regardless of case, as the lookup of
    // "balancepanleft" below shows. Two names differing only in case would be ambiguous, and they
    // would make this set smaller than 112.
    names.insert(item->Name().toLower());
  }
  EXPECT_EQ(names.size(), 112);
  EXPECT_EQ(bar->Count(), 7);

  // The accessors: by name, of the item's class, three levels down too.
  EXPECT_EQ(w.MarkInLoop1()->Parent()->Parent()->Name(), "PlayMenu");
  EXPECT_EQ(w.MarkInLoop1(), w.MarkInLoop1());
  // Checked when compiling: decltype doesn't call the accessor, so a wrong return type breaks the
  // build instead of failing a test.
  static_assert(std::is_same_v<decltype(w.FileCheckforUpdates()), fw::AppleMenuItem*>);
  static_assert(std::is_same_v<decltype(w.FilePreferences()), fw::PrefsMenuItem*>);
  EXPECT_NE(w.FilePreferences(), nullptr);
  EXPECT_EQ(w.menuItem("balancepanleft"), w.BalancePanLeft());
  // An unknown name gives null, which choose() relies on to return false.
  EXPECT_EQ(w.menuItem("NoSuchItem"), nullptr);
}

TEST_F(MenuBar, EachShortcutFindsItsItemAndHiddenItemsTakeNone) {
  fw::MenuBar& bar = *w.MenuBar();
  for (const Expected& e : kBar) {
    if (std::string(e.shortcut).empty()) continue;
    SCOPED_TRACE(e.name);
    const fw::Shortcut s = fw::parseShortcut(QString::fromLatin1(e.shortcut));
    // Stops at a row whose text cannot be parsed, before its key and modifiers are used for the
    // lookup.
    ASSERT_TRUE(s.valid());
    fw::MenuItem* found = bar.ItemForShortcut(s.key, s.modifiers);
    // Cmd+N and Cmd+Shift+N lie under the hidden "New".
    const bool hidden = std::string(e.parent) == "FileNew";
    // The lookup gives one item per shortcut, so two reachable items with the same shortcut would
    // make one of their rows fail here. The hidden pair must give null although their own flags
    // say visible, so the search has to take their parent into account.
    EXPECT_EQ(found, hidden ? nullptr : bar.FindItem(QString::fromLatin1(e.name)));
  }
  // Shift+1 arrives as "!" with Shift on a US keyboard; minus with Control is Pan Left.
  EXPECT_EQ(bar.ItemForShortcut(Qt::Key_Exclam, Qt::ShiftModifier), w.PlayLoopPlayLoop1());
  EXPECT_EQ(bar.ItemForShortcut(Qt::Key_Minus, Qt::ControlModifier), w.BalancePanLeft());
  EXPECT_EQ(bar.ItemForShortcut(Qt::Key_6, Qt::ControlModifier), nullptr);
  // The same rule seen from the window: with "New" hidden, Cmd+N is reported as not handled.
  // Qt::ControlModifier stands for Cmd in these calls.
  EXPECT_FALSE(w.DispatchShortcut(Qt::Key_N, Qt::ControlModifier));
}

// ---- the commands ---------------------------------------------------------------

TEST_F(MenuBar, EachAdjustmentCommandStepsOrResetsTheSidebarAndThePlayerFollows) {
  struct Case {
    const char* item;
    // Puts the sidebar at the start value of the case, so the rows don't depend on what the
    // previous one left behind.
    std::function<void(SettingsPane&)> before;
    std::function<int(SettingsPane&)> value;
    int expected;
    // A pointer, because the table is filled before any command has run. A copied value would be
    // the old one, while this is read after the command.
    const int64_t* player;
  };
  const auto balance = [](SettingsPane& p) { return p.BalanceValue(); };
  const auto semi = [](SettingsPane& p) { return p.semiValue(); };
  const auto cent = [](SettingsPane& p) { return p.centValue(); };
  const auto tempo = [](SettingsPane& p) { return p.tempoValue(); };
  // The rows mix plain steps with steps at a limit. Pan Left takes 50 to 49 but leaves 0 at 0. The
  // other limits tried are 100 for the balance, 24 semitones, -99 cents and a tempo of 25. The
  // resets go to 50 for the balance, 0 for semitones and cents, and 100 for the tempo.
  const Case cases[] = {
      {"BalancePanLeft", [](SettingsPane& p) { p.setBalanceValue(50); }, balance, 49,
       &playerModule::intPan},
      {"BalancePanLeft", [](SettingsPane& p) { p.setBalanceValue(0); }, balance, 0,
       &playerModule::intPan},
      {"BalancePanRight", [](SettingsPane& p) { p.setBalanceValue(100); }, balance, 100,
       &playerModule::intPan},
      {"BalanceResetBalance", [](SettingsPane& p) { p.setBalanceValue(13); }, balance, 50,
       &playerModule::intPan},
      {"SemiTonesAddSemiTone", [](SettingsPane& p) { p.setsemiValue(24); }, semi, 24,
       &playerModule::intSemi},
      {"SemiTonesDecreaseSemiTone", [](SettingsPane& p) { p.setsemiValue(0); }, semi, -1,
       &playerModule::intSemi},
      {"SemiTonesResetSemiTones", [](SettingsPane& p) { p.setsemiValue(7); }, semi, 0,
       &playerModule::intSemi},
      {"CentsIncreaseCents", [](SettingsPane& p) { p.setcentValue(0); }, cent, 1,
       &playerModule::intCent},
      {"CentsDecreaseCents", [](SettingsPane& p) { p.setcentValue(-99); }, cent, -99,
       &playerModule::intCent},
      {"CentsResetCents", [](SettingsPane& p) { p.setcentValue(40); }, cent, 0,
       &playerModule::intCent},
      {"TempoIncreaseTempo", [](SettingsPane& p) { p.settempoValue(100); }, tempo, 101,
       &playerModule::intTempo},
      {"TempoDecreaseTempo", [](SettingsPane& p) { p.settempoValue(25); }, tempo, 25,
       &playerModule::intTempo},
      {"TempoResetTempo", [](SettingsPane& p) { p.settempoValue(150); }, tempo, 100,
       &playerModule::intTempo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    c.before(pane);
    EXPECT_TRUE(choose(c.item));
    EXPECT_EQ(c.value(pane), c.expected);
    // The sidebar and the player keep separate values, so both are compared. A command that moved
    // only the slider would fail here.
    EXPECT_EQ(*c.player, c.expected);
  }
  // Semitones and cents are reset apart.
  pane.setsemiValue(3);
  pane.setcentValue(30);
  EXPECT_TRUE(choose("CentsResetCents"));
  // Resetting the cents from 30 must leave the 3 semitones as they were.
  EXPECT_EQ(pane.semiValue(), 3);
  EXPECT_TRUE(choose("SemiTonesResetSemiTones"));
  EXPECT_EQ(pane.centValue(), 0);

  // Reset All also takes the volume and the equaliser back, and the loaded track keeps it.
  ASSERT_TRUE(tracks.loadRow(0, false));
  pane.setVolumeValue(80);
  pane.settempoValue(120);
  // Five bands start above 1200 and five below it, so the reset has to move them in both
  // directions.
  pane.setEQ({1300, 1300, 1300, 1300, 1300, 900, 900, 900, 900, 900});
  EXPECT_TRUE(choose("AdjustmentsResetAll"));
  EXPECT_EQ(pane.VolumeValue(), 50);
  EXPECT_EQ(pane.tempoValue(), 100);
  EXPECT_EQ(playerModule::strEQ, "1200,1200,1200,1200,1200,1200,1200,1200,1200,1200");
  // The reset must also reach the playlist entry of the loaded track, "t0", not only the controls.
  // This is why row 0 is loaded before the values are changed.
  EXPECT_EQ(general::currentPlaylistDic->Value(trackFields::trackKey("t0", Field::tempo)),
            qint64(100));

  // The binding without an item changes nothing.
  pane.setBalanceValue(20);
  // Called directly, as no menu item of that name exists to choose. The handler still reports the
  // command as handled, and the balance stays at 20.
  EXPECT_TRUE(w._TrebleResetTreble_Action());
  EXPECT_EQ(pane.BalanceValue(), 20);
  EXPECT_EQ(w.menuItem("TrebleResetTreble"), nullptr);
}

TEST_F(MenuBar, TheLoopCommandsReachTheirLoopAtThePlayersPosition) {
  // Reads an edge back from the playlist dictionary, not from the sidebar. The index counts from
  // 0, so Loop 2 is index 1. The track is fixed to "t1", so the checks hold only while row 1 is
  // the loaded one. An edge that is not set reads as -1.
  const auto loopEdge = [](int index, bool out) {
    using trackFields::LoopPart;
    return general::currentPlaylistDic
        ->Value(trackFields::trackKey(
            "t1", trackFields::loopField(index, out ? LoopPart::out : LoopPart::in)))
        .toDouble();
  };
  // No track loaded: nothing changes, the command still counts as handled.
  EXPECT_TRUE(choose("MarkInLoop2"));
  // Not even an unset value may be written: the key itself must be absent.
  EXPECT_FALSE(general::currentPlaylistDic->HasKey(
      trackFields::trackKey("t1", trackFields::loopField(1, trackFields::LoopPart::in))));

  ASSERT_TRUE(tracks.loadRow(1, false));
  // Starts from five cleared loops, so the later checks can tell an edge set by a command from one
  // that was there before. Loop 3 also has to be empty for the last check of this test.
  for (int i = 0; i < 5; ++i) w.clearLoop(i);
  // The mark commands take the player's position at the moment they run, so the position is set
  // before each choice: 2.5 becomes the in edge and 6 the out edge.
  playerModule::player->setCurrentTime(2.5);
  EXPECT_TRUE(choose("MarkInLoop2"));  // bound as "MarkInLoop2"
  playerModule::player->setCurrentTime(6);
  EXPECT_TRUE(choose("MarkOutLoop2"));
  EXPECT_DOUBLE_EQ(loopEdge(1, false), 2.5);
  EXPECT_DOUBLE_EQ(loopEdge(1, true), 6);
  // Loop 1 must stay unset, which shows that the command didn't reach a neighbouring loop.
  EXPECT_DOUBLE_EQ(loopEdge(0, false), -1);

  // "MarkinLoop4", "markOutLoop5": bindings spelt in another case still reach their items.
  playerModule::player->setCurrentTime(1);
  EXPECT_TRUE(choose("MarkInLoop4"));
  playerModule::player->setCurrentTime(3);
  EXPECT_TRUE(choose("MarkOutLoop5"));
  EXPECT_DOUBLE_EQ(loopEdge(3, false), 1);
  EXPECT_DOUBLE_EQ(loopEdge(4, true), 3);

  // Play Loop 2 plays it; Clear Loop 2 clears it and stops playback.
  EXPECT_TRUE(choose("PlayLoopPlayLoop2"));
  EXPECT_TRUE(general::boolPlaying);
  // Counted from 0, so Loop 2 is 1.
  EXPECT_EQ(playerModule::intCurrentLoop, 1);
  EXPECT_TRUE(choose("ClearLoopLoop2"));
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_DOUBLE_EQ(loopEdge(1, false), -1);
  EXPECT_DOUBLE_EQ(loopEdge(1, true), -1);
  // A loop with an edge unset plays nothing.
  EXPECT_TRUE(choose("PlayLoopPlayLoop3"));
  // Clear Loop 2 has already stopped playback, so a true value here could come only from Loop 3
  // starting.
  EXPECT_FALSE(general::boolPlaying);
}

TEST_F(MenuBar, TransportCommandsPlayPauseAndChangeTrack) {
  // Nothing is loaded yet, so Play has to take the selected row. Row 0 is the track "t0".
  w.lstNewPlaylist.setListIndex(0);
  EXPECT_TRUE(choose("PlayPlay"));
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_EQ(general::strCurrentPlayID, "t0");
  playerModule::player->setCurrentTime(1.25);
  EXPECT_TRUE(choose("PlayPlay"));
  EXPECT_FALSE(general::boolPlaying);
  // Pausing must keep the position. A stop that went back to the start would give 0 instead of
  // 1.25.
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 1.25);
  EXPECT_TRUE(choose("PlayNextTrack"));
  EXPECT_EQ(general::strCurrentPlayID, "t1");
  EXPECT_TRUE(choose("PlayPreviousTrack"));
  EXPECT_EQ(general::strCurrentPlayID, "t0");
}

TEST_F(MenuBar, HiddenCommandsCannotBeChosenButTheirHandlersDoWhatTheySay) {
  // The names cover two ways of being hidden. "ControlNudgeForward" and "PlayJumpForward" are
  // hidden themselves, while "NewPlaylist", "SelectionDeselect" and "MarkersAddMarker" are marked
  // visible but lie under a hidden menu. Choosing must be refused in both cases.
  for (const char* name :
       {"ControlNudgeForward", "PlayJumpForward", "ControlLoopCountdown", "NewPlaylist",
        "SelectionDeselect", "MarkersAddMarker", "HelpShowIntroWindow", "FileExportasM4A"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(choose(name));
  }
  // The handlers below are called directly, past the visibility check. They work on the loaded
  // track and its position, so a track is loaded first.
  ASSERT_TRUE(tracks.loadRow(0, false));
  playerModule::player->setCurrentTime(2);
  EXPECT_TRUE(w._controlNudgeForward_Action());
  // One nudge is a thousandth of a second, from 2 to 2.001. The tolerance is far smaller than
  // that, so a nudge that did nothing would fail.
  EXPECT_NEAR(TransportWindow::position(), 2.001, 1e-6);
  EXPECT_TRUE(w._controlNudgeBackwards_Action());
  EXPECT_NEAR(TransportWindow::position(), 2.0, 1e-6);
  EXPECT_TRUE(w._PlayJumpForward_Action());
  // The jump length is taken from the player's setting instead of a fixed number, so this holds
  // for any value of intJump.
  EXPECT_NEAR(TransportWindow::position(), 2.0 + static_cast<double>(playerModule::intJump), 1e-6);
  EXPECT_TRUE(w._playJumpBackwards_Action());
  EXPECT_NEAR(TransportWindow::position(), 2.0, 1e-6);
  EXPECT_TRUE(w._controlPlayCountdown_Action());
  EXPECT_TRUE(w._controlTrackCountdown_Action());
  EXPECT_TRUE(w._controlLoopCountdown_Action());
  // The three countdown handlers report success but must leave the flag off and, as the next line
  // checks, the position at 2.
  EXPECT_FALSE(playerModule::boolCountdown);
  EXPECT_DOUBLE_EQ(TransportWindow::position(), 2.0);

  // Markers: add at the position, delete all only when answered Yes.
  EXPECT_TRUE(w._markersAddMarker_Action());
  EXPECT_EQ(general::arrayMarkerLocs.size(), 1);
  QStringList asked;
  // An index into the buttons of the dialog. The responder captures it by reference, so setting it
  // to 0 further down changes the next answer without installing a new responder.
  int answer = 1;  // No
  fw::DialogGateway::setResponder([&](const fw::DialogRequest& r) {
    asked << r.text;
    fw::DialogAnswer a;
    // Turns the chosen caption into the button number: answer 1 picks "No" and gives 1, answer 0
    // picks "Yes" and gives 0. QList::value returns an empty string when the index is out of
    // range, so a dialog with fewer buttons fails the check below instead of crashing.
    a.button = r.buttons.value(answer) == "No" ? 1 : 0;
    EXPECT_EQ(r.buttons, QStringList({"Yes", "No"}));
    return a;
  });
  EXPECT_TRUE(w._markersDeleteAllMarkers_Action());
  EXPECT_EQ(general::arrayMarkerLocs.size(), 1);
  answer = 0;
  EXPECT_TRUE(w._markersDeleteAllMarkers_Action());
  EXPECT_TRUE(general::arrayMarkerLocs.isEmpty());
  // The stored marker list of the track must be emptied along with the one in memory, or the
  // markers would still be in the playlist.
  EXPECT_EQ(general::currentPlaylistDic->Value(trackFields::trackKey("t0", Field::markerlocs)), "");
  // The question must come both times, with the same text, whatever the answer was.
  EXPECT_EQ(asked, QStringList({"Delete all markers?", "Delete all markers?"}));

  // Deselect clears the selection; while playing, playback goes on from where it is.
  w.waveViews.selection = {1, 3};
  playerModule::playTrack();
  // Position 4 lies outside the selection from 1 to 3, so a jump to either edge of it would show
  // in the check below.
  playerModule::player->setCurrentTime(4);
  EXPECT_TRUE(w._SelectionDeselect_Action());
  EXPECT_FALSE(detailSelection::menuEnabled(w.waveViews.selection));
  EXPECT_TRUE(general::boolPlaying);
  // Playback is running here, so the position may move on a little. That is why the tolerance is
  // much wider than in the paused checks above.
  EXPECT_NEAR(TransportWindow::position(), 4, 0.05);
  // Copy To with no selection changes nothing.
  w.clearLoop(0);
  EXPECT_TRUE(w._CopyToLoop1_Action());
  // The dashes are what the label shows for an unset edge. Loop 1 was cleared just before and
  // Deselect has removed the selection, so there was nothing to copy.
  EXPECT_EQ(w.SettingsSidebar.labIn(0).Text(), "--:--:--.---");
}

// ---- menu state -------------------------------------------------------------------

TEST_F(MenuBar, TheRefreshEnablesTheSelectionItemsOnlyWithASelectionAndMarksTheCountIn) {
  const auto selectionItems = [this] {
    return std::vector<fw::MenuItem*>{w.SelectionDeselect(), w.SelectionJumpBackwards(),
                                      w.SelectionJumpForwards(), w.SelectionCopyTo()};
  };
  w.RefreshMenus();
  for (fw::MenuItem* item : selectionItems())
    EXPECT_FALSE(item->Enabled()) << item->Name().toStdString();
  // Only the submenu "SelectionCopyTo" is disabled. Its children keep their own enabled state, so
  // they need no refresh of their own.
  EXPECT_TRUE(w.CopyToLoop1()->Enabled());
  EXPECT_FALSE(w.ControlLoopCountdown()->Checked());
  w.waveViews.selection = {2, 5};
  // The check mark follows this flag, but only when the menus are refreshed, so both changes are
  // made before RefreshMenus().
  playerModule::boolCountdown = true;
  w.RefreshMenus();
  for (fw::MenuItem* item : selectionItems())
    EXPECT_TRUE(item->Enabled()) << item->Name().toStdString();
  // The item is hidden, yet its check mark is still kept up to date: visibility and state are
  // independent.
  EXPECT_TRUE(w.ControlLoopCountdown()->Checked());
}

TEST_F(MenuBar, WithTheBarOffNoShortcutActsAndOneSwitchBringsItBack) {
  // Any value other than 50 would do. It lets the test tell a refused reset, still 30, from one
  // that ran.
  pane.setBalanceValue(30);
  w.waveViews.selection = {};
  w.RefreshMenus();  // Deselect disabled before the bar goes off
  general::disableMenus();
  // Switched off twice on purpose: the switch is a plain state and not a count, so the single
  // enableMenus() below must be enough.
  general::disableMenus();
  EXPECT_FALSE(w.MenuBar()->Enabled());
  EXPECT_FALSE(w.DispatchShortcut(Qt::Key_R, Qt::ControlModifier));
  // The bar's switch also blocks choosing an item, not only its shortcut. choose() refreshes the
  // menus first, so the refresh must not turn the bar back on.
  EXPECT_FALSE(choose("BalanceResetBalance"));
  EXPECT_EQ(pane.BalanceValue(), 30);
  general::enableMenus();
  EXPECT_TRUE(w.MenuBar()->Enabled());
  // Switching the bar on must not enable its items wholesale. Deselect was disabled for lack of a
  // selection and has to come back that way.
  EXPECT_FALSE(w.SelectionDeselect()->Enabled());
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_R, Qt::ControlModifier));
  EXPECT_EQ(pane.BalanceValue(), 50);
}

TEST_F(MenuBar, TheSelectionAndMarkersMenusStayHiddenThroughLoadsAndUnloads) {
  // True only when both menus are hidden, so one of them reappearing is enough to fail the checks
  // below.
  const auto hidden = [this] {
    return !w.SelectionMenu()->Visible() && !w.MarkersMenu()->Visible();
  };
  EXPECT_TRUE(hidden());
  // Checked after each step, with different rows and both values of the second argument, since a
  // load or an unload could show the menus again.
  ASSERT_TRUE(tracks.loadRow(0, true));
  EXPECT_TRUE(hidden());
  ASSERT_TRUE(tracks.loadRow(2, false));
  EXPECT_TRUE(hidden());
  playerModule::unloadTrack();
  EXPECT_TRUE(hidden());
  // The Help menu serves as the contrast: its help item stays visible while the intro item, built
  // hidden, stays hidden after the same loads and unload.
  EXPECT_TRUE(w.HelpCantavoPlusHelp()->Visible());
  EXPECT_FALSE(w.HelpShowIntroWindow()->Visible());
}

}  // namespace
