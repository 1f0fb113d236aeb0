// The settings sidebar as its host sees it: where every control lies at the
// width the main window gives it, what each kind of input does to the values,
// the boxes and the events, the equaliser bands and curve, the hidden filter
// section and the loop panels.
#include "WaitFor.h"
#include "app/pictures.h"
#include "platform/framework/KeyNotFoundException.h"
#include "platform/framework/Window.h"
#include "sidebar/SettingsPane.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace {

// The main window's sidebar: 247 × 1028 on its own window, with the host's
// design values applied before anything listens, then opened.
struct Host {
  // Declared before the pane, which is built from it and destroyed before it.
  fw::Window window;
  SettingsPane pane{window};
  QStringList events;

  // Passing false leaves the window closed, so a test can look at the pane before opening and then
  // open it itself.
  explicit Host(bool open = true) {
    window.setBounds(0, 0, 260, 1040);
    pane.setBounds(0, 0, 247, 1028);
    pane.setDropdownFilterText(QString());
    pane.setDropdownText(QString());
    pane.setFilterEnabled(false);
    pane.filterLevel = 0;
    pane.setVolumeValue(50);
    pane.setBalanceValue(50);
    pane.setsemiValue(0);
    pane.setcentValue(0);
    pane.settempoValue(100);
    pane.setBypassAll(false);
    pane.setEnabledPitch(true);
    pane.setEnabledTempo(true);
    pane.setEnabledEQ(true);
    pane.setCheckVisible(true);
    pane.setTitleBold(false);
    // Listeners are attached after the design values and before the window opens. The log
    // therefore starts with the events of opening, which is why most tests call take() before they
    // act.
    listen();
    if (open) window.Open();
  }
  void listen() {
    // Builds a callback that appends its name to the log. It captures this, so a Host must stay
    // where it was built while the pane can still raise events; the name is a string literal and
    // needs no copy.
    const auto record = [this](const char* name) {
      return [this, name] { events << QString::fromLatin1(name); };
    };
    const auto recordLoop = [this](const char* name) {
      // The loop index goes into the entry, so that markInClicked for loop 4 is logged as
      // "markInClicked(4)" and a wrong index shows up as a different string.
      return [this, name](int i) { events << QStringLiteral("%1(%2)").arg(name).arg(i); };
    };
    pane.volumeChanged = record("volumeChanged");
    pane.balanceChanged = record("balanceChanged");
    pane.pitchChanged = record("pitchChanged");
    pane.centChanged = record("centChanged");
    pane.tempoChanged = record("tempoChanged");
    pane.eqChanged = record("eqChanged");
    pane.ItemEnabledChanged = record("ItemEnabledChanged");
    pane.FilterChanged = record("FilterChanged");
    pane.SettingsGenClicked = record("SettingsGenClicked");
    pane.SettingsPitchClicked = record("SettingsPitchClicked");
    pane.SettingsTempoClicked = record("SettingsTempoClicked");
    pane.SettingsEQClicked = record("SettingsEQClicked");
    pane.loopSettingsClicked = recordLoop("loopSettingsClicked");
    pane.loopColourClicked = recordLoop("loopColourClicked");
    pane.markInClicked = recordLoop("markInClicked");
    pane.markOutClicked = recordLoop("markOutClicked");
    pane.markInMinusClicked = recordLoop("markInMinusClicked");
    pane.markInPlusClicked = recordLoop("markInPlusClicked");
    pane.markOutMinusClicked = recordLoop("markOutMinusClicked");
    pane.markOutPlusClicked = recordLoop("markOutPlusClicked");
    pane.playLoopClicked = recordLoop("playLoopClicked");
  }
  // Hands over the log and empties it, so each call covers what was raised since the one before.
  // Order and repeats are kept, and comparisons with the result check both.
  QStringList take() {
    QStringList out = events;
    events.clear();
    return out;
  }
  fw::Control& at(const char* name, int index = -1) {
    // The lookup answers null for a name or index it does not have; throwing here names the
    // missing control instead of dereferencing null.
    fw::Control* c = pane.control(QString::fromLatin1(name), index);
    if (c == nullptr) throw std::runtime_error(name);
    return *c;
  }
};

