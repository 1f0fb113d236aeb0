// The settings sidebar's controls: created once, in one fixed order, each given
// its design (settingsPaneDesign.h) before the pane's handlers are attached to
// it, so that applying the design raises none of the pane's events.
#include "platform/framework/Graphics.h"
#include "sidebar/SettingsPane.h"

namespace design = settingsPaneDesign;
using controlDesigns::apply;
using fw::design::apply;

// Creates a control as a child of the pane, hands its ownership to mOwned and records it in
// mMembers. It only notes the design bounds; it does not place the control. The returned reference
// stays good when mOwned grows, because the vector moves the owning pointers and not the controls.
template <class T>
T& SettingsPane::make(const fw::design::Place& place, int index) {
  auto owned = std::make_unique<T>(static_cast<fw::Control&>(*this));
  T& c = *owned;
  // Controls outside an array keep the index they were built with, and are recorded with −1.
  if (index >= 0) c.setIndex(index);
  mOwned.push_back(std::move(owned));
  mMembers.push_back(
      {QString::fromUtf8(place.name), index, &c, place.bounds.toQRect(), place.locks});
  return c;
}

// Must run exactly once, since it appends to mOwned, mMembers, mHeadings and mTitles. The order of
// the calls is the order of mMembers. The helper lambdas capture by reference and serve only
// within this call; the handlers they attach outlive it, so those capture the pane and plain
// values.
void SettingsPane::CreateControls() {
  const auto headingBar = [&](const fw::design::Canvas& d) {
    childCanvas& c = make<childCanvas>(d.place);
    apply(c, d);
    c.onPaint = [this](fw::Graphics& g) { canHeading_Paint(g); };
    // Noted so that setThemeColour can repaint the bar when a heading colour changes.
    mHeadings.push_back(&c);
  };
  const auto sectionTitle = [&](const fw::design::Label& d) {
    fw::Label& l = make<fw::Label>(d.place);
    apply(l, d);
    l.setBold(true);
    mTitles.push_back(&l);
  };
  // A gear raises its event at the press and declines the press: no drag, no release.
  const auto gear = [&](const fw::design::Canvas& d, std::function<void()> SettingsPane::*event) {
    childCanvas& c = make<childCanvas>(d.place);
    apply(c, d);
    c.onPaint = [this](fw::Graphics& g) { canSettings_Paint(g); };
    // Holds which event to raise, not the listener itself. The listener is looked up at the press,
    // so one that the host binds after creation is still found.
    c.onMouseDown = [this, event](int, int) {
      raise(this->*event);
      return false;
    };
  };
  const auto enableBox = [&](const controlDesigns::CheckBox& d) {
    customCheckBox& b = make<customCheckBox>(d.place);
    apply(b, d);
    return &b;
  };
  // The index is both the control's array index and its slot in mlabFreq: 0 to 9 for the bands, 10
  // balance, 11 volume, 12 semitones, 13 cents, 14 tempo, 15 filter. All 16 slots must be filled,
  // because setThemeColour dereferences each of them.
  const auto caption = [&](const fw::design::Label& d, int index) {
    fw::Label& l = make<fw::Label>(d.place, index);
    apply(l, d);
    mlabFreq[static_cast<std::size_t>(index)] = &l;
  };
  const auto rowSlider = [&](const controlDesigns::HorizSlider& d) {
    customHorizSlider& s = make<customHorizSlider>(d.place);
    apply(s, d);
    return &s;
  };
  const auto valueBox = [&](const controlDesigns::SelectText& d) {
    selectText& b = make<selectText>(d.place);
    apply(b, d);
    return &b;
  };
  const auto dropdown = [&](const controlDesigns::FlatButton& d) {
    customDropdown& b = make<customDropdown>(d.place);
    apply(b, d);
    return &b;
  };

  // Equalizer, created first.
  headingBar(design::canHeading);
  sectionTitle(design::labTitle);
  mchkEnabled = enableBox(design::chkEnabled);
  // The field and its box are passed together, so one switchStep serves all five switches.
  mchkEnabled->Action = [this] { switchStep(misEnabled, *mchkEnabled); };
  gear(design::canSettings, &SettingsPane::SettingsEQClicked);
  for (int k = 0; k < 10; ++k) {
    // The bands are told apart by name and not by array index, so they are recorded with index −1.
    const controlDesigns::VertSlider d = design::bandSlider(design::bandNames[k], k);
    customVertSlider& s = make<customVertSlider>(d.place);
    apply(s, d);
    // The event does not say which band moved; a listener reads the bands back through the pane.
    s.Changed = [this] { raise(eqChanged); };
    meqSlider[static_cast<std::size_t>(k)] = &s;
  }
  // A separate loop, so that all ten sliders precede the captions in creation order.
  for (int k = 0; k < 10; ++k) caption(design::bandCaptions[k], k);
  mbalanceSlider = rowSlider(design::balanceSlider);
  caption(design::balanceCaption, 10);
  // Despite its plain name this is the value box of the balance row, as the table below pairs
  // them.
  mselectText1 = valueBox(design::selectText1);
  mpresetDropdown = dropdown(design::presetDropdown);
  mpresetDropdown->Click = [this] { presetDropdown_Click(); };

  // General.
  headingBar(design::canHeading1);
  sectionTitle(design::labTitle1);
  gear(design::canSettingsGen, &SettingsPane::SettingsGenClicked);
  mcheckBypass = enableBox(design::checkBypass);
  mcheckBypass->Action = [this] { switchStep(mBypassAll, *mcheckBypass); };
  caption(design::volumeCaption, 11);
  mselectVolume = valueBox(design::selectVolume);
  mvolumeSlider = rowSlider(design::volumeSlider);

  // Pitch.
  headingBar(design::canHeading2);
  mchkEnabledPitch = enableBox(design::chkEnabledPitch);
  mchkEnabledPitch->Action = [this] { switchStep(mEnabledPitch, *mchkEnabledPitch); };
  sectionTitle(design::labTitle2);
  gear(design::canSettingsPitch, &SettingsPane::SettingsPitchClicked);
  msemiSlider = rowSlider(design::semiSlider);
  mselectSemi = valueBox(design::selectSemi);
  caption(design::semiCaption, 12);
  mcentSlider = rowSlider(design::centSlider);
  mselectCent = valueBox(design::selectCent);
  caption(design::centCaption, 13);

  // Tempo: its slider and box come before its heading bar.
  mtempoSlider = rowSlider(design::tempoSlider);
  mselectTempo = valueBox(design::selectTempo);
  headingBar(design::canHeading21);
  sectionTitle(design::labTitle22);
  gear(design::canSettingsTempo, &SettingsPane::SettingsTempoClicked);
  mchkEnabledTempo = enableBox(design::chkEnabledTempo);
  mchkEnabledTempo->Action = [this] { switchStep(mEnabledTempo, *mchkEnabledTempo); };
  caption(design::tempoCaption, 14);

  // Built only now because it copies the slider and box pointers, which would still be null
  // earlier. The offset shifts a signed value into a slider range starting at zero: semitones −24,
  // 0 and 24 sit at 0, 24 and 48, cents −99, 0 and 99 at 0, 99 and 198.
  mRows = {
      Row{mvolumeSlider, mselectVolume, 0, &mVolumeValue, &SettingsPane::volumeChanged, false},
      Row{mbalanceSlider, mselectText1, 0, &mBalanceValue, &SettingsPane::balanceChanged, false},
      Row{msemiSlider, mselectSemi, 24, &msemiValue, &SettingsPane::pitchChanged, true},
      Row{mcentSlider, mselectCent, 99, &mcentValue, &SettingsPane::centChanged, false},
      Row{mtempoSlider, mselectTempo, 0, &mtempoValue, &SettingsPane::tempoChanged, false}};
  // Taken by reference, so bindRow works on the rows stored in the pane and not on copies that end
  // with the loop.
  for (Row& row : mRows) bindRow(row);

  for (const design::LoopPanel& panel : design::loopPanels) createLoopPanel(panel);

  // The stop-band filter section: complete, hidden, left of the pane.
  headingBar(design::canHeading22);
  sectionTitle(design::labTitle13);
  mchkEnabledFilter = enableBox(design::chkEnabledFilter);
  mchkEnabledFilter->Action = [this] { switchStep(mfilterEnabled, *mchkEnabledFilter); };
  caption(design::filterCaption, 15);
  mpresetFilterDropdown = dropdown(design::presetFilterDropdown);
  mpresetFilterDropdown->Click = [this] { presetFilterDropdown_Click(); };
  mstopFilterGraph = &make<stopFilter>(design::stopFilterGraph.place);
  apply(*mstopFilterGraph, design::stopFilterGraph);
}

