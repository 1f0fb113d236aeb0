// Press, release, latching, hold-to-repeat, Space key and the order of the
// buttons' own handling and their host events. The repeat timer is driven by
// a test clock that fires its action when the period has run out, never by
// waiting.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "controls/borderlessButton.h"
#include "controls/flatButtonText.h"
#include "controls/imageButton.h"
#include "platform/framework/Window.h"
#include "platform/system/SystemLog.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QKeyEvent>

#include <memory>
#include <vector>

namespace {

// Records host events as "Click@750" etc.
struct Recorder {
  std::vector<QString> events;
  // The time in milliseconds stamped on each event. It moves only when a TestClock or the test
  // sets it, so tests without a clock record everything at 0.
  int now = 0;
  void add(const QString& name) { events.push_back(name + "@" + QString::number(now)); }
};

// A clock for one button's repeat timer. The timer counts afresh from every
// switch-on and every change of period (as fw::Timer does), so after each
// tick the next one is due one (possibly new) period later.
class TestClock {
 public:
  // Both are kept by reference and must outlive the clock. The recorder has to be the one the
  // button's handlers write to, or the times would not match the ticks.
  TestClock(fw::Timer& timer, Recorder& recorder) : mTimer(timer), mRecorder(recorder) {}
  // Call after anything that may have started or re-armed the timer.
  void armed() { mDue = mRecorder.now + mTimer.Period(); }
  // Fires each tick due up to and including t. The time is set before Fire() so that events carry
  // the tick's own time, and the next due time is worked out after it because the handler may
  // change the period: 750 followed by 100 gives ticks at 750, 850 and 950. The mode is checked
  // again on each round, so a handler that switches the timer off ends the loop. The period must
  // be above zero, or the loop would not end.
  void advanceTo(int t) {
    while (mTimer.RunMode() != fw::Timer::RunModes::Off && mDue <= t) {
      mRecorder.now = mDue;
      mTimer.Fire();
      mDue = mRecorder.now + mTimer.Period();
    }
    mRecorder.now = t;
  }

 private:
  fw::Timer& mTimer;
  Recorder& mRecorder;
  // Meaningful only after armed(); until then a running timer would count as due at time 0.
  int mDue = 0;
};

enum class Kind { Borderless, Image, Flat };

// The handlers hold the recorder by reference, so it must be declared before the button and
// outlive it. RepeatingClick is attached while the pointer still has the borderless type, before
// the button is moved into the base pointer.
std::unique_ptr<pushButtonBase> makeButton(Kind kind, fw::Window& host, Recorder& r) {
  std::unique_ptr<pushButtonBase> b;
  switch (kind) {
    case Kind::Borderless: {
      auto bb = std::make_unique<borderlessButton>(host);
      bb->RepeatingClick = [&r] { r.add("RepeatingClick"); };
      b = std::move(bb);
      break;
    }
    case Kind::Image:
      b = std::make_unique<imageButton>(host);
      break;
    case Kind::Flat:
      b = std::make_unique<flatButtonText>(host);
      break;
  }
  b->Click = [&r] { r.add("Click"); };
  b->MouseDownEvent = [&r](int, int) { r.add("MouseDown"); };
  b->MouseUpEvent = [&r](int, int) { r.add("MouseUp"); };
  b->KeyDownEvent = [&r](const QString& key) { r.add("KeyDown:" + key); };
  return b;
}

std::vector<QString> list(std::initializer_list<const char*> items) {
  std::vector<QString> out;
  for (const char* i : items) out.push_back(QString::fromUtf8(i));
  return out;
}

// One press and release: the button's settings, where and after how many milliseconds it is
// released, the exact events with their times, and the latched value left behind.
struct PressCase {
  const char* name;
  Kind kind;
  bool latching;
  bool repeating;
  bool releaseOver;
  int holdMs;
  std::vector<QString> expected;
  bool valueAfter;
};

class PushButtonPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(PushButtonPress, RaisesItsEventsInOrder) {
  const PressCase& c = GetParam();
  fw::Window host;
  Recorder r;
  auto b = makeButton(c.kind, host, r);
  b->setLatching(c.latching);
  b->setRepeating(c.repeating);
  TestClock clock(b->tmrRepeat(), r);