// The expected log for an event raised n times in a row and nothing else.
QStringList times(int n, const QString& event) {
  QStringList out;
  for (int k = 0; k < n; ++k) out << event;
  return out;
}

// Every control lies where its design and its locked edges put it at the pane's size,
// whatever that is: an edge locked to the pane's right or bottom keeps its distance
// from it, a control locked on both sides of an axis stretches with the pane (the
// heading bars and titles), one locked on neither keeps its design place.
TEST(SettingsPane, EveryControlFollowsItsDesignAndItsLockedEdgesAtAnySize) {
  Host h;
  // Works along one axis, with near meaning left or top and far meaning right or bottom. For a
  // start of 10, a length of 50 and a pane 53 larger than its design, both locks give 10 and 103,
  // the far lock alone gives 63 and 50, and the near lock or none gives 10 and 50.
  const auto placed = [](int start, int length, bool near, bool far, int grown) {
    if (near && far) return std::pair{start, length + grown};
    if (far) return std::pair{start + grown, length};
    return std::pair{start, length};
  };
  // The same pane goes through the sizes in turn, larger and then smaller again, so a layout that
  // adds up its changes instead of starting from the design would drift by the last one.
  for (const QSize size : {QSize(247, 1028), QSize(300, 1100), QSize(252, 1031)}) {
    h.pane.setBounds(0, 0, size.width(), size.height());
    const int dx = size.width() - settingsPaneDesign::designWidth;
    const int dy = size.height() - settingsPaneDesign::designHeight;
    for (const SettingsPane::Member& m : h.pane.members()) {
      SCOPED_TRACE(testing::Message() << m.name.toStdString() << " " << m.index << " at "
                                      << size.width() << " x " << size.height());
      const auto [left, width] =
          placed(m.design.left(), m.design.width(), m.locks.left, m.locks.right, dx);
      const auto [top, height] =
          placed(m.design.top(), m.design.height(), m.locks.top, m.locks.bottom, dy);
      // The four getters are gathered into one rectangle, so a failure prints the whole placement
      // beside the expected one.
      EXPECT_EQ(QRect(m.control->Left(), m.control->Top(), m.control->Width(), m.control->Height()),
                QRect(left, top, width, height));
    }
  }
  // Puts the host's size back before the remaining checks, which use the same pane.
  h.pane.setBounds(0, 0, 247, 1028);
  // Every named member exists, the label array with exactly 0 … 15, the
  // filter section's six hidden.
  for (int i = 0; i < 16; ++i) EXPECT_NE(h.pane.control("labFreq", i), nullptr) << i;
  // An index past the end of the array gives null and does not throw.
  EXPECT_EQ(h.pane.control("labFreq", 16), nullptr);
  EXPECT_EQ(h.pane.labFreq(15).Text(), "Reduction Amount:");
  EXPECT_EQ(h.pane.labFreq(12).Text(), "Semi-Tones:");
  // Heading bars, gears, titles, labels, check boxes, sliders, boxes, strip, dropdowns,
  // text buttons, play buttons, swatches.
  EXPECT_EQ(h.pane.members().size(), 10u + 9 + 10 + 26 + 5 + 5 + 10 + 5 + 1 + 2 + 30 + 5 + 5);
  for (const char* hidden : {"canHeading22", "labTitle13", "chkEnabledFilter",
                             "presetFilterDropdown", "stopFilterGraph"}) {
    EXPECT_FALSE(h.at(hidden).Visible()) << hidden;
  }
  EXPECT_FALSE(h.at("labFreq", 15).Visible());
  // Hiding the equaliser switch moves nothing else.
  const int gear = h.at("canSettings").Left();
  h.pane.setCheckVisible(false);
  EXPECT_FALSE(h.pane.chkEnabled().Visible());
  EXPECT_EQ(h.at("canSettings").Left(), gear);
  // Visibility and state are separate: the equaliser stays on while its switch is hidden.
  EXPECT_TRUE(h.pane.enabledEQ());
}

