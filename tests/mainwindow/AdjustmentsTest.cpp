// The loaded track's adjustments in the real main window: a load fills the sidebar and the
// player, the sidebar's events reach the player and the loaded track's row and entries (and
// nothing else), loop commands and edge nudges, the reset menus and the keyboard shortcuts.
#include "TransportWindow.h"
#include "app/generalEQPresets.h"
#include "app/shortcutTable.h"
#include "app/trackFields.h"

#include <cmath>

// googletest finds this overload by argument-dependent lookup, so it has to stand in the global
// namespace beside QString and not in the unnamed one below. With it, a failed comparison prints
// readable text.
void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

using trackFields::Field;

// Each test gets a fresh fixture, but general, playerModule and the shortcut codes are globals
// that outlive it. SetUp therefore brings every track and row to the same neutral values, and
// TearDown puts back the globals that would carry over into the next test. Tests that change a
// value usually load row 1, whose track is "t1", and then compare the sidebar, the list cells, the
// dictionary and the player's globals.
class Adjustments : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, while TearDown still runs. A null
    // QString equals an empty one, so any text from made() fails the test.
    ASSERT_EQ(tracks.made(), QString());
    // Every track carries all its entries, and its row shows them, as a read playlist does.
    for (int row = 0; row < list.RowCount(); ++row) {
      // The tag of column 0 holds the track's identifier, from which all its dictionary keys are
      // built.
      const QString id = list.CellTag(row, 0).toString();
      set(id, Field::volume, "50%");
      set(id, Field::tempo, "100%");
      set(id, Field::semi, "0");
      set(id, Field::cent, "0");
      set(id, Field::balance, "50%");
      set(id, Field::bass, "1200,1200,1200,1200,1200");
      set(id, Field::treble, "1200,1200,1200,1200,1200");
      // Each of the five loops gets both edges as the text "-1", which stands for an unset edge
      // throughout these tests.
      for (int i = 0; i < 5; ++i) {
        dic().setValue(loopKey(id, i, false), "-1");
        dic().setValue(loopKey(id, i, true), "-1");
      }
      const char* cells[] = {"50%", "100%", "0", "0", "50%"};
      // Columns 6 to 10 are volume, tempo, semitones, cents and balance, in that order; the column
      // numbers in the tests below rely on it.
      for (int c = 0; c < 5; ++c) list.setCell(row, 6 + c, cells[c]);
    }
    // Cleared after the filling, so that a raised flag can only come from what the test does next.
    general::boolDirty = false;
  }
  void TearDown() override {
    playerModule::intCurrentLoop = 0;
    general::strCurrentPlaylistID.clear();
    general::intCurrentPlay = 0;
    // The table holds pointers to the key codes, so a code changed through it or by name stays
    // changed until it is written back.
    for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  }
  static fw::Dictionary& dic() { return *general::currentPlaylistDic; }
  // Writes the dictionary only and leaves the row's cell alone. A test can so give an entry and
  // its cell different values and see which of them a load touches.
  static void set(const QString& id, Field f, const QString& text) {
    dic().setValue(trackFields::trackKey(id, f), text);
  }
  static QVariant get(const QString& id, Field f) {
    return dic().Value(trackFields::trackKey(id, f));
  }
  static QString loopKey(const QString& id, int index, bool out) {
    using trackFields::LoopPart;
    // The index counts from 0, so the third loop is index 2.
    return trackFields::trackKey(id,
                                 trackFields::loopField(index, out ? LoopPart::out : LoopPart::in));
  }
  // Loads row 1 and leaves the playlist clean.
  void loadSecond() {
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its own
    // checks.
    ASSERT_TRUE(tracks.loadRow(1, false));
    general::boolDirty = false;
  }

  // Members are initialised in the order they are declared: tracks is constructed first, then w is
  // bound, and pane and list are taken from w. Moving w below them would bind them through an
  // unset reference.
  TransportWindow tracks;
  frmNewMain& w = TransportWindow::window();
  SettingsPane& pane = w.SettingsSidebar;
  fw::ListBox& list = w.lstNewPlaylist;
};