  // Only the cases released over the button get an enter first; the others see the press and then
  // a drag to a point outside.
  if (c.releaseOver) b->MouseEnter();
  b->MouseDown(3, 4);
  // The press may have started the timer, so the due time is taken here, before any time passes.
  clock.armed();
  EXPECT_TRUE(b->boolMouseDown());
  clock.advanceTo(c.holdMs);
  // A held press gets no exit from the platform: the release's place decides.
  if (c.releaseOver) {
    b->MouseUp(3, 4);
  } else {
    b->MouseDrag(-20, 40);
    EXPECT_FALSE(b->boolMouseOver());
    b->MouseUp(-20, 40);
  }
  EXPECT_FALSE(b->boolMouseDown());
  // This holds for each configuration, so no tick can follow a release.
  EXPECT_EQ(b->tmrRepeat().RunMode(), fw::Timer::RunModes::Off);
  EXPECT_EQ(r.events, c.expected);
  EXPECT_EQ(b->value(), c.valueAfter);
}

// A plain button clicks only when released over it, a latching one outside too. With repeat on,
// the borderless button clicks on release only if no tick came: held 700 ms it clicks, held 1000
// ms it has ticked at 750, 850 and 950 and does not. The image and flat buttons click at once,
// before MouseDown, then on each tick through Click, and not on release. Latching changes the
// value once per press, not once per click: flatLatchingRepeat clicks twice and still ends true.
INSTANTIATE_TEST_SUITE_P(
    Configurations, PushButtonPress,
    ::testing::Values(
        PressCase{"plainOver", Kind::Borderless, false, false, true, 200,
                  list({"MouseDown@0", "Click@200", "MouseUp@200"}), false},
        PressCase{"plainOutside", Kind::Flat, false, false, false, 200,
                  list({"MouseDown@0", "MouseUp@200"}), false},
        PressCase{"latchingOutside", Kind::Image, true, false, false, 200,
                  list({"MouseDown@0", "Click@200", "MouseUp@200"}), true},
        PressCase{"borderlessShortRepeat", Kind::Borderless, false, true, false, 700,
                  list({"MouseDown@0", "Click@700", "MouseUp@700"}), false},
        PressCase{"borderlessHeldRepeat", Kind::Borderless, false, true, true, 1000,
                  list({"MouseDown@0", "RepeatingClick@750", "RepeatingClick@850",
                        "RepeatingClick@950", "MouseUp@1000"}),
                  false},
        PressCase{
            "imageHeldRepeat", Kind::Image, false, true, true, 1000,
            list({"Click@0", "MouseDown@0", "Click@750", "Click@850", "Click@950", "MouseUp@1000"}),
            false},
        PressCase{"flatShortRepeat", Kind::Flat, false, true, true, 700,
                  list({"Click@0", "MouseDown@0", "MouseUp@700"}), false},
        PressCase{"flatLatchingRepeat", Kind::Flat, true, true, true, 800,
                  list({"Click@0", "MouseDown@0", "Click@750", "MouseUp@800"}), true},
        PressCase{"borderlessLatchingRepeat", Kind::Borderless, true, true, false, 900,
                  list({"MouseDown@0", "RepeatingClick@750", "RepeatingClick@850", "MouseUp@900"}),
                  true}),
    [](const ::testing::TestParamInfo<PressCase>& param) { return std::string(param.param.name); });

TEST(PushButton, HostSeesTheButtonsOwnHandlingDone) {
  fw::Window host;
  flatButtonText b(host);
  b.setLatching(true);
  // One entry is added per event, so a missing, doubled or misplaced event fails the comparison as
  // well as a wrong state.
  std::vector<bool> seen;
  b.MouseDownEvent = [&](int, int) { seen.push_back(b.boolMouseDown()); };
  b.Click = [&] { seen.push_back(b.value()); };
  b.MouseUpEvent = [&](int, int) { seen.push_back(b.boolMouseDown()); };
  b.MouseDown(1, 1);
  b.MouseUp(1, 1);
  // Held at MouseDown, value already toggled at Click, released at MouseUp.
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
}

TEST(PushButton, HostExceptionStopsTheRestOfTheRelease) {
  fw::Window host;
  borderlessButton b(host);
  bool mouseUp = false;
  b.Click = [] { throw std::runtime_error("host failed"); };
  b.MouseUpEvent = [&](int, int) { mouseUp = true; };
  // A button that neither latches nor repeats clicks only with the pointer over it, so without
  // this enter the throwing handler might not run.
  b.MouseEnter();
  b.MouseDown(1, 1);
  // Click comes before the MouseUp event, so the exception leaves MouseUp() before the host's
  // second handler is reached.
  EXPECT_THROW(b.MouseUp(1, 1), std::runtime_error);
  EXPECT_FALSE(mouseUp);
}

TEST(PushButton, RepeatPeriodIsSetAfreshAtEveryPress) {
  fw::Window host;
  Recorder r;
  auto b = makeButton(Kind::Borderless, host, r);
  b->setRepeating(true);
  TestClock clock(b->tmrRepeat(), r);
  b->MouseDown(0, 0);
  clock.armed();
  clock.advanceTo(800);
  b->MouseUp(0, 0);
  // The tick at 750 shortened the period to 100, and the release leaves it so. The next press must
  // put 750 back, or it would tick at 2100 instead of waiting until 2750.
  EXPECT_EQ(b->tmrRepeat().Period(), 100);
  r.events.clear();
  // The time is moved by hand between presses; armed() then takes the new due time from it.
  r.now = 2000;
  b->MouseDown(0, 0);
  EXPECT_EQ(b->tmrRepeat().Period(), 750);
  clock.armed();
  clock.advanceTo(2500);
  b->MouseUp(0, 0);
  // No tick during this press: the release clicks again.
  EXPECT_EQ(r.events, list({"MouseDown@2000", "Click@2500", "MouseUp@2500"}));
}

class SpaceKey : public ::testing::TestWithParam<Kind> {};

TEST_P(SpaceKey, FocusedSpaceClicksOnceAtKeyUpAndNeitherLatchesNorRepeats) {
  fw::Window host;
  Recorder r;
  auto b = makeButton(GetParam(), host, r);
  b->setLatching(true);
  b->setRepeating(true);
  // Space is handled only while the button has focus, so the focus call must come before the key.
  b->canFocus_GotFocus();
  // A true result means the button used the key itself; the host then gets no KeyDown event for
  // it, as the list below shows.
  EXPECT_TRUE(b->KeyDown(" "));
  EXPECT_TRUE(b->boolMouseDown());
  EXPECT_TRUE(b->KeyDown(" "));  // the keyboard repeats the key-down
  EXPECT_EQ(b->tmrRepeat().RunMode(), fw::Timer::RunModes::Off);
  b->canFocus_KeyUp(" ");
  EXPECT_FALSE(b->boolMouseDown());
  // Two key-downs and one key-up give a single click, and the value stays false although latching
  // is on.
  EXPECT_EQ(r.events, list({"Click@0"}));
  EXPECT_FALSE(b->value());
}

TEST_P(SpaceKey, OtherKeysAndUnfocusedSpaceGoToTheHostAndTheWindow) {
  fw::Window host;
  Recorder r;
  auto b = makeButton(GetParam(), host, r);
  b->canFocus_GotFocus();
  // A false result leaves the key to the window, and the host's KeyDown event is raised as well.
  // The key-ups add nothing to the list.
  EXPECT_FALSE(b->KeyDown("a"));
  b->canFocus_KeyUp("a");
  b->canFocus_LostFocus();
  EXPECT_FALSE(b->KeyDown(" "));
  b->canFocus_KeyUp(" ");
  EXPECT_FALSE(b->boolMouseDown());
  EXPECT_EQ(r.events, list({"KeyDown:a@0", "KeyDown: @0"}));
}

TEST_P(SpaceKey, FocusLostWhileHeldGivesNoClickAndKeepsTheHighlight) {
  fw::Window host;
  Recorder r;
  auto b = makeButton(GetParam(), host, r);
  b->canFocus_GotFocus();
  b->KeyDown(" ");
  // Focus goes before the key-up, so the key-up is ignored. The button then still counts as
  // pressed, and this test fixes that behaviour.
  b->canFocus_LostFocus();
  b->canFocus_KeyUp(" ");
  EXPECT_TRUE(b->boolMouseDown());
  EXPECT_TRUE(r.events.empty());
}

INSTANTIATE_TEST_SUITE_P(AllButtons, SpaceKey,
                         ::testing::Values(Kind::Borderless, Kind::Image, Kind::Flat));

TEST(PushButton, FocusCanvasFollowsTheButtonsSize) {
  fw::Window host;
  borderlessButton b(host);
  EXPECT_EQ(b.Width(), 58);
  EXPECT_EQ(b.Height(), 26);
  b.setBounds(5, 5, 40, 30);
  // Called directly, so the check does not depend on the event loop delivering a resize.
  b.Event_Resized();
  EXPECT_EQ(b.canFocus().Width(), 40);
  EXPECT_EQ(b.canFocus().Height(), 30);
}

TEST(PushButton, PictureSettersEmptyTheCacheOfIconButtonsOnly) {
  const bool savedThemeSet = general::boolThemeSet;
  // Looks saved while the theme is being set are not kept, so the flag must be on before fill()
  // runs. It is put back at the end because other tests share it.
  general::boolThemeSet = true;
  fw::Window host;
  borderlessButton borderless(host);
  imageButton image(host);
  flatButtonText flat(host);
  for (pushButtonBase* b : std::initializer_list<pushButtonBase*>{&borderless, &image, &flat}) {
    // Factor 1 has cache slots. With a factor such as 1.5 the saved look would be dropped and each
    // check for an emptied cache would pass without proving anything.
    b->kit().setScalingFactorOverride(1.0f);
  }
  auto fill = [](pushButtonBase& b) {
    b.kit().saveImage(std::make_shared<fw::Picture>(2, 2), "n");
  };
  auto cached = [](pushButtonBase& b) { return b.kit().loadImage("n") != nullptr; };

  // The sink's lambda captures nothing, so the list has to be static. It is cleared because a
  // static keeps its lines if the test runs again in the same process.
  static QStringList logged;
  logged.clear();
  const int64_t savedDebug = modReusableMethods::doDebug;
  modReusableMethods::doDebug = 1;
  sys::SystemLog::setSink([](const QString& line) { logged << line; });
  fill(borderless);
  borderless.setImage(std::make_shared<fw::Picture>(4, 4));
  EXPECT_FALSE(cached(borderless));
  // The previous setter emptied the cache, so it is filled again to give this one something to
  // drop.
  fill(borderless);
  borderless.setRetinaImage(std::make_shared<fw::Picture>(8, 8));
  EXPECT_FALSE(cached(borderless));
  sys::SystemLog::setSink(nullptr);
  modReusableMethods::doDebug = savedDebug;
  // Both setters emptied the cache but only one line was logged, so setRetinaImage drops the looks
  // silently.
  EXPECT_EQ(logged, QStringList{QStringLiteral("Cleared")});  // from setImage only
  fill(image);
  image.setRetinaImage(std::make_shared<fw::Picture>(8, 8));
  EXPECT_FALSE(cached(image));
  fill(flat);
  flat.setImage(std::make_shared<fw::Picture>(4, 4));
  flat.setImageColor(Qt::blue);
  // On the flat button a new picture and colour leave the cached look in place; resetCache() is
  // what drops it.
  EXPECT_TRUE(cached(flat));
  flat.resetCache();
  EXPECT_FALSE(cached(flat));
  general::boolThemeSet = savedThemeSet;
}

}  // namespace

namespace {

// The real event path: keys typed on the focus canvas reach the button, the
// key-up comes from the canvas, and a held key's repeated releases are not
// key-ups.
TEST(PushButton, KeysTypedOnTheFocusCanvasReachTheButton) {
  fw::Window host;
  Recorder r;
  auto b = makeButton(Kind::Borderless, host, r);
  QWidget* canvas = b->canFocus().widget();
  // Focus is given by a direct call, so the test does not need the window system to activate a
  // window.
  b->canFocus_GotFocus();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(canvas, &press);
  EXPECT_TRUE(b->boolMouseDown());
  // The last argument marks this release as an automatic repeat, which Qt sends while a key is
  // held. Taken for a real key-up, it would click too early.
  QKeyEvent repeated(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
  QCoreApplication::sendEvent(canvas, &repeated);
  EXPECT_TRUE(r.events.empty());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QCoreApplication::sendEvent(canvas, &release);
  EXPECT_FALSE(b->boolMouseDown());
  QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(canvas, &other);
  // sendEvent delivers at once, so the order is fixed: one click from the real release, then the
  // letter passed on to the host.
  EXPECT_EQ(r.events, list({"Click@0", "KeyDown:a@0"}));
}

}  // namespace
