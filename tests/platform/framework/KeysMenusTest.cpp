// Keys as handlers see them, menu shortcuts, and the menu tree of a window:
// lookups by name, the refresh before a command, the whole-bar switch and the
// order in which a chosen item finds its handler.
#include "platform/framework/BusyCommand.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/Keys.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/WaitUntil.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWindow>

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
      // A key by its name.
      {"Delete", Qt::Key_Delete, Qt::NoModifier, true},
      {"Delete", Qt::Key_Delete, Qt::ShiftModifier, false},
      {"Delete", Qt::Key_E, Qt::NoModifier, false},
      {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier, true},
      {"Hyper+Delete", Qt::Key_Delete, Qt::NoModifier, false},
  };
  for (const ShortcutCase& c : cases) {
    EXPECT_EQ(fw::shortcutMatches(fw::parseShortcut(c.text), c.key, c.mods), c.matches) << c.text;
  }
  EXPECT_EQ(fw::shortcutDisplayText(fw::parseShortcut("Cmd+Shift+N")), "Ctrl+Shift+N");
  EXPECT_EQ(fw::shortcutDisplayText(fw::parseShortcut("Delete")), "Del");
}

// Key presses as X delivers them on three layouts: Qt's key, the modifiers and
// the X key code of the physical key (10 … 19 the digit row, 20 and 21 the two
// keys right of 0, 52 the US "Z" key, 29 the US "Y" key).
struct LayoutCase {
  const char* layout;
  const char* shortcut;
  int key;
  Qt::KeyboardModifiers mods;
  quint32 native;
  bool matches;
};

TEST(Keys, ShortcutsMeanTheUsersKeyOnEveryLayout) {
  const auto shift = Qt::ShiftModifier;
  const auto ctrl = Qt::ControlModifier;
  const auto alt = Qt::AltModifier;
  const std::vector<LayoutCase> cases = {
      // Shift with a digit: the digit's key with Shift, whatever it types.
      {"us", "Shift+1", Qt::Key_Exclam, shift, 10, true},
      {"us", "Shift+3", Qt::Key_NumberSign, shift, 12, true},
      {"de", "Shift+3", Qt::Key_section, shift, 12, true},
      {"de", "Shift+2", Qt::Key_QuoteDbl, shift, 11, true},
      {"fr", "Shift+1", Qt::Key_1, shift, 10, true},
      {"fr", "Shift+2", Qt::Key_2, shift, 11, true},
      // German Shift+8 types "(", the US Shift+9: still the 8 key.
      {"de", "Shift+9", Qt::Key_ParenLeft, shift, 17, false},
      {"de", "Shift+8", Qt::Key_ParenLeft, shift, 17, true},
      // Without Shift the French digit key types "&": no Shift shortcut.
      {"fr", "Shift+1", Qt::Key_Ampersand, Qt::NoModifier, 10, false},
      // Ctrl and Alt with a digit.
      {"fr", "Cmd+1", Qt::Key_Ampersand, ctrl, 10, true},
      {"fr", "Option+2", Qt::Key_Eacute, alt, 11, true},
      {"fr", "Cmd+Option+5", Qt::Key_ParenLeft, ctrl | alt, 14, true},
      {"de", "Cmd+1", Qt::Key_1, ctrl, 10, true},
      {"us", "Cmd+1", Qt::Key_1, ctrl | Qt::KeypadModifier, 87, true},  // keypad
      // Ctrl+=: the key typing "=" (Shift+0 on German), or the US place.
      {"us", "Cmd+=", Qt::Key_Equal, ctrl, 21, true},
      {"us", "Cmd+=", Qt::Key_Plus, ctrl | shift, 21, false},
      {"de", "Cmd+=", Qt::Key_Equal, ctrl | shift, 19, true},
      {"de", "Cmd+=", Qt::Key_Dead_Acute, ctrl, 21, true},
      {"fr", "Cmd+=", Qt::Key_Equal, ctrl, 21, true},
      {"de", "Cmd+-", Qt::Key_Minus, ctrl, 61, true},
      {"de", "Cmd+-", Qt::Key_ssharp, ctrl, 20, true},
      {"fr", "Cmd+-", Qt::Key_Minus, ctrl, 15, true},
      // Letters follow the layout: German Z is the US Y key.
      {"de", "Cmd+Z", Qt::Key_Z, ctrl, 29, true},
      {"de", "Cmd+Z", Qt::Key_Y, ctrl, 52, false},
      {"de", "Cmd+Shift+R", Qt::Key_R, ctrl | shift, 27, true},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(fw::shortcutMatches(fw::parseShortcut(c.shortcut), c.key, c.mods, c.native),
              c.matches)
        << c.layout << " " << c.shortcut;
  }
  // The key as the layout types it comes before its US place: on French the 6
  // key types "-", so Ctrl with it is "Cmd+-" before "Cmd+6".
  const std::vector<fw::Chord> chords = fw::shortcutChords(Qt::Key_Minus, ctrl, 15);
  ASSERT_EQ(chords.size(), 2u);
  EXPECT_EQ(chords[0].key, Qt::Key_Minus);
  EXPECT_EQ(chords[1].key, Qt::Key_6);
  // The digit row's US texts, for the window's own key table.
  EXPECT_EQ(fw::usDigitRowText(10, false), "1");
  EXPECT_EQ(fw::usDigitRowText(10, true), "!");
  EXPECT_EQ(fw::usDigitRowText(21, false), "=");
  EXPECT_EQ(fw::usDigitRowText(24, false), "");
  EXPECT_EQ(fw::usDigitRowText(0, false), "");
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

TEST(Menus, TheUsersKeyChoosesTheItemAndTheLayoutsOwnSymbolWins) {
  MenuWindow w;
  fw::MenuItem* play = w.bar.FindItem("PlayMenu");
  play->Append(std::make_unique<fw::MenuItem>("MarkOutLoop6", "Loop 6"))
      ->setKeyboardShortcut("Cmd+6");
  w.Open();
  // French: Ctrl with the 6 key (it types "-") pans; Ctrl with the 1 key ("&") marks.
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_Minus, Qt::ControlModifier, 15));
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_Ampersand, Qt::ControlModifier, 10));
  EXPECT_EQ(w.trace, (QStringList{"refresh", "balancePanLeft", "refresh", "MarkInLoop1"}));
}