// ---- a load fills the sidebar and the player -----------------------------------------

TEST_F(Adjustments, ALoadSetsTheSidebarAndThePlayerTakesWhatTheSidebarHolds) {
  set("t1", Field::volume, "80%");
  set("t1", Field::tempo, "87.9%");
  set("t1", Field::semi, "+30");  // beyond the control's range
  set("t1", Field::cent, "-15");
  set("t1", Field::balance, "abc");
  set("t1", Field::bass, "1200,1300,1400,1500,1600");
  set("t1", Field::treble, "1200,1200,1200,1200,1000");
  dic().setValue(loopKey("t1", 1, true), 12.5);
  // Switched away from what the load is expected to leave, so that the checks on the switches
  // below can't pass by chance.
  pane.setEnabledPitch(false);
  pane.setBypassAll(true);
  general::boolPopulating = true;  // as the double-click raises it
  loadSecond();

  // Entries are read leniently: the percent sign is dropped, "87.9%" is cut to 87 and not rounded
  // to 88, "+30" is held at 24, and text that is no number gives 0, not the neutral 50.
  EXPECT_EQ(pane.VolumeValue(), 80);
  EXPECT_EQ(pane.tempoValue(), 87);
  EXPECT_EQ(pane.semiValue(), 24);
  EXPECT_EQ(pane.centValue(), -15);
  EXPECT_EQ(pane.BalanceValue(), 0);
  EXPECT_EQ(playerModule::intVolume, 80);
  EXPECT_EQ(playerModule::intTempo, 87);
  EXPECT_EQ(playerModule::intSemi, 24);
  EXPECT_EQ(playerModule::intCent, -15);
  EXPECT_EQ(playerModule::intPan, 0);
  // The bass entry supplies bands 1 to 5 and the treble entry bands 6 to 10.
  EXPECT_EQ(pane.getEQ10(),
            (std::array<int, 10>{1200, 1300, 1400, 1500, 1600, 1200, 1200, 1200, 1200, 1000}));
  EXPECT_EQ(playerModule::strEQ, "1200,1300,1400,1500,1600,1200,1200,1200,1200,1000");
  EXPECT_TRUE(pane.EnabledPitch() && pane.EnabledTempo() && pane.enabledEQ());
  EXPECT_FALSE(pane.BypassAll());
  EXPECT_FALSE(general::boolPopulating);
  // The load itself writes nothing back.
  EXPECT_EQ(get("t1", Field::volume).toString(), "80%");
  // The cell keeps the "50%" from SetUp although the entry says "80%", which shows that a load
  // doesn't copy entries into the row.
  EXPECT_EQ(list.Cell(1, 6), "50%");
}

TEST_F(Adjustments, AnEqualiserTextOfNineValuesShowsFlatAndIsKept) {
  set("t1", Field::bass, "1300,1300,1300,1300");
  set("t1", Field::treble, "900,900,900,900,900");
  // Four bass and five treble values make nine, too few for ten bands. The sidebar falls back to
  // 1200 throughout, while the player gets both texts joined as they stand and the entries stay
  // untouched.
  loadSecond();
  std::array<int, 10> flat;
  flat.fill(1200);
  EXPECT_EQ(pane.getEQ10(), flat);
  EXPECT_EQ(playerModule::strEQ, "1300,1300,1300,1300,900,900,900,900,900");
  EXPECT_EQ(get("t1", Field::bass).toString(), "1300,1300,1300,1300");
  EXPECT_FALSE(general::boolDirty);
}

TEST_F(Adjustments, ThePresetDropdownNamesThePresetTheBandsMatch) {
  general::populateEQPrefs();
  set("t1", Field::bass, "1650,1550,1450,1300,1200");  // "Rock"
  set("t1", Field::treble, "1180,1300,1450,1550,1650");
  loadSecond();
  EXPECT_EQ(pane.presetDropdown().Caption(), "Rock");
  // Only the last band differs, 1600 against 1650, so one band off is enough to lose the preset's
  // name.
  pane.setEQ({1650, 1550, 1450, 1300, 1200, 1180, 1300, 1450, 1550, 1600});
  EXPECT_EQ(pane.presetDropdown().Caption(), "Manual");
}

