// Keys under real X input on the US, German and French layouts: menu shortcuts
// act on the key the user presses, keys with Ctrl are the menus' before any
// control's, a text field does the Edit commands to its own text, the window's
// key table finds the digit keys, and message boxes press only their own
// default button with Return.
//
// Keys are pressed by X key code where the layout matters (xdotool takes a
// number as a key code): 10 … 19 are the digit row's "1" … "0", 20 and 21 the
// two keys right of it ("-" and "=" on US), 61 the US "/" key (German "-").
#include "Desktop.h"
#include "testDialogs.h"

#include "platform/framework/DialogGateway.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/MenuBar.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

namespace {

class KeysWindow : public fw::Window {
 public:
  KeysWindow() {
    setTitle(QStringLiteral("Keys"));
    auto add = [](fw::MenuItem* parent, const QString& name, const QString& keys = {}) {
      auto* item = parent->Append(std::make_unique<fw::MenuItem>(name, name));
      item->setKeyboardShortcut(keys);
      return item;
    };
    fw::MenuItem* edit = add(&bar, "EditMenu");
    add(edit, "EditUndo", "Cmd+Z");
    add(edit, "EditCut", "Cmd+X");
    add(edit, "EditCopy", "Cmd+C");
    add(edit, "EditPaste", "Cmd+V");
    add(edit, "EditClear");
    fw::MenuItem* play = add(&bar, "PlayMenu");
    fw::MenuItem* loops = add(play, "PlayPlayMarks");
    for (int i = 1; i <= 5; ++i) {
      add(loops, QStringLiteral("PlayLoopPlayLoop%1").arg(i), QStringLiteral("Shift+%1").arg(i));
      add(play, QStringLiteral("MarkOutLoop%1").arg(i), QStringLiteral("Cmd+%1").arg(i));
      add(play, QStringLiteral("MarkInLoop%1").arg(i), QStringLiteral("Option+%1").arg(i));
    }
    add(play, "BalancePanLeft", "Cmd+-");
    add(play, "BalancePanRight", "Cmd+=");
    add(play, "BalanceResetBalance", "Cmd+R");
    setMenuBar(&bar);
    setBounds(120, 120, 420, 260);
    field.setBounds(20, 20, 380, 24);
    list.setBounds(20, 60, 380, 180);
    for (const char* row : {"Intro", "Verse", "Chorus"}) list.AddRow(QString::fromLatin1(row));
    list.KeyDown = [this](const QString& key) {
      trace << "list key " + key;
      return false;
    };
    for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditClear"}) {
      const QString n = QString::fromLatin1(name);
      list.AddMenuHandler(n, [this, n] {
        trace << "list " + n;
        return true;
      });
    }
  }
  void Event_AddMenuHandlers() override {
    const QStringList names = {"BalancePanLeft", "BalancePanRight", "BalanceResetBalance"};
    for (const QString& n : names) {
      AddMenuHandler(n, [this, n] { return ran(n); });
    }
    for (int i = 1; i <= 5; ++i) {
      for (const QString& n :
           {QStringLiteral("PlayLoopPlayLoop%1").arg(i), QStringLiteral("MarkOutLoop%1").arg(i),
            QStringLiteral("MarkInLoop%1").arg(i)}) {
        AddMenuHandler(n, [this, n] { return ran(n); });
      }
    }
  }
  // The window's own key table: it takes the digits and "=".
  bool Event_KeyDown(const QString& key) override {
    const bool taken = key.size() == 1 && (key.at(0).isDigit() || key == QLatin1String("="));
    trace << QStringLiteral("window key %1%2").arg(key, taken ? "" : " (not taken)");
    return taken;
  }
  bool ran(const QString& name) {
    trace << name;
    return true;
  }
  // Presses `keys` and waits until the trace shows `expected`; the trace is
  // then cleared. Returns the trace as it was.
  QStringList press(const QString& keys, const QString& expected) {
    desktop::key(keys);
    desktop::waitUntil([&] { return trace.contains(expected); }, 3000);
    const QStringList seen = trace;
    trace.clear();
    return seen;
  }
  fw::MenuBar bar;
  fw::TextField field{*this};
  fw::ListBox list{*this};
  QStringList trace;
};

