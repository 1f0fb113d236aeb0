// The real control classes on a window: what the interaction models' tables
// cannot show. Mouse and key events go in as Qt events through the framework's
// canvases and text field (keys arrive in the framework's codes), the handle
// canvases follow the models, and the hosts' events come in the stated number
// and order. Timers are fired directly, never waited for.
#include "controls/customCheckBox.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertScroll.h"
#include "controls/customVertSlider.h"
#include "controls/selectText.h"
#include "platform/framework/Window.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <vector>

namespace {

void mouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButtons buttons = Qt::LeftButton) {
  QMouseEvent e(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons,
                Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void press(QWidget* w, int x, int y) { mouse(w, QEvent::MouseButtonPress, x, y); }
void drag(QWidget* w, int x, int y) { mouse(w, QEvent::MouseMove, x, y); }
void release(QWidget* w, int x, int y) { mouse(w, QEvent::MouseButtonRelease, x, y, Qt::NoButton); }

// A key press as the keyboard sends it; true when some widget took it.
bool key(QWidget* w, Qt::Key k, const QString& text = QString()) {
  QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &e);
  return e.isAccepted();
}
void focus(QWidget* w, bool in) {
  QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

TEST(HorizSliderControl, MouseAndKeysMoveTheHandleCanvasAndRaiseChanged) {
  fw::Window host;
  customHorizSlider s(host);
  s.setBounds(0, 0, 150, 17);
  s.setSmallHandle(true);
  std::vector<customHorizSlider::Integer> seen;
  s.Changed = [&] { seen.push_back(s.value()); };
  s.Open();
  EXPECT_EQ(seen, (std::vector<customHorizSlider::Integer>{0}));
  EXPECT_EQ(s.canHandle().Width(), 15);
  EXPECT_EQ(s.canHandle().Left(), 1);

  // Press on the track: the handle's centre jumps to the pointer (Left 67, 50 %),
  // the drag follows and stops at the right end; the release changes nothing.
  seen.clear();
  press(s.widget(), 75, 8);
  EXPECT_EQ(s.canHandle().Left(), 67);
  drag(s.widget(), 400, 8);
  EXPECT_EQ(s.canHandle().Left(), 135);
  release(s.widget(), 400, 8);
  EXPECT_EQ(seen, (std::vector<customHorizSlider::Integer>{50, 100}));
  EXPECT_FALSE(s.model().boolMouseDown);

  // Press on the handle: nothing moves; dragging it left past the end gives min.
  seen.clear();
  press(s.canHandle().widget(), 7, 7);
  EXPECT_TRUE(s.model().boolMouseDown);
  EXPECT_TRUE(seen.empty());
  drag(s.canHandle().widget(), -300, 7);
  release(s.canHandle().widget(), -300, 7);
  EXPECT_EQ(seen, (std::vector<customHorizSlider::Integer>{0}));
  EXPECT_EQ(s.canHandle().Left(), 1);

  // Arrow keys act only while the handle has the focus, one unit each.
  seen.clear();
  QWidget* handle = s.canHandle().widget();
  EXPECT_FALSE(key(handle, Qt::Key_Right));
  focus(handle, true);
  EXPECT_TRUE(key(handle, Qt::Key_Right));
  EXPECT_TRUE(key(handle, Qt::Key_Up));
  EXPECT_TRUE(key(handle, Qt::Key_Left));
  EXPECT_TRUE(key(handle, Qt::Key_Right));
  EXPECT_FALSE(key(handle, Qt::Key_Return, QStringLiteral("\r")));
  EXPECT_FALSE(key(handle, Qt::Key_A, QStringLiteral("a")));
  EXPECT_EQ(seen, (std::vector<customHorizSlider::Integer>{1, 2, 1, 2}));
  focus(handle, false);
  EXPECT_FALSE(key(handle, Qt::Key_Right));

  // Code: an assignment in range raises Changed once, one past max twice (both
  // times already clamped), and the canvas stands where the model puts it.
  seen.clear();
  s.setValue(40);
  EXPECT_EQ(s.canHandle().Left(), 54);
  s.setValue(500);
  EXPECT_EQ(seen, (std::vector<customHorizSlider::Integer>{40, 100, 100}));
  EXPECT_EQ(s.canHandle().Left(), s.model().handleLeft);
}

TEST(HorizSliderControl, MinPastMaxOnTheWindowClamps) {
  // The zoom slider: its min follows the overview's width, which a very wide
  // window pushes past the design max.
  fw::Window host;
  customHorizSlider zoom(host);
  zoom.setBounds(0, 0, 131, 17);
  zoom.setSmallHandle(true);
  zoom.setMax(10000);
  zoom.Open();
  int changed = 0;
  zoom.Changed = [&] { ++changed; };
  zoom.setMin(12000);
  EXPECT_GT(changed, 0);
  EXPECT_EQ(zoom.value(), 12000);
  EXPECT_GE(zoom.canHandle().Left(), 1);
  EXPECT_LE(zoom.canHandle().Left(), 131 - 15);
}

TEST(VertSliderControl, CountsFromTheTopAndRaisesChangedOncePerAssignment) {
  fw::Window host;
  customVertSlider s(host);
  s.setBounds(0, 0, 17, 80);
  s.setMax(2400);
  s.setSmallHandle(true);
  s.setValue(1200);
  std::vector<customVertSlider::Integer> seen;
  s.Changed = [&] { seen.push_back(s.value()); };
  s.Open();
  const int middle = s.canHandle().Top();
  s.setValue(2400);
  EXPECT_EQ(s.canHandle().Top(), 1);
  s.setValue(9999);  // clamped, still one Changed
  s.setValue(0);
  EXPECT_GT(s.canHandle().Top(), middle);
  EXPECT_EQ(seen, (std::vector<customVertSlider::Integer>{1200, 2400, 2400, 0}));

  // Up raises the value, Down lowers it; the handle canvas moves with it.
  seen.clear();
  QWidget* handle = s.canHandle().widget();
  focus(handle, true);
  EXPECT_TRUE(key(handle, Qt::Key_Up));
  EXPECT_TRUE(key(handle, Qt::Key_Up));
  EXPECT_TRUE(key(handle, Qt::Key_Down));
  EXPECT_FALSE(key(handle, Qt::Key_Space, QStringLiteral(" ")));
  EXPECT_EQ(seen, (std::vector<customVertSlider::Integer>{1, 2, 1}));

  // Dragging the handle to the top gives max.
  seen.clear();
  press(handle, 7, 7);
  drag(handle, 7, -200);
  release(handle, 7, -200);
  EXPECT_EQ(s.value(), 2400);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(VertScrollControl, ShowsOnAssignmentAndFadesOutOnTheHideTimer) {
  fw::Window host;
  customVertScroll bar(host);
  bar.setBounds(0, 0, 12, 200);
  bar.setContentHeight(800);
  bar.Open();
  int changed = 0;
  bar.Changed = [&] { ++changed; };
  bar.setMax(600);
  bar.setValue(300);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(bar.canHandle().Top(), bar.model().handleTop);
  EXPECT_EQ(bar.canHandle().Height(), bar.model().handleHeight);
  EXPECT_TRUE(bar.canHandle().Visible());

  // Half a second after the assignment, ten fade steps, then the bar is gone.
  fw::Timer& t = bar.tmrHideBar();
  EXPECT_EQ(t.RunMode(), fw::Timer::RunModes::Multiple);
  EXPECT_EQ(t.Period(), 500);
  EXPECT_EQ(bar.model().handleTransparency(), 0);
  t.Fire();
  EXPECT_EQ(t.Period(), 40);
  EXPECT_EQ(bar.model().handleTransparency(), 10);
  for (int i = 0; i < 9; ++i) t.Fire();
  EXPECT_EQ(bar.model().handleTransparency(), 100);
  EXPECT_EQ(t.RunMode(), fw::Timer::RunModes::Multiple);
  t.Fire();
  EXPECT_EQ(t.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_EQ(bar.model().handleTransparency(), 100);

  // The pointer over the bar shows it again; a new assignment restarts the wait.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(bar.widget(), &enter);
  EXPECT_EQ(bar.model().handleTransparency(), 0);
  bar.setValue(100);
  EXPECT_EQ(t.Period(), 500);
  EXPECT_EQ(changed, 2);
}

TEST(VertScrollControl, WindowShrunkToTheHandleReadsTheTopEnd) {
  // A live resize that makes the handle as tall as the track leaves the handle
  // no travel: the bar reads its top end instead of dividing by zero.
  fw::Window host;
  customVertScroll bar(host);
  bar.setBounds(0, 0, 12, 200);
  bar.setContentHeight(400);
  bar.Open();
  bar.setMax(200);
  bar.setValue(100);
  bar.setHeight(bar.canHandle().Height() + 1);
  int changed = 0;
  bar.Changed = [&] { ++changed; };
  press(bar.canHandle().widget(), 5, 5);
  drag(bar.canHandle().widget(), 5, 40);
  release(bar.canHandle().widget(), 5, 40);
  EXPECT_EQ(bar.value(), bar.min());
  EXPECT_GT(changed, 0);
}

TEST(CheckBoxControl, EveryAssignmentPressAndSpaceRaisesAction) {
  fw::Window host;
  customCheckBox cb(host);
  cb.setBounds(0, 0, 215, 18);
  EXPECT_EQ(cb.Caption(), QStringLiteral("Caption"));  // the label keeps its design text
  std::vector<bool> seen;
  cb.Action = [&] { seen.push_back(cb.checked()); };
  cb.setChecked(false);  // the value it holds: still one Action
  EXPECT_EQ(seen, (std::vector<bool>{false}));

  // Presses on the box, the tick area and the caption all land on the control
  // (its children take none) and toggle at the press.
  seen.clear();
  for (QPoint p : {QPoint(8, 8), QPoint(9, 9), QPoint(60, 9)}) {
    QWidget* target = cb.widget()->childAt(p);
    EXPECT_EQ(target, nullptr) << p.x();
    press(cb.widget(), p.x(), p.y());
    release(cb.widget(), p.x(), p.y());
  }
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));

  // Space toggles while the box has the focus and goes no further; other keys,
  // and Space without the focus, pass on.
  seen.clear();
  QWidget* box = cb.canBox().widget();
  EXPECT_FALSE(key(box, Qt::Key_Space, QStringLiteral(" ")));
  focus(box, true);
  EXPECT_TRUE(key(box, Qt::Key_Space, QStringLiteral(" ")));
  EXPECT_FALSE(key(box, Qt::Key_Return, QStringLiteral("\r")));
  EXPECT_FALSE(key(box, Qt::Key_A, QStringLiteral("a")));
  EXPECT_EQ(seen, (std::vector<bool>{false}));
  focus(box, false);
  EXPECT_FALSE(cb.boolFocus());
}

// A selector on a shown, active window, with a stand-in for the main window's
// track list that takes the focus on Return and Esc.
class SelectorOnWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    host.setBounds(0, 0, 200, 100);
    list.setBounds(0, 40, 100, 40);
    list.setAcceptFocus(true);
    sel.setBounds(10, 10, 62, 18);
    sel.setMinvalue(-24);
    sel.setMaxvalue(24);
    // (Built as a QString: GCC 12 warns wrongly about "v" + std::string at -O3.)
    sel.valueChanged = [this] {
      events.push_back((QStringLiteral("v") + QString::number(sel.value())).toStdString());
    };
    sel.enterPressed = [this] { events.push_back("enter"); };
    selectText::focusTrackList = [this] { list.SetFocus(); };
    host.Show();
    QApplication::setActiveWindow(host.widget());
  }
  void TearDown() override { selectText::focusTrackList = nullptr; }

  QLineEdit* field() { return sel.TextField1().lineEdit(); }
  void type(const QString& text) {
    for (QChar c : text) key(field(), static_cast<Qt::Key>(c.toUpper().unicode()), QString(c));
  }

  fw::Window host;
  fw::Canvas list{host};
  selectText sel{host};
  std::vector<std::string> events;
};

