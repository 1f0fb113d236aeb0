// The equaliser presets as the sidebar offers them: the preset menu built from
// the table (names are names, whatever they say), a chosen preset applied to
// the bands (a damaged one refused), and the Make Preset and Edit Preset List
// dialogs with their name checks and what they store.
#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/generalPrefs.h"
#include "app/modPrefs.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/Window.h"
#include "sidebar/SettingsPane.h"
#include "sidebar/frmAddPreset.h"
#include "sidebar/frmPresets.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>

namespace {

// Ten bands at 1200, the position that gives no gain; it is also what resetEQ() leaves in the
// pane.
const QString kFlat = "1200,1200,1200,1200,1200,1200,1200,1200,1200,1200";
const QString kRock = "1650,1550,1450,1300,1200,1180,1300,1450,1550,1650";

// Each test starts with no stored preferences, the 18 built-in rows in the table and a pane in an
// open window. Dialogs are driven through a modal responder that the test sets itself.
struct Presets : ::testing::Test {
  fw::Window window;
  // Built from `window`, so it has to be declared after it.
  SettingsPane pane{window};
  QStringList events;
  QStringList messages;
  int dialogsShown = 0;

  void SetUp() override {
    // The database is closed before its folder is removed, so the next access opens a new one
    // rather than going on with the old.
    modPrefs::closePrefsDB();
    QDir(general::appDataFolder().NativePath()).removeRecursively();
    // populateEQPrefs() sets the table back to the built-in rows and loadEQPresets() adds the
    // stored ones of the user, none here. The order matters, as the first discards what the second
    // adds.
    general::populateEQPrefs();
    ASSERT_TRUE(general::loadEQPresets());
    window.setBounds(100, 50, 1016, 570);
    pane.setBounds(0, 0, 247, 1028);
    pane.presetMenuClicked = [this] { events << "presetMenuClicked"; };
    window.Open();
    fw::DialogGateway::setResponder([this](const fw::DialogRequest& r) {
      messages << r.text;
      return fw::DialogAnswer{};
    });
  }
  void TearDown() override {
    // The responders capture the fixture or a test's locals, so they are dropped before those can
    // be called upon again.
    fw::DialogGateway::setResponder({});
    fw::Window::setModalResponder({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modPrefs::closePrefsDB();
    general::arrayEQPresets.clear();
  }

  // Separators come out as "|", so that a preset whose name is "-" can be told from one.
  QStringList menuTexts() {
    fw::MenuItem menu;
    pane.fillPresetMenu(menu);
    QStringList out;
    for (int i = 0; i < menu.Count(); ++i)
      out << (menu.Item(i)->IsSeparator() ? "|" : menu.Item(i)->Text());
    return out;
  }
  // Chooses the menu's item `index` as the popup would hand it back.
  void choose(int index) {
    // The menu is built anew for each choice, so `index` follows the table as it is now: 0 Make
    // Preset, 1 Edit List, 3 Manual, and rows from 5 on, the user's first.
    fw::MenuItem menu;
    pane.fillPresetMenu(menu);
    pane.presetMenuChosen(menu.Item(index));
  }
  QString bands() const { return general::presetValueText(pane.getEQ10()); }
  static QString stored() {
    return modPrefs::prefsRead("EQPresets", general::prefsFile(), "<none>", "");
  }
  // Appends straight to the table, past the dialog's name checks and without storing, so a test
  // can set up names and values the dialog would refuse. The first such row has index 18.
  void addUser(const QString& name, const QString& values) {
    general::arrayEQPresets.push_back({name, values});
  }
};

TEST_F(Presets, MenuListsCommandsUserRowsAndBuiltInsWithNamesAsLiteralItems) {
  const QStringList builtIns = {
      "Acoustic", "Bass Boost", "Bass Reduce", "Bass Cut",     "Classical",     "Dance",
      "Flat",     "Jazz",       "Mid Boost",   "Mid Reduce",   "Mid Cut",       "Piano",
      "Pop",      "Rock",       "Spoken Word", "Treble Boost", "Treble Reduce", "Treble Cut"};
  // With no rows of the user's, their group and the separator after it are both left out.
  EXPECT_EQ(menuTexts(),
            QStringList({"Make Preset...", "Edit List...", "|", "Manual", "|"}) + builtIns);

  addUser("-", kFlat);
  addUser("Make Preset...", kRock);
  EXPECT_EQ(menuTexts(), QStringList({"Make Preset...", "Edit List...", "|", "Manual", "|", "-",
                                      "Make Preset...", "|"}) +
                             builtIns)
      << "a user's \"-\" is a name, not a separator";
}

TEST_F(Presets, ChoosingAnItemAppliesItsOwnRow) {
  addUser("-", "0,0,0,0,0,0,0,0,0,0");
  addUser("Make Preset...", "100,100,100,100,100,100,100,100,100,100");
  // Differs from the built-in "Rock" by case alone, so a lookup by name that ignores case would
  // apply the wrong row.
  addUser("rock", "5,5,5,5,5,5,5,5,5,5");
  fw::Window::setModalResponder([this](fw::Window& w) {
    ++dialogsShown;
    w.Close();
  });

  choose(5);  // the user's "-"
  EXPECT_EQ(bands(), "0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(pane.presetDropdown().Caption(), "-");
  choose(6);  // the user's "Make Preset..." is a preset, not the command
  EXPECT_EQ(bands(), "100,100,100,100,100,100,100,100,100,100");
  EXPECT_EQ(dialogsShown, 0);
  // Five fixed entries, three user rows and a separator make 9, and "Rock" is built-in 13 counting
  // from 0, so the menu index is 22.
  choose(9 + 13);  // the built-in "Rock", not the user's "rock"
  EXPECT_EQ(bands(), kRock);
  EXPECT_EQ(pane.presetDropdown().Caption(), "Rock");
  choose(3);  // Manual changes nothing
  EXPECT_EQ(bands(), kRock);
  pane.presetMenuChosen(nullptr);  // dismissed
  // One each for the three presets, for Manual and for the dismissed menu.
  EXPECT_EQ(events, QStringList(5, "presetMenuClicked"));

  choose(0);
  choose(1);
  EXPECT_EQ(dialogsShown, 2) << "the two commands open their dialogs";
  EXPECT_EQ(events.size(), 5) << "and raise nothing";
}

TEST_F(Presets, ADamagedRowIsRefusedAndTheBandsStay) {
  // In turn: nothing at all, too few values, eleven instead of ten, a value out of range and one
  // that is not a number.
  for (const char* values :
       {"", "1,2,3", "1,1,1,1,1,1,1,1,1,1,1", "9999,1,1,1,1,1,1,1,1,1", "x,1,1,1,1,1,1,1,1,1"}) {
    // Drops the row of the previous round, so that "Broken" is again row 18, the one applied
    // below.
    general::populateEQPrefs();
    addUser("Broken", values);
    messages.clear();
    pane.resetEQ();
    EXPECT_FALSE(pane.applyPreset(18)) << values;
    EXPECT_EQ(bands(), kFlat) << values;
    ASSERT_EQ(messages.size(), 1) << values;
    EXPECT_TRUE(messages[0].contains("\"Broken\" is damaged")) << messages[0].toStdString();
  }
}

TEST_F(Presets, CaptionNamesTheFirstMatchingRowOrManual) {
  // Has the same values as the built-in "Flat": the caption is found by comparing bands, and the
  // earlier row wins.
  addUser("My Flat", kFlat);
  addUser("Mine", "1,2,3,4,5,6,7,8,9,10");
  pane.resetEQ();
  pane.checkCurrentPreset();
  EXPECT_EQ(pane.presetDropdown().Caption(), "Flat") << "the built-in comes first";
  pane.setEQ({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  pane.checkCurrentPreset();
  EXPECT_EQ(pane.presetDropdown().Caption(), "Mine");
  // One band off by one is enough to match no row.
  pane.setEQ({1, 2, 3, 4, 5, 6, 7, 8, 9, 11});
  pane.checkCurrentPreset();
  EXPECT_EQ(pane.presetDropdown().Caption(), "Manual");
}

// Make Preset: what the user types → the message shown (none when the preset
// is made), the name stored and what the field shows after OK.
TEST_F(Presets, MakePresetChecksTheName) {
  // The wording is taken from the program itself, so this test does not tie it down.
  const QString separators = general::presetNameProblem("#,#");
  const QString exists = "A preset already exists with that name. Please try again.";
  const QString empty = "Please enter a name for the preset.";
  struct Case {
    QString typed;
    QString message;
    QString name;  // stored name, or the field's text after a refusal
  };
  // The cases build on each other, as a name that is accepted stays in the table. Names are
  // trimmed and compared without regard to case. A name is also refused when its end would join
  // the separator that follows: "Mine#," before "#,#" reads "Mine#,#,#" and would split too early.
  // Whole separators are replaced, "#,#" by "," and "#~#" by "-", but "x##,##" becomes "x#,#",
  // which holds one again.
  const Case cases[] = {
      {"  Jazz  ", exists, "Jazz"},
      {"ROCK", exists, "ROCK"},
      {"   ", empty, ""},
      {"Mine#,", separators, "Mine#,"},
      {"Mine#~ ", separators, "Mine#~"},
      {"x##,##", separators, "x#,#"},  // still a separator once cleaned
      {"a#,#b", "", "a,b"},
      {"#~#", "", "-"},
      {"Manual", "", "Manual"},
      {"Make Preset...", "", "Make Preset..."},
      {"Edit List...", "", "Edit List..."},
      {"Ünïcødé 🎹", "", "Ünïcødé 🎹"},
      {QString(500, 'n'), "", QString(500, 'n')},
      {"make preset...", exists, "make preset..."},  // made above
  };
  pane.setEQ({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  for (const Case& c : cases) {
    QString fieldAfter;
    bool closed = false;
    const std::size_t rows = general::arrayEQPresets.size();
    messages.clear();
    // Runs while choose(0) has the dialog open and plays the user. The field is read right after
    // OK, to see the cleaned text a refusal leaves; a refused dialog stays open and has to be
    // cancelled for the call to end.
    fw::Window::setModalResponder([&](fw::Window& w) {
      auto& dialog = static_cast<frmAddPreset&>(w);
      EXPECT_EQ(dialog.TextField1().Text(), "") << "a fresh dialog every time";
      dialog.TextField1().setText(c.typed);
      dialog.butOK().Push();
      fieldAfter = dialog.TextField1().Text();
      closed = dialog.IsClosed();
      if (!closed) dialog.butCancel().Push();
    });
    choose(0);
    const std::string what = c.typed.left(20).toStdString();
    if (c.message.isEmpty()) {
      EXPECT_TRUE(messages.isEmpty()) << what;
      EXPECT_TRUE(closed) << what;
      ASSERT_EQ(general::arrayEQPresets.size(), rows + 1) << what;
      EXPECT_EQ(general::arrayEQPresets.back()[0], c.name) << what;
      EXPECT_EQ(general::arrayEQPresets.back()[1], "1,2,3,4,5,6,7,8,9,10") << what;
    } else {
      EXPECT_EQ(messages, QStringList{c.message}) << what;
      EXPECT_FALSE(closed) << what;
      EXPECT_EQ(fieldAfter, c.name) << what;
      EXPECT_EQ(general::arrayEQPresets.size(), rows) << what;
    }
    // Delivers the deletion of this round's dialog before the next one is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(pane.presetDropdown().Caption(), "a,b") << "the first preset of these bands";
  // What is stored comes back as it was made.
  const auto made = general::arrayEQPresets;
  // The table is reset and the database reopened, so the comparison is with what was really stored
  // and not with what was still in memory.
  general::populateEQPrefs();
  modPrefs::closePrefsDB();
  ASSERT_TRUE(general::loadEQPresets());
  EXPECT_EQ(general::arrayEQPresets, made);
  // Skips the five fixed entries and takes the seven presets made above with the separator after
  // them.
  EXPECT_EQ(menuTexts().mid(5, 8),
            QStringList({"a,b", "-", "Manual", "Make Preset...", "Edit List...", "Ünïcødé 🎹",
                         QString(500, 'n'), "|"}));
}

TEST_F(Presets, MakePresetCancelStoresNothing) {
  fw::Window::setModalResponder([](fw::Window& w) {
    auto& dialog = static_cast<frmAddPreset&>(w);
    dialog.TextField1().setText("Kept?");
    dialog.butCancel().Push();
  });
  // Cancel is pushed with a name already typed, so the text in the field must not be enough to
  // make a preset.
  choose(0);
  EXPECT_EQ(general::arrayEQPresets.size(), 18u);
  EXPECT_EQ(stored(), "<none>");
}

// Edit Preset List: a rename as committed in the list → the message shown and
// the name the row keeps; then what closing stores.
TEST_F(Presets, EditPresetListRenamesDeletesAndStoresOnClose) {
  addUser("One", "1,1,1,1,1,1,1,1,1,1");
  addUser("Two", "2,2,2,2,2,2,2,2,2,2");
  addUser("Three", "3,3,3,3,3,3,3,3,3,3");
  const QString separators = general::presetNameProblem("#,#");
  struct Case {
    QString typed;
    QString message;
    QString kept;
  };
  // All are typed into the same row, so each starts from the name the last one left. Unlike Make
  // Preset, a rename may repeat an existing name or be empty; only the separator rule refuses, and
  // the row then keeps its old name.
  const Case cases[] = {
      {"a#~#b", separators, "One"},
      {"ends#,", separators, "One"},
      {"ends#~", separators, "One"},
      {"Rock", "", "Rock"},  // a built-in's name may stand twice
      {"", "", ""},
      {"-", "", "-"},
      {"Edit List...", "", "Edit List..."},
  };
  fw::Window::setModalResponder([&](fw::Window& w) {
    auto& dialog = static_cast<frmPresets&>(w);
    fw::ListBox& list = dialog.lstPresets();
    // The list holds the user's rows alone, so list row 0 is table row 18.
    EXPECT_EQ(list.RowCount(), 3);
    EXPECT_FALSE(dialog.butEdit().Enabled());
    EXPECT_FALSE(dialog.butDelete().Enabled());
    dialog.butDelete().Push();  // nothing selected: nothing happens
    EXPECT_EQ(list.RowCount(), 3);
    list.setListIndex(0);
    EXPECT_TRUE(dialog.butDelete().Enabled());
    QString name = "One";
    for (const Case& c : cases) {
      messages.clear();
      // Setting the cell does not commit it: CellAction is what the list raises after an edit, and
      // it runs the check that keeps the name or puts the old one back.
      list.setCell(0, 0, c.typed);
      list.CellAction(0, 0);
      EXPECT_EQ(messages, c.message.isEmpty() ? QStringList() : QStringList{c.message})
          << c.typed.toStdString();
      EXPECT_EQ(list.Cell(0, 0), c.kept) << c.typed.toStdString();
    }
    // Return (the default button) while a name is edited commits the name
    // and leaves the dialog open.
    dialog.butEdit().Push();
    ASSERT_TRUE(list.Editing());
    dialog.butDone().Push();
    EXPECT_FALSE(list.Editing());
    EXPECT_FALSE(dialog.IsClosed());
    // Row 1 is "Two"; the rows around it must come through with their own values.
    list.setListIndex(1);
    dialog.butDelete().Push();
    EXPECT_EQ(list.RowCount(), 2);
    dialog.Close();  // the close box: stored all the same
  });
  choose(1);
  // The 18 built-in rows and the two the user has left.
  ASSERT_EQ(general::arrayEQPresets.size(), 20u);
  EXPECT_EQ(general::arrayEQPresets[18],
            (general::EQPresetRow{"Edit List...", "1,1,1,1,1,1,1,1,1,1"}));
  EXPECT_EQ(general::arrayEQPresets[19], (general::EQPresetRow{"Three", "3,3,3,3,3,3,3,3,3,3"}));
  // "#,#" parts a name from its values and "#~#" parts the rows. Built-in rows are not stored.
  EXPECT_EQ(stored(), "Edit List...#,#1,1,1,1,1,1,1,1,1,1#~#Three#,#3,3,3,3,3,3,3,3,3,3");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Deleting every row stores the empty text.
  fw::Window::setModalResponder([](fw::Window& w) {
    auto& dialog = static_cast<frmPresets&>(w);
    // The first row is selected anew each time, as the delete button does nothing without a
    // selection.
    while (dialog.lstPresets().RowCount() > 0) {
      dialog.lstPresets().setListIndex(0);
      dialog.butDelete().Push();
    }
    dialog.butDone().Push();
  });
  choose(1);
  EXPECT_EQ(general::arrayEQPresets.size(), 18u);
  EXPECT_EQ(stored(), "<none>");
}

TEST(PresetDialogs, CentreOverTheMainWindowTruncatingTowardZero) {
  fw::Window main;
  fw::Window dialog;
  dialog.setBounds(0, 0, 323, 234);
  // Half the difference in width is (1016 - 323) / 2 = 346.5, and in height (570 - 234) / 2 = 168.
  // From left 100 that gives 446.5, cut to 446; from -700 it gives -353.5, cut to -353. Rounding
  // down, or halving in whole numbers before adding, would give -354, which is why a negative
  // position is tried. The top is 50 + 168 = 218 in both.
  for (const auto& [left, expected] :
       {std::pair{100, QPoint(446, 218)}, {-700, QPoint(-353, 218)}}) {
    main.setBounds(left, 50, 1016, 570);
    dialog.centreOver(main);
    EXPECT_EQ(QPoint(dialog.Left(), dialog.Top()), expected) << left;
  }
}

}  // namespace
