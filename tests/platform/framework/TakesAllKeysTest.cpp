// A window that takes every key first: whatever holds its focus, Space, Return,
// Escape, Tab and the arrows reach its KeyDown and nothing else (no button
// press, no default or cancel button, no focus move), and a key without a
// character (F1) as the code of none; Ctrl combinations and lone modifiers go
// their usual way; other windows are not affected.
#include "platform/framework/Keys.h"
#include "platform/framework/Window.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/TextField.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class Capture : public fw::Window {
 public:
  bool Event_KeyDown(const QString& key) override {
    keys << key;
    return false;
  }
  QStringList keys;
  fw::PushButton ok{*this};
  fw::PushButton cancel{*this};
  fw::TextField field{*this};
};

void press(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(target, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(target, &up);
}

}  // namespace

TEST(TakesAllKeys, EveryKeyWithATextGoesToKeyDownAndNoControlSeesIt) {
  Capture w;
  w.ok.setDefault(true);
  w.cancel.setCancel(true);
  int pressed = 0;
  w.ok.Action = [&] { ++pressed; };
  w.cancel.Action = [&] { ++pressed; };
  w.Open();
  w.Show();

  // Without the switch: the focused button takes Space, Return and Escape press their buttons.
  press(w.cancel.widget(), Qt::Key_Space, " ");
  press(w.cancel.widget(), Qt::Key_Return, "\r");
  press(w.cancel.widget(), Qt::Key_Escape, "\x1b");
  EXPECT_EQ(pressed, 3);
  EXPECT_TRUE(w.keys.isEmpty());

  w.setTakesAllKeys(true);
  EXPECT_TRUE(w.TakesAllKeys());
  pressed = 0;
  const QString before = w.field.Text();
  press(w.cancel.widget(), Qt::Key_Space, " ");
  press(w.cancel.widget(), Qt::Key_Return, "\r");
  press(w.cancel.widget(), Qt::Key_Escape, "\x1b");
  press(w.cancel.widget(), Qt::Key_Tab, "\t");
  press(w.cancel.widget(), Qt::Key_Left, "");
  press(w.cancel.widget(), Qt::Key_Down, "");
  press(w.field.widget(), Qt::Key_A, "a");
  press(w.cancel.widget(), Qt::Key_F1, "");      // no character: the window judges it
  press(w.cancel.widget(), Qt::Key_Insert, "");  // the same
  press(w.cancel.widget(), Qt::Key_Shift, "", Qt::ShiftModifier);    // no text: not a key
  press(w.cancel.widget(), Qt::Key_CapsLock, "");                    // the same
  press(w.cancel.widget(), Qt::Key_X, "\x18", Qt::ControlModifier);  // a command
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(w.field.Text(), before);
  EXPECT_EQ(w.keys,
            (QStringList{" ", QString(QChar(13)), QString(QChar(27)), "\t", QString(QChar(28)),
                         QString(QChar(31)), "a", QString(QChar(fw::KeyCode::NoCharacter)),
                         QString(QChar(fw::KeyCode::NoCharacter))}));

  // A shortcut override is turned into a key press for the window.
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier, " ");
  override.ignore();
  QCoreApplication::sendEvent(w.cancel.widget(), &override);
  EXPECT_TRUE(override.isAccepted());

  // Another window is not affected.
  Capture other;
  int otherPressed = 0;
  other.cancel.Action = [&] { ++otherPressed; };
  other.Open();
  other.Show();
  press(other.cancel.widget(), Qt::Key_Space, " ");
  EXPECT_EQ(otherPressed, 1);
  EXPECT_TRUE(other.keys.isEmpty());

  // Switched off, the controls have their keys again.
  w.setTakesAllKeys(false);
  w.keys.clear();
  press(w.cancel.widget(), Qt::Key_Space, " ");
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(w.keys.isEmpty());
}