TEST(SettingsPane, BuildingRaisesNothingAndOpeningFlattensTheBandsAndShowsTheBalance) {
  Host h(false);
  // Emptying the log here also separates what happened before opening from what Open raises below.
  EXPECT_TRUE(h.take().isEmpty());
  // The design values reach the controls in range: bands at 1200, not 2400.
  EXPECT_EQ(h.pane.getEQ10(),
            (std::array<int, 10>{1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200}));
  EXPECT_EQ(h.pane.tempoValue(), 100);
  h.window.Open();
  const QStringList opened = h.take();
  // Lower bounds, not exact counts: at least one event for each of the ten bands and one for the
  // balance, leaving room for repeats during opening.
  EXPECT_GE(opened.count("eqChanged"), 10);
  EXPECT_GE(opened.count("balanceChanged"), 1);
  EXPECT_EQ(h.pane.getEQ10()[4], 1200);
  EXPECT_EQ(h.pane.selectText1().TextField1().Text(), "50%");
  EXPECT_EQ(h.pane.balanceSlider().value(), 50);
  EXPECT_EQ(h.pane.presetDropdown().Caption(), "");
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Full");
  EXPECT_EQ(h.pane.VolumeValue(), 50);
  EXPECT_EQ(h.pane.selectVolume().TextField1().Text(), "50%");
  // Loop panels in their design state.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(h.pane.labIn(i).Text(), "00:00:00.000");
    EXPECT_EQ(h.pane.labOut(i).Text(), "00:00:00.000");
    EXPECT_EQ(h.pane.buttonPlayLoop(i).HelpTag(), "Play loop");
  }
}