TEST(Menus, ATextEntryInFocusServesTheEditCommandsOnItsOwnText) {
  MenuWindow w;
  fw::MenuItem* edit = w.bar.Append(std::make_unique<fw::MenuItem>("EditMenu", "Edit"));
  for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"}) {
    edit->Append(std::make_unique<fw::MenuItem>(name, name));
  }
  fw::TextField field(w);
  field.setBounds(10, 10, 150, 22);
  field.setText("rehearsal");
  w.AddMenuHandler("EditClear", [&w] { return w.run("window EditClear"); });
  w.Open();
  w.Show();
  QApplication::setActiveWindow(w.widget());
  // Nothing focused: only what the window serves itself is there.
  w.widget()->setFocus();
  w.RefreshMenus();
  const auto enabled = [&] {
    QStringList on;
    for (int i = 0; i < edit->Count(); ++i) {
      if (edit->Item(i)->Enabled()) on << edit->Item(i)->Name();
    }
    return on;
  };
  EXPECT_EQ(enabled(), QStringList{"EditClear"});
  field.SetFocus();
  ASSERT_TRUE(w.widget()->isAncestorOf(QApplication::focusWidget()));
  w.RefreshMenus();
  EXPECT_EQ(enabled(), (QStringList{"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear"}));
  w.trace.clear();
  auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(line, nullptr);
  line->setSelection(0, 4);  // "rehe"
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditCopy")));
  EXPECT_EQ(QApplication::clipboard()->text(), "rehe");
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditCut")));
  EXPECT_EQ(field.Text(), "arsal");
  line->setCursorPosition(5);
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditPaste")));
  EXPECT_EQ(field.Text(), "arsalrehe");
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditUndo")));
  EXPECT_EQ(field.Text(), "arsal");
  // Delete without a selection deletes nothing, and is the field's all the same.
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditClear")));
  EXPECT_EQ(field.Text(), "arsal");
  line->selectAll();
  EXPECT_TRUE(w.RunMenuItem(*w.bar.FindItem("EditClear")));
  EXPECT_EQ(field.Text(), "");
  EXPECT_TRUE(w.trace.isEmpty());
}