TEST_F(SelectorOnWindow, FocusSelectsTwiceAndReturnCommitsTwiceThenEnter) {
  sel.Open();
  EXPECT_EQ(events, (std::vector<std::string>{"v0"}));
  EXPECT_EQ(sel.TextField1().LimitText(), 4);

  events.clear();
  sel.TextField1().SetFocus();
  ASSERT_TRUE(field()->hasFocus());
  EXPECT_EQ(sel.TextField1().LimitText(), 3);
  EXPECT_EQ(sel.TextField1().SelText(), QStringLiteral("0"));
  // The second select-all 200 ms later, after a click in the field has placed
  // the caret; the timer then switches itself off.
  EXPECT_EQ(sel.Timer1().RunMode(), fw::Timer::RunModes::Single);
  EXPECT_EQ(sel.Timer1().Period(), 200);
  field()->deselect();
  sel.Timer1().Fire();
  EXPECT_EQ(sel.TextField1().SelText(), QStringLiteral("0"));
  EXPECT_EQ(sel.Timer1().RunMode(), fw::Timer::RunModes::Off);
  // A key typed before the timer fires switches it off: its select-all would have the
  // next key replace what was typed ("15" then "0" read 0).
  list.SetFocus();
  sel.TextField1().SetFocus();
  ASSERT_EQ(sel.Timer1().RunMode(), fw::Timer::RunModes::Single);
  type(QStringLiteral("1"));
  EXPECT_EQ(sel.Timer1().RunMode(), fw::Timer::RunModes::Off);
  type(QStringLiteral("5"));
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("15"));
  key(field(), Qt::Key_Escape, QStringLiteral("\x1b"));
  sel.TextField1().SetFocus();
  events.clear();

  // Only digits, "-", Backspace, Left, Right and Tab reach the field.
  type(QStringLiteral("1%+.a 2"));
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("12"));
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(key(field(), Qt::Key_Enter, QStringLiteral("\r")));  // the keypad's Enter: swallowed
  EXPECT_TRUE(events.empty());

  // Ctrl combinations are the field's editing commands, not typed keys: select all
  // and paste work, and the pasted text is read at the commit.
  QApplication::clipboard()->setText(QStringLiteral("7"));
  for (Qt::Key k : {Qt::Key_A, Qt::Key_V}) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::ControlModifier, QString(QChar(k - Qt::Key_A + 1)));
    QApplication::sendEvent(field(), &e);
  }
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("7"));
  key(field(), Qt::Key_Backspace);
  type(QStringLiteral("12"));
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("12"));

  EXPECT_TRUE(key(field(), Qt::Key_Return, QStringLiteral("\r")));
  EXPECT_EQ(events, (std::vector<std::string>{"v12", "v12", "enter"}));
  EXPECT_TRUE(list.HasFocus());
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("+12"));
  EXPECT_EQ(sel.value(), 12);
}