struct LayoutKeys {
  const char* layout;
  QStringList equals;  // the presses that are Ctrl+= on the layout
  QStringList minus;   // the presses that are Ctrl+- on the layout
  QString loop3;       // what Shift with the "3" key types
};

class KeyboardLayouts : public ::testing::TestWithParam<LayoutKeys> {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  }
  void TearDown() override { desktop::setKeyboardLayout(QStringLiteral("us")); }
};

TEST_P(KeyboardLayouts, ShortcutsActOnTheKeyTheUserPresses) {
  const LayoutKeys& p = GetParam();
  ASSERT_TRUE(desktop::setKeyboardLayout(QString::fromLatin1(p.layout)));
  KeysWindow w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  w.list.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.list.HasFocus(); }));

  // Shift with a digit key: the loop of that digit, whatever Shift types.
  EXPECT_EQ(w.press("shift+10", "PlayLoopPlayLoop1"),
            (QStringList{"list key " + QString(p.layout == QLatin1String("fr") ? "1" : "!"),
                         "PlayLoopPlayLoop1"}));
  EXPECT_EQ(w.press("shift+12", "PlayLoopPlayLoop3"),
            (QStringList{"list key " + p.loop3, "PlayLoopPlayLoop3"}));
  // Ctrl and Alt with a digit key: the menus', before the list.
  EXPECT_EQ(w.press("ctrl+10", "MarkOutLoop1"), QStringList{"MarkOutLoop1"});
  EXPECT_EQ(w.press("alt+11", "MarkInLoop2"), QStringList{"MarkInLoop2"});
  // Ctrl+= and Ctrl+-.
  for (const QString& keys : p.equals) {
    EXPECT_EQ(w.press(keys, "BalancePanRight"), QStringList{"BalancePanRight"})
        << keys.toStdString();
  }
  for (const QString& keys : p.minus) {
    EXPECT_EQ(w.press(keys, "BalancePanLeft"), QStringList{"BalancePanLeft"}) << keys.toStdString();
  }
  // Ctrl with a letter: the menu's item, served by the list's own handler;
  // the list's KeyDown never sees it. A Ctrl letter of no item still reaches it.
  EXPECT_EQ(w.press("ctrl+c", "list EditCopy"), QStringList{"list EditCopy"});
  EXPECT_EQ(w.press("ctrl+r", "BalanceResetBalance"), QStringList{"BalanceResetBalance"});
  EXPECT_EQ(w.press("ctrl+a", "list key a"), QStringList{"list key a"});
  // The digit key without Shift: the window's key table finds its digit,
  // also where the layout types "&" with it.
  const QStringList plainOne = w.press("10", "window key 1");
  EXPECT_EQ(plainOne.last(), "window key 1") << plainOne.join(" | ").toStdString();
  desktop::screenshot(w.widget(), QStringLiteral("keys-layout-%1").arg(p.layout));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardLayouts,
    ::testing::Values(LayoutKeys{"us", {"ctrl+21"}, {"ctrl+20"}, "#"},
                      // German: "=" is Shift+0 (the US "=" place holds a dead
                      // key, which starts an accent); "ß" is in the US "-" place.
                      LayoutKeys{"de", {"ctrl+shift+19"}, {"ctrl+61", "ctrl+20"}, "§"},
                      // French: "=" has its own key in the US place; "-" is on
                      // the 6 key, ")" in the US "-" place.
                      LayoutKeys{"fr", {"ctrl+21"}, {"ctrl+15", "ctrl+20"}, "3"}),
    [](const ::testing::TestParamInfo<LayoutKeys>& param) {
      return std::string(param.param.layout);
    });