TEST(MessageBoxes, AStyleGivesItsButtonsIconDefaultCancelAndAnswerCodes) {
  struct StyleCase {
    int style;
    QStringList buttons;
    int defaultButton;
    int cancelButton;  // the answer that changes nothing
    fw::DialogRequest::Icon icon;
  };
  using Icon = fw::DialogRequest::Icon;
  const std::vector<StyleCase> cases = {
      {0, {"OK"}, 0, 0, Icon::None},
      {4, {"Yes", "No"}, 0, 1, Icon::None},
      {788, {"Yes", "No"}, -1, 1, Icon::Stop},
      {4 + 32 + 256, {"Yes", "No"}, 1, 1, Icon::Question},
      {3 + 48 + 512, {"Yes", "No", "Cancel"}, 2, 2, Icon::Caution},
      {3, {"Yes", "No", "Cancel"}, 0, 2, Icon::None},
      {1 + 64 + 512, {"OK", "Cancel"}, -1, 1, Icon::Note},  // no third button: none
      {2, {"Abort", "Retry", "Ignore"}, 0, 0, Icon::None},
      {5 + 768, {"Retry", "Cancel"}, -1, 1, Icon::None},
  };
  for (const StyleCase& c : cases) {
    const fw::DialogRequest r = fw::msgBoxRequest("Sure?", c.style);
    EXPECT_EQ(r.buttons, c.buttons) << c.style;
    EXPECT_EQ(r.defaultButton, c.defaultButton) << c.style;
    EXPECT_EQ(r.cancelButton, c.cancelButton) << c.style;
    EXPECT_EQ(r.icon, c.icon) << c.style;
  }
  int answer = 0;
  fw::DialogGateway::setResponder([&answer](const fw::DialogRequest&) {
    fw::DialogAnswer a;
    a.button = answer;
    return a;
  });
  answer = 0;
  EXPECT_EQ(fw::MsgBox("Sure?", 788), fw::MsgBoxAnswer::Yes);
  answer = 1;
  EXPECT_EQ(fw::MsgBox("Sure?", 788), fw::MsgBoxAnswer::No);
  answer = 2;
  EXPECT_EQ(fw::MsgBox("Sure?", 3), fw::MsgBoxAnswer::Cancel);
  answer = -1;  // dismissed
  EXPECT_EQ(fw::MsgBox("Sure?", 788), fw::MsgBoxAnswer::No);
  EXPECT_EQ(fw::MsgBox("Sure?", 3), fw::MsgBoxAnswer::Cancel);
  EXPECT_EQ(fw::MsgBox("Note", 0), fw::MsgBoxAnswer::OK);
  EXPECT_EQ(fw::MsgBox("Sure?", 2), fw::MsgBoxAnswer::Abort);
  fw::DialogGateway::setResponder(nullptr);
}

// The real boxes, answered by Escape or the close box whatever the order of the
// buttons: the button the caller names as the safe one, or none.
TEST(MessageBoxes, EscapeAndTheCloseBoxTakeTheSafeAnswerWhateverTheButtonsOrder) {
  fw::DialogGateway::setResponder(nullptr);
  enum class How { Escape, CloseBox };
  const auto answer = [](fw::DialogRequest request, How how) {
    bool done = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      if (how == How::Escape) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &escape);
      } else {
        box->close();
      }
      // A box that took neither is dismissed, so that the test goes on.
      done = !box->isVisible();
      if (!done) fw::DialogGateway::dismissOpenDialogs();
    });
    const int chosen = fw::DialogGateway::ask(request).button;
    return std::make_pair(chosen, done);
  };
  const auto question = [](QStringList buttons, int cancel) {
    fw::DialogRequest r;
    r.text = "The playlist could not be saved. Quit without saving it?";
    r.buttons = std::move(buttons);
    r.cancelButton = cancel;
    return r;
  };
  struct Case {
    fw::DialogRequest request;
    int expected;  // -1: dismissed, no button
  };
  const std::vector<Case> cases = {
      // The safe answer first, the other second: Escape is the first.
      {question({"Cancel", "Quit Without Saving"}, 0), 0},
      {question({"Yes", "No"}, 1), 1},
      // Three buttons: Qt's own rule would take none of them.
      {fw::msgBoxRequest("Save?", fw::MsgBoxStyle::YesNoCancel), 2},
      {fw::msgBoxRequest("Sure?", 788), 1},
      // None named among several: no button answers.
      {question({"Keep", "Drop"}, -1), -1},
      // A notice: its one button.
      {question({"OK"}, -1), 0},
  };
  for (const How how : {How::Escape, How::CloseBox}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.request.buttons.join("/").toStdString() +
                   (how == How::Escape ? " Escape" : " close box"));
      const auto [chosen, closed] = answer(c.request, how);
      EXPECT_TRUE(closed) << "the box stayed open";
      EXPECT_EQ(chosen, c.expected);
    }
  }
  fw::DialogGateway::setResponder(nullptr);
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