// Input → the property, what the box shows, and the events raised.
TEST(SettingsPane, ValueRowsKeepSliderBoxAndPropertyInStepAndRaiseTheirEvents) {
  // One row of the table. The action drives the pane, then the value is read three ways: from the
  // property, from the text in the box and from the events raised. The box accessor returns a
  // reference, which is why the lambdas below spell out their return type; without it they would
  // return by value.
  struct Case {
    const char* what;
    std::function<void(SettingsPane&)> act;
    std::function<int(SettingsPane&)> property;
    int want;
    std::function<selectText&(SettingsPane&)> box;
    const char* boxText;
    QStringList events;
  };
  // Types a value as a user would: the text is put into the field and then the Return character,
  // code 13, is sent to commit it.
  const auto commit = [](selectText& box, const QString& text) {
    box.TextField1().setText(text);
    box.TextField1().KeyDown(QString(QChar(13)));  // Return
  };
  // Sliders whose values go below zero carry an offset: cents stand at value + 99, so slider 149
  // means +50 and 99 means 0. Out of range input is clamped, such as semitone -30 to -24 or tempo
  // 10 to 25. Event counts depend on the route: a changed value raises two events from a setter or
  // the semitone box, but one from the volume, balance or tempo box; an unchanged value still
  // raises one.
  const Case cases[] = {
      {"tempo slider moved",
       [](SettingsPane& p) { p.tempoSlider().setValue(75); },
       [](SettingsPane& p) { return p.tempoValue(); },
       75,
       [](SettingsPane& p) -> selectText& { return p.selectTempo(); },
       "75%",
       {"tempoChanged"}},
      {"cent slider moved",
       [](SettingsPane& p) { p.centSlider().setValue(149); },
       [](SettingsPane& p) { return p.centValue(); },
       50,
       [](SettingsPane& p) -> selectText& { return p.selectCent(); },
       "+50",
       {"centChanged"}},
      {"cent slider at zero",
       [](SettingsPane& p) { p.centSlider().setValue(99); },
       [](SettingsPane& p) { return p.centValue(); },
       0,
       [](SettingsPane& p) -> selectText& { return p.selectCent(); },
       "0",
       {"centChanged"}},
      {"volume box 150",
       [&](SettingsPane& p) { commit(p.selectVolume(), "150"); },
       [](SettingsPane& p) { return p.VolumeValue(); },
       100,
       [](SettingsPane& p) -> selectText& { return p.selectVolume(); },
       "100%",
       {"volumeChanged"}},
      {"semitone box +2",
       [&](SettingsPane& p) { commit(p.selectSemi(), "2"); },
       [](SettingsPane& p) { return p.semiValue(); },
       2,
       [](SettingsPane& p) -> selectText& { return p.selectSemi(); },
       "+2",
       {"pitchChanged", "pitchChanged"}},
      {"semitone box -30",
       [&](SettingsPane& p) { commit(p.selectSemi(), "-30"); },
       [](SettingsPane& p) { return p.semiValue(); },
       -24,
       [](SettingsPane& p) -> selectText& { return p.selectSemi(); },
       "-24",
       {"pitchChanged", "pitchChanged"}},
      {"cent box unchanged",
       [&](SettingsPane& p) { commit(p.selectCent(), "0"); },
       [](SettingsPane& p) { return p.centValue(); },
       0,
       [](SettingsPane& p) -> selectText& { return p.selectCent(); },
       "0",
       {"centChanged"}},
      {"semitone step up",
       [](SettingsPane& p) { p.selectSemi().addOne(); },
       [](SettingsPane& p) { return p.semiValue(); },
       1,
       [](SettingsPane& p) -> selectText& { return p.selectSemi(); },
       "+1",
       {"pitchChanged", "pitchChanged"}},
      {"tempo step down",
       [](SettingsPane& p) { p.selectTempo().minusOne(); },
       [](SettingsPane& p) { return p.tempoValue(); },
       99,
       [](SettingsPane& p) -> selectText& { return p.selectTempo(); },
       "99%",
       {"tempoChanged"}},
      {"balance box 20",
       [&](SettingsPane& p) { commit(p.selectText1(), "20"); },
       [](SettingsPane& p) { return p.BalanceValue(); },
       20,
       [](SettingsPane& p) -> selectText& { return p.selectText1(); },
       "20%",
       {"balanceChanged"}},
      // Setters from code: clamped, the slider's notification raises the event,
      // also for an unchanged value.
      {"semiValue 30", [](SettingsPane& p) { p.setsemiValue(30); },
       [](SettingsPane& p) { return p.semiValue(); }, 24,
       [](SettingsPane& p) -> selectText& { return p.selectSemi(); }, "+24",
       times(2, "pitchChanged")},
      {"tempoValue 10", [](SettingsPane& p) { p.settempoValue(10); },
       [](SettingsPane& p) { return p.tempoValue(); }, 25,
       [](SettingsPane& p) -> selectText& { return p.selectTempo(); }, "25%",
       times(2, "tempoChanged")},
      {"VolumeValue -5", [](SettingsPane& p) { p.setVolumeValue(-5); },
       [](SettingsPane& p) { return p.VolumeValue(); }, 0,
       [](SettingsPane& p) -> selectText& { return p.selectVolume(); }, "0%",
       times(2, "volumeChanged")},
      {"VolumeValue unchanged",
       [](SettingsPane& p) { p.setVolumeValue(50); },
       [](SettingsPane& p) { return p.VolumeValue(); },
       50,
       [](SettingsPane& p) -> selectText& { return p.selectVolume(); },
       "50%",
       {"volumeChanged"}},
      {"centValue huge", [](SettingsPane& p) { p.setcentValue(2147483647); },
       [](SettingsPane& p) { return p.centValue(); }, 99,
       [](SettingsPane& p) -> selectText& { return p.selectCent(); }, "+99",
       times(2, "centChanged")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets its own host, so the starting values are the design ones (volume 50,
    // semitones 0, tempo 100), and the events of opening are thrown away before the action.
    Host h;
    h.take();
    c.act(h.pane);
    EXPECT_EQ(c.property(h.pane), c.want);
    EXPECT_EQ(c.box(h.pane).TextField1().Text(), c.boxText);
    // The whole log is compared, so an event of another kind fails the case as much as a wrong
    // count.
    EXPECT_EQ(h.take(), c.events);
  }
  // The semitone slider stands at value + 24 after a clamped set.
  Host h;
  h.pane.setsemiValue(30);
  // 30 is clamped to 24, and 24 + 24 = 48.
  EXPECT_EQ(h.pane.semiSlider().value(), 48);
}

TEST(SettingsPane, SwitchesRaiseItemEnabledChangedOncePerAssignmentAndChangeNoValue) {
  Host h;
  // A value other than the default, so that a switch which reset it to 0 would be noticed at the
  // end. The events it raises are dropped on the next line.
  h.pane.setsemiValue(3);
  h.take();
  h.pane.setBypassAll(true);
  // The second assignment changes nothing and still raises its event, which gives the count of two
  // below.
  h.pane.setBypassAll(true);
  EXPECT_EQ(h.take(), times(2, "ItemEnabledChanged"));
  EXPECT_TRUE(h.pane.BypassAll());
  EXPECT_TRUE(h.pane.checkBypass().checked());
  h.pane.chkEnabledPitch().setChecked(false);  // as a click does
  EXPECT_FALSE(h.pane.EnabledPitch());
  // The equaliser is already on and the filter already off, so these two assignments keep their
  // values. Together with the pitch box and the tempo switch they make the four events expected.
  h.pane.setEnabledEQ(true);
  h.pane.setFilterEnabled(false);
  h.pane.setEnabledTempo(false);
  EXPECT_EQ(h.take(), times(4, "ItemEnabledChanged"));
  EXPECT_FALSE(h.pane.EnabledTempo());
  EXPECT_EQ(h.pane.semiValue(), 3);
  // With the pitch switched off and everything bypassed, the slider can still be operated.
  EXPECT_TRUE(h.pane.semiSlider().Enabled());
}

TEST(SettingsPane, BandsAreTheSlidersKeptInRangeAndTheCurveFollowsTheSwitch) {
  Host h;
  h.take();
  std::vector<std::array<int, 10>> seen;
  // Replaces the logging callback for this host. Each event stores a copy of all ten bands, which
  // makes the order in which they are set visible.
  h.pane.eqChanged = [&] { seen.push_back(h.pane.getEQ10()); };
  // A hostile stored equaliser: every band stays within 0 … 2400.
  h.pane.setEQ({3000, -50, 1225, 1200, 1200, 1200, 1200, 1200, 1200, 2147483647, 7});
  // The snapshots are indexed below, so a wrong count must stop the test here.
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[0][0], 2400);  // each event sees the bands set so far
  EXPECT_EQ(seen[0][1], 1200);
  EXPECT_EQ(seen[1][1], 0);
  EXPECT_EQ(h.pane.getEQ10(),
            (std::array<int, 10>{2400, 0, 1225, 1200, 1200, 1200, 1200, 1200, 1200, 2400}));
  // A band becomes (value - 1200) / 100, so 2400 gives 12.0 and 1225 gives 0.25. The first three
  // bands are read at points 2, 5 and 8. Point 7, just before the third band, has half its value:
  // 0.125, rounded away from zero to 0.13, and 1175 gives -0.13 in the same way.
  const SettingsPane::Curve curve = h.pane.getEQ31();
  EXPECT_DOUBLE_EQ(curve[2], 12.0);
  EXPECT_DOUBLE_EQ(curve[5], -12.0);
  EXPECT_DOUBLE_EQ(curve[7], 0.13);
  EXPECT_DOUBLE_EQ(curve[8], 0.25);
  EXPECT_DOUBLE_EQ(SettingsPane::getHalfEQValue(1175), -0.13);

  // A shorter list sets the bands it has.
  seen.clear();
  // Two entries raise two events, and the third band keeps the 1225 set earlier.
  h.pane.setEQ({1300, 1300});
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(h.pane.getEQ10()[2], 1225);

  h.pane.setEnabledEQ(false);
  // With the equaliser off the curve equals a value-initialised one, although the bands still hold
  // their settings.
  EXPECT_EQ(h.pane.getEQ31(), SettingsPane::Curve{});
  EXPECT_EQ(h.pane.getEQ10()[0], 1300);  // the sliders keep their values
  // The level is a plain field, and getFilter reads it when called. With the equaliser off, level
  // 2 still lowers point 0 to -12 and leaves point 5 at 0.
  h.pane.filterLevel = 2;
  EXPECT_DOUBLE_EQ(h.pane.getFilter()[0], -12.0);
  EXPECT_DOUBLE_EQ(h.pane.getFilter()[5], 0.0);
  h.pane.setEnabledEQ(true);
  EXPECT_DOUBLE_EQ(h.pane.getFilter()[0], -12.0);
  // Switched on again, the equaliser shows through beside the filter: the first band stands at
  // 1300, which is 1.0 at point 2, while point 0 stays at -12.
  EXPECT_DOUBLE_EQ(h.pane.getFilter()[2], 1.0);
  h.pane.filterLevel = 7;
  EXPECT_DOUBLE_EQ(h.pane.getFilter()[0], -255.0);

  seen.clear();
  h.pane.resetEQ();
  // All ten bands raise their event, including the six that already stood at 1200, and the last
  // snapshot shows the finished state.
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen.back(),
            (std::array<int, 10>{1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200}));
}