TEST_F(SelectorOnWindow, EscKeepsTheTypedNumberArrowsStepAndLeavingCommitsOnce) {
  sel.Open();
  sel.TextField1().SetFocus();
  type(QStringLiteral("-30"));  // three characters while focused
  events.clear();
  EXPECT_TRUE(key(field(), Qt::Key_Escape, QStringLiteral("\x1b")));
  EXPECT_EQ(events, (std::vector<std::string>{"v-24", "v-24"}));
  EXPECT_TRUE(list.HasFocus());
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("-24"));

  // Up and Down step what the field shows and commit at once, also at a bound.
  sel.TextField1().SetFocus();
  events.clear();
  EXPECT_TRUE(key(field(), Qt::Key_Down));
  EXPECT_TRUE(key(field(), Qt::Key_Up));
  EXPECT_TRUE(key(field(), Qt::Key_Up));
  EXPECT_EQ(events, (std::vector<std::string>{"v-24", "v-23", "v-22"}));

  // Leaving the field (a click elsewhere) commits once, unchanged number or not.
  events.clear();
  list.SetFocus();
  EXPECT_EQ(events, (std::vector<std::string>{"v-22"}));

  // The arrows light up under the pointer and step one per press; with the field
  // disabled they still light up but step nothing.
  events.clear();
  mouse(sel.widget(), QEvent::MouseMove, 55, 10, Qt::NoButton);
  EXPECT_TRUE(sel.PopupArrow1().Enabled());
  EXPECT_FALSE(sel.PopupArrow2().Enabled());
  press(sel.widget(), 55, 10);
  release(sel.widget(), 55, 10);
  press(sel.widget(), 9, 10);
  release(sel.widget(), 9, 10);
  EXPECT_EQ(events, (std::vector<std::string>{"v-21", "v-22"}));
  sel.setEnabled(false);
  press(sel.widget(), 55, 10);
  EXPECT_EQ(events.size(), 2u);
  sel.setEnabled(true);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(sel.widget(), &leave);
  EXPECT_FALSE(sel.PopupArrow1().Enabled());
  EXPECT_FALSE(sel.PopupArrow2().Enabled());
  // From the left arrow straight into the field, which it touches: the arrow goes
  // out although the control itself sees no move and no leave.
  mouse(sel.widget(), QEvent::MouseMove, 9, 10, Qt::NoButton);
  EXPECT_TRUE(sel.PopupArrow2().Enabled());
  QEnterEvent enter(QPointF(1, 8), QPointF(15, 18), QPointF(15, 18));
  QApplication::sendEvent(sel.TextField1().widget(), &enter);
  EXPECT_FALSE(sel.PopupArrow2().Enabled());

  // setValue only shows.
  sel.setValue(300);
  EXPECT_EQ(sel.TextField1().Text(), QStringLiteral("+24"));
  EXPECT_EQ(sel.value(), -22);
  EXPECT_EQ(events.size(), 2u);
}

}  // namespace