// While a command works with the event loop inside it, the windows on the screen take no
// key or press and their bars are off, whatever the switch says meanwhile; a window shown
// since (a question the command asks) takes its keys; the quit window's quit shortcut is
// refused too but calls the quit, from the event loop, whichever window it is pressed in.
// After the last command the bar stands as the switch does.
TEST(BusyCommand, TheWindowsOnTheScreenTakeNoInputWhileACommandWorks) {
  MenuWindow w;
  w.Open();
  w.Show();
  QStringList refused;
  int quits = 0;
  fw::BusyCommand::setQuit(&w, "FileOpen", [&] { ++quits; });
  fw::BusyCommand::setRefusedLog([&](const QString& what) { refused << what; });
  {
    const fw::BusyCommand command;
    EXPECT_FALSE(w.bar.Enabled());
    EXPECT_FALSE(w.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
    w.trace.clear();
    QKeyEvent quitKey(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QApplication::sendEvent(w.widget(), &quitKey);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
    EXPECT_TRUE(w.trace.isEmpty());
    EXPECT_EQ(refused, (QStringList{"key Ctrl+O", "mouse press"}));
    EXPECT_EQ(quits, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 1);

    QLineEdit question;
    question.show();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&question, &a);
    EXPECT_EQ(question.text(), "a");
    // … but the quit key pressed there is the program's quit, as in the held windows.
    QKeyEvent quitThere(QEvent::KeyPress, Qt::Key_O, Qt::ControlModifier);
    QApplication::sendEvent(&question, &quitThere);
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 2);
    EXPECT_EQ(refused.last(), "key Ctrl+O");

    { const fw::BusyCommand nested; }
    fw::MenuBar::setApplicationEnabled(false);
    fw::MenuBar::setApplicationEnabled(true);
    EXPECT_FALSE(w.bar.Enabled());
  }
  EXPECT_TRUE(w.bar.Enabled());
  EXPECT_TRUE(w.DispatchShortcut(Qt::Key_O, Qt::ControlModifier));
  fw::BusyCommand::setQuit(nullptr, QString(), {});
  fw::BusyCommand::setRefusedLog({});
}

// A quit's stop reaches each open command once, also one that names its stop only after
// the quit; the wait comes after every stop.
TEST(BusyCommand, AStopReachesEachOpenCommandOnceAndItsWaitFollows) {
  QStringList calls;
  fw::BusyCommand outer;
  outer.setStop([&] { calls << "stop outer"; }, [&] { calls << "wait outer"; });
  {
    fw::BusyCommand inner;
    fw::BusyCommand::stopAll();
    fw::BusyCommand::stopAll();
    inner.setStop([&] { calls << "stop inner"; });
  }
  fw::BusyCommand::stopAllAndWait();
  EXPECT_EQ(calls, (QStringList{"stop outer", "stop inner", "wait outer"}));
  EXPECT_TRUE(fw::BusyCommand::active());
}