// Builds one loop panel and fills its slots in mLoops, mlabIn and mlabOut. The panel's index must
// lie in 0 to 4 and be used once, since it picks those slots and is the number its events carry.
void SettingsPane::createLoopPanel(const design::LoopPanel& panel) {
  const int i = panel.index;
  LoopButtons& loop = mLoops[static_cast<std::size_t>(i)];

  childCanvas& heading = make<childCanvas>(panel.heading.place);
  apply(heading, panel.heading);
  heading.onPaint = [this](fw::Graphics& g) { canHeading_Paint(g); };
  mHeadings.push_back(&heading);
  fw::Label& title = make<fw::Label>(panel.title.place);
  apply(title, panel.title);
  title.setBold(true);
  mTitles.push_back(&title);

  // The gear, the colour square and the time labels carry the loop index as array members; the
  // heading, title and buttons are recorded by name alone.
  childCanvas& gearIcon = make<childCanvas>(panel.gear.place, i);
  apply(gearIcon, panel.gear);
  gearIcon.onPaint = [this](fw::Graphics& g) { canSettings_Paint(g); };
  gearIcon.onMouseDown = [this, i](int, int) {
    raise(loopSettingsClicked, i);
    return false;
  };
  // The colour square: a filled rectangle that reports its presses.
  childCanvas& swatch = make<childCanvas>(panel.swatch.place, i);
  apply(swatch, panel.swatch);
  // Both colours come from the design and are copied into the painter, which runs long after this
  // call. The theme colours do not reach the square.
  const QColor fill = fw::design::colour(panel.swatchFill);
  const QColor border = fw::design::colour(panel.swatchBorder);
  swatch.onPaint = [fill, border](fw::Graphics& g) {
    g.setForeColor(fill);
    g.FillRect(0, 0, g.Width(), g.Height());
    // Drawn after the fill, which covers the whole canvas and would hide the border.
    g.setForeColor(border);
    g.DrawRect(0, 0, g.Width(), g.Height());
  };
  swatch.onMouseDown = [this, i](int, int) {
    raise(loopColourClicked, i);
    return false;
  };

  const auto button = [&](const controlDesigns::FlatButton& d,
                          std::function<void(int)> SettingsPane::*event) {
    flatButtonText& b = make<flatButtonText>(d.place);
    apply(b, d);
    // Copies the event pointer and the loop index, because the helper's own variables are gone
    // when the click comes.
    b.Click = [this, event, i] { raise(this->*event, i); };
    return &b;
  };
  const auto timeLabel = [&](const fw::design::Label& d) {
    fw::Label& l = make<fw::Label>(d.place, i);
    apply(l, d);
    return &l;
  };

  // All six mark buttons must be set for each loop, as setThemeColour walks them without a null
  // check.
  loop.butMarkIn = button(panel.butMarkIn, &SettingsPane::markInClicked);
  mlabIn[static_cast<std::size_t>(i)] = timeLabel(panel.labIn);
  loop.butMarkInMinus = button(panel.butMarkInMinus, &SettingsPane::markInMinusClicked);
  loop.butMarkInPlus = button(panel.butMarkInPlus, &SettingsPane::markInPlusClicked);
  loop.butMarkOut = button(panel.butMarkOut, &SettingsPane::markOutClicked);
  mlabOut[static_cast<std::size_t>(i)] = timeLabel(panel.labOut);
  loop.butMarkOutMinus = button(panel.butMarkOutMinus, &SettingsPane::markOutMinusClicked);
  loop.butMarkOutPlus = button(panel.butMarkOutPlus, &SettingsPane::markOutPlusClicked);

  imageButton& play = make<imageButton>(panel.buttonPlayLoop.place);
  apply(play, panel.buttonPlayLoop);
  play.Click = [this, i] { raise(playLoopClicked, i); };
  loop.buttonPlayLoop = &play;
}