// ---- write-back -------------------------------------------------------------------

TEST_F(Adjustments, EachSidebarEventReachesThePlayerTheRowAndTheEntry) {
  // One change in the sidebar and what it must leave behind. The cell holds display text while the
  // entry holds a plain number: "75%" beside 75, "+3" beside 3. The equaliser has no column, and
  // its entry is text.
  struct Case {
    const char* name;
    std::function<void(SettingsPane&)> change;
    int column;  // -1: the equaliser
    QString cell;
    Field field;
    QVariant entry;
    // A pointer, because the table is built before any change is made and the value has to be read
    // afterwards. It is null for the equaliser, whose case checks strEQ instead.
    const int64_t* player;
    int64_t playerValue;
  };
  const Case cases[] = {
      {"volume 75", [](SettingsPane& p) { p.setVolumeValue(75); }, 6, "75%", Field::volume,
       qint64(75), &playerModule::intVolume, 75},
      {"tempo 120", [](SettingsPane& p) { p.settempoValue(120); }, 7, "120%", Field::tempo,
       qint64(120), &playerModule::intTempo, 120},
      {"semitones +3", [](SettingsPane& p) { p.setsemiValue(3); }, 8, "+3", Field::semi, qint64(3),
       &playerModule::intSemi, 3},
      {"semitones -2", [](SettingsPane& p) { p.setsemiValue(-2); }, 8, "-2", Field::semi,
       qint64(-2), &playerModule::intSemi, -2},
      {"cents -15", [](SettingsPane& p) { p.setcentValue(-15); }, 9, "-15", Field::cent,
       qint64(-15), &playerModule::intCent, -15},
      {"balance 30", [](SettingsPane& p) { p.setBalanceValue(30); }, 10, "30%", Field::balance,
       qint64(30), &playerModule::intPan, 30},
      {"tempo 250 is held at 200", [](SettingsPane& p) { p.settempoValue(250); }, 7, "200%",
       Field::tempo, qint64(200), &playerModule::intTempo, 200},
      {"band 7 to 1500",
       [](SettingsPane& p) {
         // setEQ takes all ten bands, so the other nine are read first and passed back unchanged.
         // Index 6 is band 7, the second value of the treble entry.
         auto bands = p.getEQ10();
         bands[6] = 1500;
         p.setEQ(bands);
       },
       -1, "", Field::treble, QString("1200,1500,1200,1200,1200"), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries written by earlier cases stay in the dictionary, so a case's value must differ from
    // the one its field already holds. Tempo, for example, loads as 120 before the case that asks
    // for 250.
    loadSecond();
    c.change(pane);
    EXPECT_TRUE(general::boolDirty);
    EXPECT_EQ(get("t1", c.field), c.entry);
    if (c.column >= 0) {
      EXPECT_EQ(list.Cell(1, c.column), c.cell);
      EXPECT_EQ(*c.player, c.playerValue);
    } else {
      // Band 7 lies in the treble half, so the bass entry must stay as it was, while the player's
      // text carries all ten bands.
      EXPECT_EQ(get("t1", Field::bass).toString(), "1200,1200,1200,1200,1200");
      EXPECT_EQ(playerModule::strEQ, "1200,1200,1200,1200,1200,1200,1500,1200,1200,1200");
    }
    // No other row changed.
    EXPECT_EQ(list.Cell(0, 6), "50%");
    // The rows on both sides of the loaded one are sampled, which would catch a write that is off
    // by one row.
    EXPECT_EQ(list.Cell(2, 7), "100%");
    EXPECT_EQ(get("t0", Field::volume).toString(), "50%");
    // Lets the next case load the same row again with nothing loaded before it.
    playerModule::unloadTrack();
  }
}

TEST_F(Adjustments, AValueBackAtTheRowsValueOrASwitchWritesNothing) {
  loadSecond();
  pane.setVolumeValue(50);
  pane.setEnabledPitch(false);
  pane.setBypassAll(true);
  EXPECT_FALSE(general::boolDirty);
  // A write would have replaced the text "50%" with the number 50, so the percent sign proves that
  // the entry was left alone.
  EXPECT_EQ(get("t1", Field::volume).toString(), "50%");
}

TEST_F(Adjustments, EventsWithNoTrackCurrentNeverReachARow) {
  // As at start: row 0 "current" by its initial value, no identifier, nothing loaded.
  general::intCurrentPlay = 0;
  // Row number 0 can't tell "nothing chosen" from "first row chosen", so the empty identifier has
  // to keep the events away from row 0.
  general::strCurrentPlayID.clear();
  pane.resetEQ();
  pane.setBalanceValue(20);
  pane.setVolumeValue(90);
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(list.Cell(0, 10), "50%");
  EXPECT_EQ(get("t0", Field::balance).toString(), "50%");
  EXPECT_EQ(playerModule::intVolume, 90);  // still stored for the player

  // A chosen row whose track is not the one loaded (the load failed) takes nothing either.
  loadSecond();
  // The current identifier now names another track than the loaded "t1". Neither of the two alone
  // may be enough for a write.
  general::strCurrentPlayID = "t2";
  pane.setVolumeValue(10);
  EXPECT_FALSE(general::boolDirty);
  EXPECT_EQ(list.Cell(2, 6), "50%");

  // Nor a loaded track whose row has gone.
  general::strCurrentPlayID = "t1";
  // The row after it moves up to index 1, so a write that trusted the old row number would land on
  // another track.
  list.RemoveRow(1);
  pane.setVolumeValue(11);
  EXPECT_FALSE(general::boolDirty);
}

// ---- loop commands and nudges ---------------------------------------------------------

TEST_F(Adjustments, LoopPanelCommandsMarkAndPlay) {
  // With nothing loaded nothing changes.
  pane.markInClicked(0);
  // Run before any load, this and the mark above must leave the edge at "-1".
  pane.playLoopClicked(0);
  EXPECT_EQ(dic().Value(loopKey("t1", 0, false)).toString(), "-1");
  loadSecond();
  playerModule::player->setCurrentTime(2.5);
  pane.markInClicked(0);
  EXPECT_DOUBLE_EQ(dic().Value(loopKey("t1", 0, false)).toDouble(), 2.5);
  // Marking the in edge while the out edge is unset gives both the same time, 2.5. The later mark
  // at 4.0 then moves the out edge alone.
  EXPECT_DOUBLE_EQ(dic().Value(loopKey("t1", 0, true)).toDouble(), 2.5);
  playerModule::player->setCurrentTime(4.0);
  pane.markOutClicked(0);
  EXPECT_DOUBLE_EQ(dic().Value(loopKey("t1", 0, true)).toDouble(), 4.0);
  EXPECT_TRUE(general::boolDirty);
  pane.playLoopClicked(0);
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_TRUE(playerModule::player->Looping());
  // Playing the loop takes the player from 4.0 back to the in edge.
  EXPECT_NEAR(TransportWindow::position(), 2.5, 0.01);
}

TEST_F(Adjustments, NudgesMoveAnEdgeOneMillisecondWithinItsBounds) {
  struct Case {
    const char* name;
    // Variants, because an edge can be stored as text or as a number. The type of the expected
    // value later decides how the result is compared.
    QVariant in, out;
    bool outEdge;
    int direction;
    QVariant inAfter, outAfter;
  };
  // The track's length is the upper bound of an out edge.
  const double len = TransportWindow::kSeconds;
  // A nudge adds or takes 0.001 and is then held at its bound. An in edge of 0.0004 would go to
  // -0.0006 and stops at 0; 2.9995 would pass the out edge at 3.0 and stops there. An out edge of
  // 12.5005 would fall to 12.4995, below the in edge, and takes that edge's text "12.5". With the
  // in edge unset the lower bound is 0, not -1.
  const Case cases[] = {
      {"in below 0 stops at 0", 0.0004, 3.0, false, -1, 0.0, 3.0},
      {"in at 0 stays", 0.0, 3.0, false, -1, 0.0, 3.0},
      {"in forward", 2.5, 3.0, false, +1, 2.501, 3.0},
      {"in forward stops at the out edge", 2.9995, 3.0, false, +1, 3.0, 3.0},
      {"out at the track's end stays", 1.0, len, true, +1, 1.0, len},
      {"out back stops at the in edge, copying it", QString("12.5"), 12.5005, true, -1,
       QString("12.5"), QString("12.5")},
      {"out back with the in edge unset", QString("-1"), 0.0005, true, -1, QString("-1"), 0.0},
      {"an unset edge stays unset", QString("-1"), QString("-1"), false, +1, QString("-1"),
       QString("-1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    loadSecond();
    dic().setValue(loopKey("t1", 2, false), c.in);
    dic().setValue(loopKey("t1", 2, true), c.out);
    // Edge and direction choose one of four handlers, which is then called with the loop's index.
    const auto press = c.outEdge
                           ? (c.direction < 0 ? pane.markOutMinusClicked : pane.markOutPlusClicked)
                           : (c.direction < 0 ? pane.markInMinusClicked : pane.markInPlusClicked);
    press(2);
    const QVariant in = dic().Value(loopKey("t1", 2, false));
    const QVariant out = dic().Value(loopKey("t1", 2, true));
    // Kept or copied edges, such as "-1" and "12.5", are compared as text. Calculated ones get a
    // small tolerance, since 2.5 + 0.001 need not be exactly 2.501 in binary.
    if (c.inAfter.typeId() == QMetaType::QString) {
      EXPECT_EQ(in.toString(), c.inAfter.toString());
    } else {
      EXPECT_NEAR(in.toDouble(), c.inAfter.toDouble(), 1e-9);
    }
    if (c.outAfter.typeId() == QMetaType::QString) {
      EXPECT_EQ(out.toString(), c.outAfter.toString());
    } else {
      EXPECT_NEAR(out.toDouble(), c.outAfter.toDouble(), 1e-9);
    }
    // Expected in every case, even where the edge was already at its bound or unset and nothing
    // moved.
    EXPECT_TRUE(general::boolDirty);
    playerModule::unloadTrack();
  }
}

TEST_F(Adjustments, ANudgeOfThePlayingLoopMovesThePlayersLoopPoints) {
  loadSecond();
  dic().setValue(loopKey("t1", 1, false), 1.0);
  dic().setValue(loopKey("t1", 1, true), 3.0);
  pane.playLoopClicked(1);
  ASSERT_TRUE(playerModule::player->Looping());
  // A place inside the loop, away from both edges, so that a jump caused by the nudge would show:
  // the loop point becomes 3.001 while the position stays at 2.0.
  playerModule::player->setCurrentTime(2.0);
  pane.markOutPlusClicked(1);
  EXPECT_NEAR(playerModule::intLoopOut, 3.001, 1e-9);
  EXPECT_NEAR(TransportWindow::position(), 2.0, 1e-6);
  // Another loop leaves the player's loop alone.
  dic().setValue(loopKey("t1", 2, false), 5.0);
  dic().setValue(loopKey("t1", 2, true), 6.0);
  // Loop 2 is not the one playing, so the player's in point must stay at loop 1's 1.0.
  pane.markInPlusClicked(2);
  EXPECT_NEAR(playerModule::intLoopIn, 1.0, 1e-9);
}

// ---- reset menus ----------------------------------------------------------------------

TEST_F(Adjustments, EachSectionsMenuOffersItsResets) {
  // A "-" entry stands between groups. The number in "loop2" counts from 0, so it is the loop with
  // index 2. The tempo section has a single reset and therefore no "Reset All".
  const std::pair<const char*, QStringList> menus[] = {
      {"all",
       {"Reset EQ", "Reset Balance", "-", "Reset Semi-Tones", "Reset Cents", "-", "Reset Tempo",
        "-", "Reset Volume", "-", "Reset All"}},
      {"eq", {"Reset EQ", "Reset Balance", "-", "Reset All"}},
      {"pitch", {"Reset Semi-Tones", "Reset Cents", "-", "Reset All"}},
      {"tempo", {"Reset Tempo"}},
      {"loop2", {"Clear Loop"}},
  };
  for (const auto& [section, items] : menus) {
    SCOPED_TRACE(section);
    EXPECT_EQ(frmNewMain::settingsMenuItems(section), items);
  }
}

TEST_F(Adjustments, EachResetSetsItsValuesAndWritesThemBack) {
  // One bit for each control, so that a case can combine them: "Reset All" in the "eq" section is
  // Bal | EQ, 4 + 32 = 36, and the checks test each bit on its own.
  enum : unsigned { Vol = 1, Tempo = 2, Bal = 4, Cent = 8, Semi = 16, EQ = 32 };
  struct Case {
    const char* action;
    const char* section;
    unsigned reset;
  };
  // The section matters for "Reset All", which resets what that section covers; the single resets
  // work with an empty one. "Reset All" for "tempo", which its menu doesn't offer, and an unknown
  // action change nothing.
  const Case cases[] = {
      {"Reset EQ", "", EQ},
      {"Reset Balance", "", Bal},
      {"Reset Semi-Tones", "", Semi},
      {"Reset Cents", "", Cent},
      {"Reset Tempo", "", Tempo},
      {"Reset Volume", "", Vol},
      {"Reset All", "all", Vol | Tempo | Bal | Cent | Semi | EQ},
      {"Reset All", "eq", Bal | EQ},
      {"Reset All", "pitch", Cent | Semi},
      {"Reset All", "tempo", 0},
      {"Something Else", "all", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " / " + c.section);
    loadSecond();
    // Every control is moved off its neutral value first, so that a value that was reset and one
    // that was left alone can't be mistaken for each other.
    pane.setVolumeValue(70);
    pane.settempoValue(130);
    pane.setBalanceValue(20);
    pane.setcentValue(9);
    pane.setsemiValue(-4);
    pane.setEQ({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000});
    w.editAdjustments(c.action, c.section);
    EXPECT_EQ(pane.VolumeValue(), c.reset & Vol ? 50 : 70);
    EXPECT_EQ(pane.tempoValue(), c.reset & Tempo ? 100 : 130);
    EXPECT_EQ(pane.BalanceValue(), c.reset & Bal ? 50 : 20);
    EXPECT_EQ(pane.centValue(), c.reset & Cent ? 0 : 9);
    EXPECT_EQ(pane.semiValue(), c.reset & Semi ? 0 : -4);
    EXPECT_EQ(pane.getEQ10()[0], c.reset & EQ ? 1200 : 1000);
    // What the sidebar shows is what the row, the entries and the player hold.
    EXPECT_EQ(list.Cell(1, 6), QString::number(pane.VolumeValue()) + "%");
    EXPECT_EQ(get("t1", Field::semi).toLongLong(), pane.semiValue());
    // Takes the first number of the comma-separated text, which is band 1.
    EXPECT_EQ(get("t1", Field::bass).toString().section(',', 0, 0).toInt(), pane.getEQ10()[0]);
    EXPECT_EQ(playerModule::intTempo, pane.tempoValue());
    playerModule::unloadTrack();
  }
}

TEST_F(Adjustments, AMenuChoiceMarksThePlaylistChangedAndClearLoopClearsItsLoop) {
  loadSecond();
  // The tempo already stands at 100, and setting an unchanged value marks nothing by itself. The
  // raised flag must therefore come from the menu choice.
  w.settingsMenuChosen("Reset Tempo", "tempo");  // already 100
  EXPECT_TRUE(general::boolDirty);
  dic().setValue(loopKey("t1", 2, false), 1.0);
  dic().setValue(loopKey("t1", 2, true), 2.0);
  w.settingsMenuChosen("Clear Loop", "loop2");
  EXPECT_EQ(dic().Value(loopKey("t1", 2, false)).toLongLong(), -1);
  EXPECT_EQ(dic().Value(loopKey("t1", 2, true)).toLongLong(), -1);
  // With nothing loaded the menu does not open and nothing is marked.
  playerModule::unloadTrack();
  general::boolDirty = false;
  w.settingsMenu("all");
  EXPECT_FALSE(general::boolDirty);
}

// ---- keyboard shortcuts ---------------------------------------------------------------

TEST(ShortcutTable, TwentySixCodesInTheirOrderThenTheDigits) {
  // The order is part of what is tested, because the first row with a matching code wins.
  const std::pair<const char*, int64_t> expected[] = {
      {"keyPlay", 32},         {"keyPrev", 28},         {"keyNext", 29},
      {"keyBackward", 44},     {"keyForward", 46},      {"keySemiPlus", 61},
      {"keySemiMin", 45},      {"keyCentPlus", 48},     {"keyCentMin", 57},
      {"keyTempoPlus", 93},    {"keyTempoMin", 91},     {"keyPlayStart", 13},
      {"keyMarker", 0},        {"keyMarkerNext", 0},    {"keyMarkerPrev", 0},
      {"keySelForward", 0},    {"keySelBackward", 0},   {"keyNudgeBackward", 75},
      {"keyNudgeForward", 76}, {"keyRepeat", 82},       {"keyShuffle", 83},
      {"keyCountdown", 0},     {"keyCountdownPlay", 0}, {"keyCountdownTrack", 0},
      {"keyZoomIn", 73},       {"keyZoomOut", 79},
  };
  const auto rows = shortcuts::rows();
  ASSERT_EQ(rows.size(), std::size(expected));
  int offered = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_STREQ(rows[i].tag, expected[i].first);
    EXPECT_EQ(rows[i].defaultCode, expected[i].second);
    // A row is offered exactly when it has a command. The 18 offered rows leave 8 that do nothing,
    // the ones whose default code is 0.
    EXPECT_EQ(rows[i].offered, rows[i].command != shortcuts::Command::Nothing);
    offered += rows[i].offered ? 1 : 0;
    *rows[i].code = rows[i].defaultCode;
  }
  EXPECT_EQ(offered, 18);

  using C = shortcuts::Command;
  // Letters match in either case: code 75 is a capital K and is found by "k", and "r" and "R" both
  // give Repeat.
  const std::pair<QString, C> defaults[] = {
      {" ", C::Play},
      {QString(QChar(28)), C::Previous},
      {QString(QChar(29)), C::Next},
      {",", C::JumpBack},
      {".", C::JumpForward},
      {"=", C::SemiPlus},
      {"-", C::SemiMinus},
      {"0", C::CentPlus},
      {"9", C::CentMinus},
      {"]", C::TempoPlus},
      {"[", C::TempoMinus},
      {QString(QChar(13)), C::PlayStart},
      {"k", C::NudgeBack},
      {"L", C::NudgeForward},
      {"r", C::Repeat},
      {"R", C::Repeat},
      {"s", C::Shuffle},
      {"i", C::ZoomIn},
      {"O", C::ZoomOut},
  };
  for (const auto& [key, command] : defaults) {
    SCOPED_TRACE(key.toStdString());
    const auto m = shortcuts::match(key);
    EXPECT_TRUE(m.taken);
    EXPECT_EQ(m.command, command);
  }
  // Digits count from 1 and loops from 0, so "1" plays loop 0 and "5" loop 4. "6" has no loop,
  // while "9" and "0" belong to the cents rows.
  for (int d = 1; d <= 5; ++d) {
    const auto m = shortcuts::match(QString::number(d));
    EXPECT_EQ(m.command, C::PlayLoop);
    EXPECT_EQ(m.loop, d - 1);
  }
  EXPECT_FALSE(shortcuts::match("A").taken);
  EXPECT_FALSE(shortcuts::match("6").taken);
  // Upper-casing this letter gives "SS", whose first character would otherwise match the shuffle
  // key.
  EXPECT_FALSE(shortcuts::match(QStringLiteral("\u00DF")).taken);  // German "ß" is no "S"

  // Changed keys: the new key acts and the old one is free; a hidden command's key is taken
  // without action before a later row with the same code; an earlier row wins.
  general::keyPlay = 'P';
  // keyCountdown comes before keyZoomOut in the table and has no command, so "z" is taken and does
  // nothing. In the same way keyRepeat comes before keyShuffle and wins "q".
  general::keyCountdown = 'Z';
  general::keyZoomOut = 'Z';
  general::keyRepeat = 'Q';
  general::keyShuffle = 'Q';
  general::keyCentPlus = '1';  // a digit taken by a row hides its loop
  EXPECT_EQ(shortcuts::match("p").command, C::Play);
  EXPECT_FALSE(shortcuts::match(" ").taken);
  EXPECT_TRUE(shortcuts::match("z").taken);
  EXPECT_EQ(shortcuts::match("z").command, C::Nothing);
  EXPECT_EQ(shortcuts::match("q").command, C::Repeat);
  EXPECT_EQ(shortcuts::match("1").command, C::CentPlus);
  // This test has no fixture and so no TearDown; without this line the changed codes would reach
  // later tests.
  for (const auto& row : rows) *row.code = row.defaultCode;
}

TEST_F(Adjustments, KeysActOnTheWindow) {
  for (const auto& row : shortcuts::rows()) *row.code = row.defaultCode;
  loadSecond();
  // At the upper limit the key still counts as handled, but the tempo stays at 200 in both the
  // sidebar and the player.
  pane.settempoValue(200);
  EXPECT_TRUE(w.Event_KeyDown("]"));
  EXPECT_EQ(pane.tempoValue(), 200);
  EXPECT_EQ(playerModule::intTempo, 200);
  EXPECT_TRUE(w.Event_KeyDown("-"));
  EXPECT_EQ(pane.semiValue(), -1);
  EXPECT_EQ(get("t1", Field::semi).toLongLong(), -1);
  // Read first, since an earlier test may have left this global at another value. The key steps
  // through three states, 2 being followed by 0.
  const int64_t repeat = general::intRepeat;
  EXPECT_TRUE(w.Event_KeyDown("r"));
  EXPECT_EQ(general::intRepeat, (repeat + 1) % 3);
  const bool shuffle = general::boolRandom;
  EXPECT_TRUE(w.Event_KeyDown("S"));
  EXPECT_EQ(general::boolRandom, !shuffle);
  // The button has to follow the flag when the key, not a click, changes it.
  EXPECT_EQ(w.butShuffle.value(), !shuffle);
  // Key "3" is loop index 2, whose edges SetUp left at "-1". The key is taken all the same.
  EXPECT_TRUE(w.Event_KeyDown("3"));  // loop 3 unset: nothing plays
  EXPECT_FALSE(general::boolPlaying);
  EXPECT_TRUE(w.Event_KeyDown(" "));
  EXPECT_TRUE(general::boolPlaying);
  EXPECT_FALSE(w.Event_KeyDown("A"));
  const int64_t max = w.sliderZoom.max();
  // Zooming in at the maximum changes nothing. Zooming out takes off a tenth of the maximum in
  // whole numbers, so a maximum of 105 would give 95.
  w.sliderZoom.setValue(max);
  EXPECT_TRUE(w.Event_KeyDown("i"));
  EXPECT_EQ(w.sliderZoom.value(), max);
  EXPECT_TRUE(w.Event_KeyDown("o"));
  EXPECT_EQ(w.sliderZoom.value(), max - max / 10);
}

}  // namespace