// A message as long as a list (a report of 40 or 5,000 missing files) fits the screen:
// its text scrolls, whole, and its button lies on the screen and answers a click, or
// Escape. A short one stays a plain box.
TEST(MessageBoxes, ALongMessageFitsTheScreenWithItsTextScrollingAndItsButtonInReach) {
  fw::DialogGateway::setResponder(nullptr);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const int lines : {3, 40, 5000}) {
    for (const bool byEscape : {false, true}) {
      SCOPED_TRACE(std::to_string(lines) + (byEscape ? " lines, Escape" : " lines, a click"));
      QStringList report;
      for (int i = 0; i < lines; ++i) {
        report << "Could not find source file" << QString("/music/missing %1.mp3").arg(i);
      }
      fw::DialogRequest request;
      request.text = report.join('\n');
      bool seen = false;
      QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) return;
        seen = true;
        auto* text = box->findChild<QPlainTextEdit*>();
        EXPECT_EQ(text != nullptr, lines > 3);
        if (text != nullptr) EXPECT_EQ(text->toPlainText(), request.text);
        EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->height();
        QList<QPushButton*> buttons = box->findChildren<QPushButton*>();
        EXPECT_EQ(buttons.size(), 1);
        QPushButton* ok = buttons.value(0);
        if (ok == nullptr) {
          fw::DialogGateway::dismissOpenDialogs();
          return;
        }
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())));
        if (byEscape) {
          QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
          QCoreApplication::sendEvent(box, &escape);
        } else {
          ok->click();
        }
        if (box->isVisible()) fw::DialogGateway::dismissOpenDialogs();
      });
      EXPECT_EQ(fw::DialogGateway::ask(request).button, 0);
      EXPECT_TRUE(seen);
    }
  }
}