TEST(SettingsPane, FilterLevelCaptionAndTexts) {
  Host h;
  EXPECT_FALSE(h.pane.filterEnabled());
  // Assigning the level does not touch the dropdown; the caption follows when setFilterDropdown is
  // called. Levels 3 and 4 both read "Low".
  h.pane.filterLevel = 3;
  h.pane.setFilterDropdown();
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Low");
  h.pane.filterLevel = 4;
  h.pane.setFilterDropdown();
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Low");
  // The text given here is only stored for the moment. The caption stays "Low" until
  // setDropdownText runs, which sets its own caption and puts the stored filter text in place as
  // well.
  h.pane.setDropdownFilterText("kept");
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Low");
  h.pane.setDropdownText("Rock");
  EXPECT_EQ(h.pane.presetDropdown().Caption(), "Rock");
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "kept");
}

// Once the next popup menu shows, records where it opened and answers it
// with the keys given (Down steps to the next item, Return chooses, Escape
// dismisses).
void answerNextMenu(QPoint* openedAt, QList<int> keys) {
  // Must be called before the click that opens the menu, because the click does not return until
  // the menu has closed. The timer fires inside the menu's own event loop and answers it from
  // there. The position is written through the pointer, so its target has to live until then.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, openedAt, keys] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // No popup is showing yet, so the timer tries again 10 ms later.
    if (menu == nullptr) return;
    // The timer is still running its own slot, so it may not be deleted on the spot. It is
    // released before the keys are sent, since the last key closes the menu.
    poll->deleteLater();
    *openedAt = menu->pos();
    for (int key : keys) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      // Sent directly to the menu, not queued, so each key has been handled before the next is
      // made.
      QApplication::sendEvent(menu, &press);
    }
  });
  poll->start(10);
}