TEST(KeyboardEditing, ATextFieldDoesEditCommandsAndTypesShiftDigits) {
  if (!desktop::available()) GTEST_SKIP() << "needs an X display";
  ASSERT_TRUE(desktop::setKeyboardLayout(QStringLiteral("de")));
  KeysWindow w;
  w.Open();
  ASSERT_TRUE(desktop::showActive(w.widget()));
  w.field.SetFocus();
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.HasFocus(); }));
  desktop::type(QStringLiteral("Probe"));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.Text() == QLatin1String("Probe"); }));
  // Shift with a digit types in a text field; it is no shortcut there.
  desktop::key(QStringLiteral("shift+10"));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.Text() == QLatin1String("Probe!"); }));
  // Ctrl+A is the field's own select-all (no menu item has it); Ctrl+C, Ctrl+X
  // and Ctrl+V go through the Edit menu to the field, not to the list.
  QApplication::clipboard()->clear();
  desktop::key(QStringLiteral("ctrl+a"));
  desktop::key(QStringLiteral("ctrl+c"));
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return QApplication::clipboard()->text() == QLatin1String("Probe!"); }));
  desktop::key(QStringLiteral("ctrl+x"));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.Text().isEmpty(); }));
  desktop::key(QStringLiteral("ctrl+v"));
  desktop::key(QStringLiteral("ctrl+v"));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.Text() == QLatin1String("Probe!Probe!"); }));
  desktop::key(QStringLiteral("ctrl+z"));
  ASSERT_TRUE(desktop::waitUntil([&] { return w.field.Text() == QLatin1String("Probe!"); }));
  // Ctrl+digit is still the menu's.
  EXPECT_EQ(w.press("ctrl+11", "MarkOutLoop2"), QStringList{"MarkOutLoop2"});
  EXPECT_EQ(w.field.Text(), "Probe!");
  desktop::screenshot(w.widget(), QStringLiteral("keys-text-field-edit"));
  desktop::setKeyboardLayout(QStringLiteral("us"));
}

// Message boxes pressed with real keys: the box shows, then `keys` are pressed
// in order; returns the index of the button that answered.
class RealBoxes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    fw::DialogGateway::setResponder(nullptr);
  }
  void TearDown() override { testDialogs::installDefaultResponder(); }

  int answer(int style, const QStringList& keys, const QString& screen) {
    return answer(fw::msgBoxRequest(QStringLiteral("Replace the playlist?"), style), keys, screen);
  }
  // The same for a request; "close" among the keys presses the box's close button
  // (the window system's request to close it). A box still open after the keys is
  // dismissed (-1), so that the test goes on.
  int answer(const fw::DialogRequest& request, const QStringList& keys, const QString& screen) {
    QTimer::singleShot(0, [keys, screen] {
      QMessageBox* box = nullptr;
      const bool shown = desktop::waitUntil([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box != nullptr && box->isVisible() && box->isActiveWindow();
      });
      if (!shown) return;
      desktop::screenshot(box, screen);
      for (const QString& k : keys) {
        if (k == QLatin1String("close")) {
          desktop::requestClose(box->winId());
        } else {
          desktop::key(k);
        }
      }
      if (!desktop::waitUntil([&] { return !box->isVisible(); }, 20000))
        fw::DialogGateway::dismissOpenDialogs();
    });
    return fw::DialogGateway::ask(request).button;
  }
};

TEST_F(RealBoxes, ReturnPressesOnlyTheDefaultButtonTheStyleGives) {
  // No default button: Return does nothing; Escape then answers No.
  EXPECT_EQ(answer(788, {"Return", "KP_Enter", "Escape"}, "box-no-default"), 1);
  // The first, the second button as the default.
  EXPECT_EQ(answer(4, {"Return"}, "box-default-first"), 0);
  EXPECT_EQ(answer(4 + 256, {"Return"}, "box-default-second"), 1);
  EXPECT_EQ(answer(3 + 512, {"Return"}, "box-default-third"), 2);
  // Space still presses the focused button of a box without a default.
  EXPECT_EQ(answer(788, {"space"}, "box-no-default-space"), 0);
}

TEST_F(RealBoxes, EscapeAndTheCloseButtonTakeTheSafeAnswerWhereverItStands) {
  fw::DialogRequest quit;
  quit.text = QStringLiteral("The playlist could not be saved. Quit without saving it?");
  quit.buttons = {QStringLiteral("Cancel"), QStringLiteral("Quit Without Saving")};
  quit.cancelButton = 0;
  EXPECT_EQ(answer(quit, {"Escape"}, "box-safe-first-escape"), 0);
  EXPECT_EQ(answer(quit, {"close"}, "box-safe-first-close"), 0);
  // Yes, No, Cancel: Cancel, the last.
  EXPECT_EQ(answer(fw::MsgBoxStyle::YesNoCancel, {"Escape"}, "box-three-escape"), 2);
  EXPECT_EQ(answer(fw::MsgBoxStyle::YesNoCancel, {"close"}, "box-three-close"), 2);
}

}  // namespace
