// Keys as handlers see them, menu shortcuts, and the menu tree of a window:
// lookups by name, the refresh before a command, the whole-bar switch and the
// order in which a chosen item finds its handler.
#include "platform/framework/Keys.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QStringList>

namespace {

struct KeyCase {
  int key;
  Qt::KeyboardModifiers mods;
  QString text;
  QString expected;
};

TEST(Keys, CtrlCombinationsAreCommandsNeverCharacters) {
  const QString none;
  const std::vector<KeyCase> cases = {
      {Qt::Key_A, Qt::NoModifier, "a", "a"},
      {Qt::Key_A, Qt::ShiftModifier, "A", "A"},
      {Qt::Key_Space, Qt::NoModifier, " ", " "},
      {Qt::Key_Left, Qt::NoModifier, "", QString(QChar(28))},
      {Qt::Key_Return, Qt::NoModifier, "\r", QString(QChar(13))},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", QString(QChar(3))},
      {Qt::Key_Escape, Qt::NoModifier, "\x1b", QString(QChar(27))},
      // X sends control characters as the text of Ctrl combinations.
      {Qt::Key_M, Qt::ControlModifier, "\r", none},
      {Qt::Key_H, Qt::ControlModifier, "\b", none},
      {Qt::Key_BracketRight, Qt::ControlModifier, QString(QChar(29)), none},
      {Qt::Key_Left, Qt::ControlModifier, "", none},
      {Qt::Key_Return, Qt::ControlModifier, "\r", none},
      // Alt alone still types (the menus take Option combinations by shortcut).
      {Qt::Key_1, Qt::AltModifier, "1", "1"},
      {Qt::Key_Shift, Qt::ShiftModifier, "", none},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(fw::keyText(c.key, c.mods, c.text), c.expected) << c.key << " " << c.mods.toInt();
    const QKeyEvent event(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(fw::keyText(&event), c.expected);
  }
}

struct ShortcutCase {
  const char* text;
  int key;
  Qt::KeyboardModifiers mods;
  bool matches;
};

TEST(Keys, ShortcutTextsMatchKeyPresses) {
  const std::vector<ShortcutCase> cases = {
      {"Cmd+O", Qt::Key_O, Qt::ControlModifier, true},
      {"Cmd+O", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"Cmd+O", Qt::Key_O, Qt::NoModifier, false},
      {"Cmd+Shift+N", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, true},
      {"Cmd+Option+1", Qt::Key_1, Qt::ControlModifier | Qt::AltModifier, true},
      {"Cmd+-", Qt::Key_Minus, Qt::ControlModifier, true},
      {"Cmd+=", Qt::Key_Equal, Qt::ControlModifier, true},
      // Shift turns the digit into its symbol on the US layout.
      {"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, true},
      {"Shift+1", Qt::Key_1, Qt::ShiftModifier, true},
      {"Control+K", Qt::Key_K, Qt::MetaModifier, true},
      {"Control+K", Qt::Key_K, Qt::ControlModifier, false},
      {"Cmd+O", Qt::Key_O, Qt::ControlModifier | Qt::KeypadModifier, true},
      {"", Qt::Key_O, Qt::ControlModifier, false},
      {"Hyper+O", Qt::Key_O, Qt::ControlModifier, false},
      {"Cmd+", Qt::Key_Plus, Qt::ControlModifier, false},
  };
  for (const ShortcutCase& c : cases) {
    EXPECT_EQ(fw::shortcutMatches(fw::parseShortcut(c.text), c.key, c.mods), c.matches) << c.text;
  }
  EXPECT_EQ(fw::shortcutDisplayText(fw::parseShortcut("Cmd+Shift+N")), "Ctrl+Shift+N");
}

// A bar like the program's: File with a hidden submenu, a separator and an
// item subclass with its own action; Control three levels deep.
class TestBar : public fw::MenuBar {
 public:
  TestBar() {
    auto add = [](fw::MenuItem* parent, const QString& name, const QString& text,
                  const QString& keys = {}, bool visible = true) {
      auto* item = parent->Append(std::make_unique<fw::MenuItem>(name, text));
      item->setKeyboardShortcut(keys);
      item->setVisible(visible);
      return item;
    };
    fw::MenuItem* file = add(this, "FileMenu", "File");
    fw::MenuItem* fileNew = add(file, "FileNew", "New", {}, false);
    add(fileNew, "NewPlaylist", "Playlist", "Cmd+N");
    add(file, "FileOpen", "Add to Playlist...", "Cmd+O");
    add(file, "UntitledSeparator20", "-");
    file->Append(std::make_unique<fw::AppleMenuItem>("FileCheckforUpdates",
                                                     QStringLiteral("Check for Updates…")));
    fw::MenuItem* play = add(this, "PlayMenu", "Control");
    fw::MenuItem* markIn = add(play, "PlayMarkIn", "Mark In");
    add(markIn, "MarkInLoop1", "Loop 1", "Cmd+1");
    add(play, "BalancePanLeft", "Pan Left", "Cmd+-");
    add(play, "SelectionDeselect", "Deselect", "Cmd+D");
  }
};

class MenuWindow : public fw::Window {
 public:
  MenuWindow() {
    setMenuBar(&bar);
    setBounds(0, 0, 200, 100);
  }
  void Event_AddMenuHandlers() override {
    AddMenuHandler("FileOpen", [this] { return run("FileOpen"); });
    AddMenuHandler("balancePanLeft", [this] { return run("balancePanLeft"); });
    AddMenuHandler("MarkInLoop1", [this] { return run("MarkInLoop1"); });
    AddMenuHandler("newPlaylist", [this] { return run("newPlaylist"); });
    AddMenuHandler("SelectionDeselect", [this] { return run("SelectionDeselect"); });
    AddMenuHandler("TrebleResetTreble", [this] { return run("TrebleResetTreble"); });
  }
  void Event_EnableMenuItems() override {
    trace << "refresh";
    bar.FindItem("SelectionDeselect")->setEnabled(selection);
  }
  bool run(const QString& name) {
    trace << name;
    return true;
  }
  TestBar bar;
  QStringList trace;
  bool selection = false;
};

TEST(Menus, ItemsAreFoundByNameAnywhereInTheTreeIgnoringCase) {
  TestBar bar;
  ASSERT_NE(bar.FindItem("MarkInLoop1"), nullptr);
  EXPECT_EQ(bar.FindItem("markinloop1"), bar.FindItem("MarkInLoop1"));
  EXPECT_EQ(bar.FindItem("MarkInLoop1")->Parent()->Name(), "PlayMarkIn");
  EXPECT_NE(dynamic_cast<fw::AppleMenuItem*>(bar.FindItem("FileCheckforUpdates")), nullptr);
  EXPECT_EQ(bar.FindItem("TrebleResetTreble"), nullptr);
  EXPECT_EQ(bar.Child("PlayMenu")->Child("MarkInLoop1"), nullptr);  // Child is one level only
  EXPECT_EQ(bar.Count(), 2);
  EXPECT_TRUE(bar.FindItem("UntitledSeparator20")->IsSeparator());
}

TEST(Menus, ShortcutsRefreshFirstThenRunTheHandlerBoundToTheName) {
  MenuWindow w;
  w.Open();
  // A binding whose name differs in letter case still runs.
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_Minus, Qt::ControlModifier));
  EXPECT_EQ(w.trace, (QStringList{"refresh", "balancePanLeft"}));
  w.trace.clear();
  // Three levels down.
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_1, Qt::ControlModifier));
  EXPECT_EQ(w.trace, (QStringList{"refresh", "MarkInLoop1"}));
  w.trace.clear();
  // Under a hidden submenu: not a command at all, not even a refresh.
  EXPECT_FALSE(w.DispatchShortcut(Qt::Key_N, Qt::ControlModifier));
  EXPECT_TRUE(w.trace.isEmpty());
  // Disabled by the refresh: the refresh runs, the handler does not.
  EXPECT_FALSE(w.DispatchShortcut(Qt::Key_D, Qt::ControlModifier));
  EXPECT_EQ(w.trace, (QStringList{"refresh"}));
  w.selection = true;
  w.trace.clear();
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_D, Qt::ControlModifier));
  EXPECT_EQ(w.trace, (QStringList{"refresh", "SelectionDeselect"}));
}