TEST(SettingsPane, TheStrengthMenuOpensAtItsDropdownAndAChoiceSetsTheLevel) {
  Host h;
  // Hidden left of the pane in the program; brought into view to be operated
  // (a menu is kept on the screen).
  h.pane.presetFilterDropdown().setLeft(60);
  h.pane.presetFilterDropdown().setVisible(true);
  // Drops the events of opening, so that the log below holds what the choice raised.
  h.take();
  QPoint opened;
  // Down to "Medium" (the first Down selects "Full").
  answerNextMenu(&opened, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  // By the time this returns the menu has been answered, so the level, caption and log can be read
  // straight away.
  h.pane.presetFilterDropdown().Click();
  EXPECT_EQ(h.pane.filterLevel, 2);
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Medium");
  EXPECT_EQ(h.take(), QStringList{"FilterChanged"});
  EXPECT_EQ(opened, h.pane.presetFilterDropdown().menuPosition());
  EXPECT_FALSE(h.pane.filterEnabled());  // choosing a level leaves the switch alone

  // Dismissing the menu must leave the level and caption as they were and raise nothing.
  answerNextMenu(&opened, {Qt::Key_Escape});
  h.pane.presetFilterDropdown().Click();
  EXPECT_EQ(h.pane.filterLevel, 2);
  EXPECT_EQ(h.pane.presetFilterDropdown().Caption(), "Medium");
  EXPECT_TRUE(h.take().isEmpty());

  // The level already shown, chosen again, still raises FilterChanged.
  answerNextMenu(&opened, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
  h.pane.presetFilterDropdown().Click();
  EXPECT_EQ(h.take(), QStringList{"FilterChanged"});
}

TEST(SettingsPane, GearsSwatchesAndLoopButtonsRaiseTheirEventsWithTheLoopIndex) {
  Host h;
  h.take();
  // For the painted controls, which act on the press itself: returning false means the canvas does
  // not hold on to the mouse.
  const auto press = [&](const char* name, int index) {
    auto& c = static_cast<fw::Canvas&>(h.at(name, index));
    EXPECT_FALSE(c.MouseDown(3, 3));  // declined: no drag, no release
  };
  press("canSettingsGen", -1);
  press("canSettingsPitch", -1);
  press("canSettingsTempo", -1);
  press("canSettings", -1);
  press("canSettingsLoop", 2);
  press("Rectangle1", 4);
  // Works for the text buttons and the play buttons through their common base. A name without a
  // number belongs to loop 0, so butMarkOut is expected to report index 0.
  const auto click = [&](const char* name) { static_cast<pushButtonBase&>(h.at(name)).Click(); };
  click("butMarkOut");
  click("buttonPlayLoop3");
  click("butMarkIn4");
  click("butMarkInPlus1");
  click("butMarkInMinus2");
  click("butMarkOutMinus");
  click("butMarkOutPlus3");
  // The log is compared in the order of the presses and clicks above, so a handler wired to the
  // wrong event or loop shows as a mismatch at its place.
  EXPECT_EQ(h.take(),
            (QStringList{"SettingsGenClicked", "SettingsPitchClicked", "SettingsTempoClicked",
                         "SettingsEQClicked", "loopSettingsClicked(2)", "loopColourClicked(4)",
                         "markOutClicked(0)", "playLoopClicked(3)", "markInClicked(4)",
                         "markInPlusClicked(1)", "markInMinusClicked(2)", "markOutMinusClicked(0)",
                         "markOutPlusClicked(3)"}));
  // The nudge buttons repeat while held; mark and play buttons do not.
  EXPECT_TRUE(static_cast<pushButtonBase&>(h.at("butMarkOutPlus4")).Repeating());
  EXPECT_FALSE(static_cast<pushButtonBase&>(h.at("butMarkOut4")).Repeating());
  EXPECT_FALSE(h.pane.buttonPlayLoop(4).Repeating());
}

TEST(SettingsPane, OneLoopAtATimeShowsTheRestartLookAndLabelsShowTheirTextAsGiven) {
  Host h;
  // The help tag serves as the sign of which look a play button has; the pictures are compared
  // separately below.
  const auto tags = [&] {
    QStringList out;
    for (int i = 0; i < 5; ++i) out << h.pane.buttonPlayLoop(i).HelpTag();
    return out;
  };
  // No loop is playing yet, so this also covers stopping when there is nothing to stop.
  h.pane.markLoopsStopped();
  h.pane.markLoopPlaying(2);
  EXPECT_EQ(tags(),
            (QStringList{"Play loop", "Play loop", "Restart loop", "Play loop", "Play loop"}));
  EXPECT_EQ(h.pane.buttonPlayLoop(2).image(), pictures::looprestart());
  // The normal and the double density picture must change together, or the button would show the
  // old look on one kind of screen.
  EXPECT_EQ(h.pane.buttonPlayLoop(2).retinaImage(), pictures::looprestartX2());
  EXPECT_EQ(h.pane.buttonPlayLoop(1).image(), pictures::loopplay());
  // Indexes outside 0 to 4 are ignored and leave the loop that is playing marked.
  h.pane.markLoopPlaying(5);
  h.pane.markLoopPlaying(-1);
  EXPECT_EQ(tags()[2], "Restart loop");
  h.pane.markLoopsStopped();
  // A second stop in a row changes nothing.
  h.pane.markLoopsStopped();
  EXPECT_EQ(tags(), QStringList(5, QStringLiteral("Play loop")));

  // The text is shown as it comes, without being parsed as a time, so a placeholder of dashes is
  // fine.
  h.pane.setInLabel(0, "--:--:--.---");
  h.pane.setOutLabel(4, "00:01:02.500");
  // Out of range indexes are ignored here too, without raising an error.
  h.pane.setInLabel(5, "ignored");
  h.pane.setOutLabel(-1, "ignored");
  EXPECT_EQ(h.pane.labIn(0).Text(), "--:--:--.---");
  EXPECT_EQ(h.pane.labOut(4).Text(), "00:01:02.500");
  // Setting the out label of loop 4 has left its in label at the design text.
  EXPECT_EQ(h.pane.labIn(4).Text(), "00:00:00.000");
}

// A palette push sets all 44 colours; each reaches the controls that draw with
// it, hidden members included.
TEST(SettingsPane, EveryThemeColourIsTakenAndReachesItsControls) {
  Host h;
  int k = 0;
  for (const char* name : SettingsPane::themeColourNames()) {
    // Adding k gives every name its own colour, from (10, 20, 30) to (53, 63, 73) for 44 names, so
    // two names swapped or sharing one slot do not pass unnoticed.
    const QColor c(10 + k, 20 + k, 30 + k);
    EXPECT_NO_THROW(h.pane.setThemeColour(QString::fromLatin1(name), c)) << name;
    EXPECT_EQ(h.pane.themeColour(QString::fromLatin1(name)), c) << name;
    ++k;
  }
  EXPECT_EQ(SettingsPane::themeColourNames().size(), 44u);
  // From here on a sample of controls is read, after all the colours are in, so a later colour
  // overwriting an earlier one would show.
  const QColor freq = h.pane.themeColour("FreqColour");
  EXPECT_EQ(h.pane.labFreq(15).TextColor(), freq);
  EXPECT_EQ(h.pane.labOut(3).TextColor(), freq);
  EXPECT_EQ(h.pane.buttonPlayLoop(1).imageColor(), freq);
  EXPECT_EQ(h.pane.presetFilterDropdown().gradientStartHighlight(),
            h.pane.themeColour("dropGradStart"));
  EXPECT_EQ(h.pane.eqSlider(9).FillProgressColour(),
            h.pane.themeColour("sliderFillProgressColour"));
  // The horizontal slider keeps this colour in a field, whereas the vertical one above returns it
  // from a method.
  EXPECT_EQ(h.pane.tempoSlider().FillProgressColour,
            h.pane.themeColour("sliderFillProgressColour"));
  EXPECT_EQ(h.pane.selectCent().TextColour(), h.pane.themeColour("selectTextColour"));
  EXPECT_EQ(static_cast<flatButtonText&>(h.at("butMarkOutPlus4")).borderColor(),
            h.pane.themeColour("buttonBorderColor"));
  // A name outside the list is refused with an exception, so a misspelt palette entry cannot go by
  // silently.
  EXPECT_THROW(h.pane.setThemeColour("NoSuchColour", Qt::red), fw::KeyNotFoundException);
}

}  // namespace