namespace {

// A window that tells what reaches it: keys its handlers get, presses and releases on its
// background; a list beside.
class InputWindow : public fw::Window {
 public:
  InputWindow() : list(*this) {
    setBounds(0, 0, 300, 200);
    list.setBounds(150, 0, 150, 200);
    list.setDefaultRowHeight(20);
    for (const QString& t : {"r0", "r1", "r2"}) list.AddRow(t);
  }
  bool Event_KeyDown(const QString& key) override {
    trace << "key " + key;
    if (onKey) onKey(key);
    return true;
  }
  bool Event_MouseDown(int x, int y) override {
    trace << QString("down %1,%2").arg(x).arg(y);
    return true;
  }
  void Event_MouseUp(int, int) override { trace << "up"; }
  QWindow* handle() const { return widget()->windowHandle(); }
  // As the window system gives them: to the window's own window.
  void key(Qt::Key key, const QString& text) const {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(handle(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(handle(), &release);
  }
  void mouse(QEvent::Type type, QPoint at) const {
    QMouseEvent event(type, at, widget()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(handle(), &event);
  }
  QStringList trace;
  std::function<void(const QString&)> onKey;
  fw::ListBox list;
};

}  // namespace

// A short wait holds the keys and clicks given to the windows on the screen and gives
// them once it has ended, in their order, from the event loop (after the call that waited
// has returned), with what was given before they all arrived behind them.
TEST(BusyCommand, AShortWaitHoldsInputAndGivesItInOrderOnceItEnds) {
  InputWindow w;
  w.Open();
  w.Show();
  ASSERT_NE(w.handle(), nullptr);
  w.list.DoubleClick = [&] { w.trace << QString("double %1").arg(w.list.ListIndex()); };
  {
    fw::BusyCommand wait(fw::BusyCommand::Input::Held);
    w.key(Qt::Key_A, "a");
    w.mouse(QEvent::MouseButtonPress, {20, 30});
    w.mouse(QEvent::MouseButtonRelease, {20, 30});
    // A double click on the list's second row, as the window system gives it.
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
      w.mouse(type, {160, 25});
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.trace.isEmpty());
    EXPECT_EQ(fw::BusyCommand::heldInputCount(), 9);
  }
  EXPECT_TRUE(w.trace.isEmpty()) << "given before the call that waited returned";
  w.key(Qt::Key_B, "b");  // after the wait, before what it held was given
  EXPECT_TRUE(w.trace.isEmpty());
  QCoreApplication::processEvents();
  EXPECT_EQ(w.trace, (QStringList{"key a", "down 20,30", "up", "double 1", "key b"}));
  EXPECT_EQ(fw::BusyCommand::heldInputCount(), 0);
  // Nothing is held once nothing is waited for.
  w.key(Qt::Key_C, "c");
  EXPECT_EQ(w.trace.last(), "key c");
}

// A held key whose command waits in its turn holds what follows it until that wait has
// ended, also what is given meanwhile; a command that refuses input refuses it, held
// waits inside it or not, and what was held before stays held until it ends.
TEST(BusyCommand, HeldInputWaitsForAWaitItBeganAndARefusingCommandRefuses) {
  InputWindow w;
  w.Open();
  w.Show();
  QStringList refused;
  fw::BusyCommand::setRefusedLog([&](const QString& what) { refused << what; });
  w.onKey = [&](const QString& key) {
    if (key != "w") return;
    const fw::BusyCommand wait(fw::BusyCommand::Input::Held);
    w.key(Qt::Key_X, "x");  // given during the second wait
    QCoreApplication::processEvents();
    w.trace << "w ends";
  };
  {
    const fw::BusyCommand wait(fw::BusyCommand::Input::Held);
    w.key(Qt::Key_W, "w");
    w.key(Qt::Key_B, "b");
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(w.trace, (QStringList{"key w", "w ends", "key b", "key x"}));

  w.trace.clear();
  {
    const fw::BusyCommand wait(fw::BusyCommand::Input::Held);
    w.key(Qt::Key_A, "a");
    const fw::BusyCommand paste;
    {
      const fw::BusyCommand inner(fw::BusyCommand::Input::Held);
      w.key(Qt::Key_B, "b");
      QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, "c");
      QApplication::sendEvent(w.widget(), &press);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.trace.isEmpty());
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(w.trace, (QStringList{"key a"}));
  EXPECT_EQ(refused, (QStringList{"key B", "key C"}));
  fw::BusyCommand::setRefusedLog({});

  // The call that waited waits again on its way out, the loop running (an unload after a
  // load given up): what was held comes once it has returned, not inside that wait.
  w.trace.clear();
  const auto waitedAndUnloaded = [&] {
    {
      const fw::BusyCommand wait(fw::BusyCommand::Input::Held);
      w.key(Qt::Key_D, "d");
    }
    bool timedOut = false;
    QTimer::singleShot(20, [&] { timedOut = true; });
    fw::waitUntil([&] { return timedOut; }, QDeadlineTimer(5000));
    w.trace << "returned";
  };
  waitedAndUnloaded();
  // From the application's own loop (a wait here would hold it off in its turn).
  const QDeadlineTimer deadline(5000);
  while (w.trace.size() < 2 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  EXPECT_EQ(w.trace, (QStringList{"returned", "key d"}));
}

namespace {

// A window of a list of tagged rows (a heading over them; Delete removes the selected row,
// "q" asks a question, Return is traced) beside two text fields, taking input as the window
// system gives it.
class PointingWindow : public fw::Window {
 public:
  PointingWindow() : list(*this), field(*this), other(*this) {
    setBounds(0, 0, 400, 240);
    list.setBounds(0, 0, 200, 240);
    list.setHasHeading(true);
    list.setHeading(0, "Title");
    list.setDefaultRowHeight(20);
    for (const QString& t : {"E", "B", "H", "A", "G", "C", "F", "D"}) addRow(t);
    field.setBounds(220, 10, 150, 22);
    other.setBounds(220, 50, 150, 22);
    list.KeyDown = [this](const QString& key) {
      if (key == QString(QChar(127))) {
        const int r = list.ListIndex();
        if (r >= 0) {
          trace << "removed " + tag(r);
          list.RemoveRow(r);
        }
        return true;
      }
      if (key == "q") {
        trace << "asked";
        fw::MessageBox("Sure?");
        return true;
      }
      if (key == QString(QChar(13))) {
        trace << "return on the list";
        return true;
      }
      return false;
    };
  }
  void addRow(const QString& title) {
    list.AddRow(title);
    list.setCellTag(list.LastIndex(), 0, title.toLower());
  }
  QString tag(int row) const { return list.CellTag(row, 0).toString(); }
  QWindow* handle() const { return widget()->windowHandle(); }
  // Where a row, the heading or a control is now, in the window.
  QPoint rowAt(const QString& rowTag) const {
    const auto* view = static_cast<const QAbstractItemView*>(list.widget());
    const QRect cell = view->visualRect(view->model()->index(list.RowWithTag(0, rowTag), 0));
    return view->viewport()->mapTo(widget(), cell.center());
  }
  QPoint heading() const { return list.widget()->mapTo(widget(), QPoint(60, 5)); }
  QPoint centreOf(const fw::Control& c) const {
    return c.widget()->mapTo(widget(), c.widget()->rect().center());
  }
  void click(QPoint at) const {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent event(type, at, widget()->mapToGlobal(at), Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier);
      QApplication::sendEvent(handle(), &event);
    }
  }
  void type(const QString& text) const {
    for (const QChar c : text) {
      const auto key = c == QChar(127)  ? Qt::Key_Delete
                       : c == QChar(13) ? Qt::Key_Return
                                        : Qt::Key(c.toUpper().unicode());
      for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(t, key, Qt::NoModifier, c == QChar(127) ? QString() : QString(c));
        QApplication::sendEvent(handle(), &event);
      }
    }
  }
  // What the user sees once the input has been given.
  QString state() const {
    const int r = list.ListIndex();
    return QString("selected %1, field \"%2\", other \"%3\"")
        .arg(r >= 0 ? tag(r) : "none", field.Text(), other.Text());
  }
  QStringList trace;
  fw::ListBox list;
  fw::TextField field;
  fw::TextField other;
};

}  // namespace

// Held input acts on what the user pointed at as it was given: a click on a row of the list
// by the row's identity wherever it is when the click is given (after a Delete before it, a
// heading's sort, rows added above it), dropped with the keys it gave the focus to when that
// row or control has gone; keys go to the control the held clicks focused, or that had the
// focus as they were given; a question opened by held input, and a quit, drop the rest.
TEST(BusyCommand, HeldInputActsOnWhatItPointedAtWhenGiven) {
  const auto del = QString(QChar(127));
  const auto ret = QString(QChar(13));
  struct Case {
    const char* name;
    std::function<void(PointingWindow&)> before;  // before the wait, given at once
    std::function<void(PointingWindow&)> held;    // given during the wait
    std::function<void(PointingWindow&)> during;  // the wait's own work, after that input
    QStringList trace;
    QString state;
  };
  const std::vector<Case> cases = {
      {"two rows clicked and deleted in turn",
       {},
       [&](PointingWindow& w) {
         w.click(w.rowAt("c"));
         w.type(del);
         w.click(w.rowAt("d"));
         w.type(del);
       },
       {},
       {"removed c", "removed d"},
       "selected none, field \"\", other \"\""},
      {"a row clicked after a heading's sort",
       {},
       [&](PointingWindow& w) {
         w.click(w.heading());
         w.click(w.rowAt("g"));
         w.type(del);
       },
       {},
       {"removed g"},
       "selected none, field \"\", other \"\""},
      {"a row that moved out of sight is scrolled to",
       {},
       [&](PointingWindow& w) {
         w.click(w.rowAt("h"));
         w.type(del);
       },
       [](PointingWindow& w) {
         for (int i = 0; i < 40; ++i) w.list.InsertRow(0, QString("new %1").arg(i));
       },
       {"removed h"},
       "selected none, field \"\", other \"\""},
      {"a row gone: its click and the keys it focused are dropped",
       [](PointingWindow& w) { w.list.setListIndex(w.list.RowWithTag(0, u"a")); },
       [&](PointingWindow& w) {
         w.click(w.rowAt("c"));
         w.type(del);
       },
       [](PointingWindow& w) { w.list.RemoveRow(w.list.RowWithTag(0, u"c")); },
       {},
       "selected a, field \"\", other \"\""},
      {"a field clicked takes the keys after it",
       [](PointingWindow& w) { w.other.SetFocus(); },
       [&](PointingWindow& w) {
         w.click(w.centreOf(w.field));
         w.type("ab");
       },
       [](PointingWindow& w) { w.other.SetFocus(); },
       {},
       "selected none, field \"ab\", other \"\""},
      {"keys go to the focus they were given to",
       [](PointingWindow& w) { w.field.SetFocus(); },
       [&](PointingWindow& w) { w.type("xy"); },
       [](PointingWindow& w) { w.other.SetFocus(); },
       {},
       "selected none, field \"xy\", other \"\""},
      {"a control hidden: its click and keys are dropped, the field's stay",
       [](PointingWindow& w) { w.field.SetFocus(); },
       [&](PointingWindow& w) {
         w.type("f");
         w.click(w.centreOf(w.other));
         w.type("o");
         w.click(w.centreOf(w.field));
         w.type("g");
       },
       [](PointingWindow& w) { w.other.setVisible(false); },
       {},
       "selected none, field \"fg\", other \"\""},
      {"a question takes only what comes after it shows",
       {},
       [&](PointingWindow& w) {
         w.click(w.rowAt("b"));
         w.type("q" + ret + del);
       },
       {},
       {"asked"},
       "selected b, field \"\", other \"\""},
      {"a quit drops what is held and what comes after it",
       {},
       [&](PointingWindow& w) {
         w.click(w.rowAt("b"));
         w.type(del);
         fw::BusyCommand::quitAsked();
         w.click(w.rowAt("e"));
         w.type(del);
       },
       {},
       {},
       "selected none, field \"\", other \"\""},
  };
  int questions = 0;
  fw::DialogGateway::setResponder([&](const fw::DialogRequest&) {
    ++questions;
    return fw::DialogAnswer{};
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointingWindow w;
    w.Open();
    w.Show();
    ASSERT_NE(w.handle(), nullptr);
    if (c.before) c.before(w);
    questions = 0;
    {
      fw::BusyCommand wait(fw::BusyCommand::Input::Held);
      c.held(w);
      EXPECT_TRUE(w.trace.isEmpty());
      if (c.during) c.during(w);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(fw::BusyCommand::heldInputCount(), 0);
    EXPECT_EQ(w.trace, c.trace);
    EXPECT_EQ(w.state(), c.state);
    EXPECT_EQ(questions, c.trace.contains("asked") ? 1 : 0);
  }
}

// A command behind a live window (a track's load) leaves input alone: keys and clicks
// reach the window at once, nothing is refused or held, the menus stay on, and a quit's
// stop still reaches it. A short wait inside it holds input as always and gives it once
// that wait has ended, while the live command goes on.
TEST(BusyCommand, ACommandBehindALiveWindowLeavesItsInputAlone) {
  InputWindow w;
  w.Open();
  w.Show();
  ASSERT_NE(w.handle(), nullptr);
  QStringList refused;
  fw::BusyCommand::setRefusedLog([&](const QString& what) { refused << what; });
  int stops = 0;
  {
    fw::BusyCommand load(fw::BusyCommand::Input::Live);
    load.setStop([&] { ++stops; });
    EXPECT_TRUE(fw::BusyCommand::active());
    EXPECT_TRUE(fw::MenuBar::CommandsEnabled());
    w.key(Qt::Key_A, "a");
    w.mouse(QEvent::MouseButtonPress, {20, 30});
    w.mouse(QEvent::MouseButtonRelease, {20, 30});
    EXPECT_EQ(w.trace, (QStringList{"key a", "down 20,30", "up"}));
    EXPECT_EQ(fw::BusyCommand::heldInputCount(), 0);
    {
      const fw::BusyCommand wait(fw::BusyCommand::Input::Held);
      EXPECT_FALSE(fw::MenuBar::CommandsEnabled());
      w.key(Qt::Key_B, "b");
      EXPECT_EQ(w.trace.size(), 3);
    }
    EXPECT_TRUE(fw::MenuBar::CommandsEnabled());
    QCoreApplication::processEvents();
    EXPECT_EQ(w.trace.last(), "key b");
    w.key(Qt::Key_C, "c");
    EXPECT_EQ(w.trace.last(), "key c");
    fw::BusyCommand::stopAll();
    EXPECT_EQ(stops, 1);
  }
  EXPECT_FALSE(fw::BusyCommand::active());
  EXPECT_TRUE(refused.isEmpty()) << refused.join(", ").toStdString();
  fw::BusyCommand::setRefusedLog({});
}