TEST(Menus, TheBarSwitchBlocksEveryCommandAndKeepsTheItemsOwnStates) {
  MenuWindow w;
  w.Open();
  w.RefreshMenus();  // Deselect off: no selection
  fw::MenuItem* deselect = w.bar.FindItem("SelectionDeselect");
  ASSERT_FALSE(deselect->Enabled());
  w.bar.setEnabled(false);
  w.bar.setEnabled(false);
  w.trace.clear();
  EXPECT_FALSE(w.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
  EXPECT_FALSE(w.RunMenuItem(*w.bar.FindItem("FileOpen")));
  EXPECT_TRUE(w.trace.isEmpty());
  // One switch on undoes any number of switches off; the item is still off.
  w.bar.setEnabled(true);
  EXPECT_FALSE(deselect->Enabled());
  EXPECT_TRUE(w.bar.FindItem("FileOpen")->Enabled());
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
  // Titles, submenu parents and separators run nothing.
  w.trace.clear();
  for (const char* name : {"FileMenu", "PlayMarkIn", "UntitledSeparator20"}) {
    EXPECT_FALSE(w.RunMenuItem(*w.bar.FindItem(name))) << name;
  }
  EXPECT_TRUE(w.trace.isEmpty());
}

TEST(Menus, TheApplicationWideSwitchReachesInstalledBarsAndABarInstalledLater) {
  MenuWindow first;
  first.Open();
  fw::MenuBar::setApplicationEnabled(false);
  EXPECT_FALSE(first.bar.Enabled());
  MenuWindow later;  // installs its bar while the switch is off
  later.Open();
  EXPECT_FALSE(later.bar.Enabled());
  EXPECT_FALSE(later.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
  fw::MenuBar::setApplicationEnabled(true);
  EXPECT_TRUE(first.bar.Enabled());
  EXPECT_TRUE(later.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
  MenuWindow third;
  EXPECT_TRUE(third.bar.Enabled());
}

class OwnAction : public fw::MenuItem {
 public:
  using fw::MenuItem::MenuItem;
  bool Action() override {
    ++runs;
    return true;
  }
  int runs = 0;
};

TEST(Menus, AnItemWithAnActionOfItsOwnNeedsNoHandler) {
  MenuWindow w;
  fw::MenuItem* edit = w.bar.Append(std::make_unique<fw::MenuItem>("EditMenu", "Edit"));
  auto* own = static_cast<OwnAction*>(edit->Append(std::make_unique<OwnAction>("EditOwn", "Own")));
  fw::MenuItem* undo = edit->Append(std::make_unique<fw::MenuItem>("EditUndo", "&Undo"));
  w.Open();
  EXPECT_TRUE(w.RunMenuItem(*own));
  EXPECT_EQ(own->runs, 1);
  // No handler anywhere: not handled, nothing runs.
  EXPECT_FALSE(w.RunMenuItem(*undo));
  EXPECT_TRUE(w.trace.isEmpty());
}

}  // namespace

TEST(Menus, ADialogCentredOverAWindowWithABarCentresOnTheContentBelowIt) {
  MenuWindow owner;
  owner.setBounds(100, 50, 400, 300);
  const int bar = owner.contentWidget()->mapTo(owner.widget(), QPoint(0, 0)).y();
  ASSERT_GT(bar, 0);
  fw::Window dialog;
  dialog.setBounds(0, 0, 100, 60);
  dialog.centreOver(owner);
  EXPECT_EQ(dialog.Left(), 100 + 150);
  EXPECT_EQ(dialog.Top(), 50 + bar + 120);
}
