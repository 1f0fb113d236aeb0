// The settings sidebar's controls: created once, in one fixed order, each from its
// design values before the pane's handlers are attached to it, so that applying
// them raises none of the pane's events.
#include "app/pictures.h"
#include "platform/framework/Graphics.h"
#include "sidebar/SettingsPane.h"

namespace design = settingsPaneDesign;

namespace {

QRect rect(const design::Box& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }
QRect below(const design::Box& b, int T) { return QRect(b.Left, T + b.Top, b.Width, b.Height); }
template <class Kind>
QRect rect(const Kind& k) {
  return QRect(k.Left, k.Top, Kind::Width, Kind::Height);
}

const QString kSystem = QStringLiteral("System");
const QString kLucida = QStringLiteral("Lucida Grande");

}  // namespace

template <class T>
T& SettingsPane::add(const char* name, int index, const QRect& place, design::Locks locks) {
  auto owned = std::make_unique<T>(static_cast<fw::Control&>(*this));
  T& c = *owned;
  if (index >= 0) c.setIndex(index);
  mOwned.push_back(std::move(owned));
  mMembers.push_back({QString::fromLatin1(name), index, &c, place, locks});
  c.setBounds(place.x(), place.y(), place.width(), place.height());
  c.setLockLeft(locks.left);
  c.setLockTop(locks.top);
  c.setLockRight(locks.right);
  c.setLockBottom(false);
  return c;
}

void SettingsPane::CreateControls() {
  const auto headingBar = [&](const design::HeadingBar& d) {
    childCanvas& c = add<childCanvas>(d.name, -1, rect(d), d.locks);
    c.onPaint = [this](fw::Graphics& g) { canHeading_Paint(g); };
    mHeadings.push_back(&c);
    return &c;
  };
  const auto sectionTitle = [&](const design::SectionTitle& d) {
    fw::Label& l = add<fw::Label>(d.name, -1, rect(d), d.locks);
    l.setText(QString::fromUtf8(d.text));
    l.setTextFont(kSystem);
    l.setTextSize(d.TextSize);
    l.setBold(true);
    l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mTitles.push_back(&l);
    return &l;
  };
  const auto gear = [&](const char* name, int index, const QRect& place,
                        std::function<void()> SettingsPane::*event, int loop) {
    childCanvas& c = add<childCanvas>(name, index, place, design::TR);
    // Raises its event at the press and declines the press: no drag, no release.
    c.onMouseDown = [this, event, loop](int, int) {
      if (event != nullptr) {
        raise(this->*event);
      } else {
        raise(loopSettingsClicked, loop);
      }
      return false;
    };
  };
  const auto enableBox = [&](const design::EnableBox& d) {
    customCheckBox& b = add<customCheckBox>(d.name, -1, rect(d), d.locks);
    b.setCaption(QString());
    b.setChecked(false);
    return &b;
  };
  const auto caption = [&](const design::RowCaption& d) {
    fw::Label& l =
        add<fw::Label>("labFreq", d.index, QRect(d.Left, d.Top, d.Width, d.Height), d.locks);
    l.setText(QString::fromUtf8(d.text));
    l.setTextFont(kSystem);
    l.setTextSize(d.TextSize);
    l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mlabFreq[static_cast<std::size_t>(d.index)] = &l;
  };
  const auto rowSlider = [&](const design::RowSlider& d) {
    customHorizSlider& s =
        add<customHorizSlider>(d.name, -1, QRect(d.Left, d.Top, d.Width, d.Height), d.locks);
    // The range before the value: a slider keeps its value within its range.
    s.setMax(d.max);
    s.setMin(d.min);
    s.setValue(d.value);
    s.setSmallHandle(true);
    s.setFillProgress(d.FillProgress);
    return &s;
  };
  const auto valueBox = [&](const design::ValueBox& d) {
    selectText& b = add<selectText>(d.name, -1, QRect(d.Left, d.Top, d.Width, d.Height), d.locks);
    b.setMinvalue(d.minvalue);
    b.setMaxvalue(d.maxvalue);
    b.setValueProperty(d.value);
    b.setPercentage(d.Percentage);
    b.setMaxchars(d.maxchars);
    return &b;
  };
  const auto dropdown = [&](const design::Dropdown& d) {
    customDropdown& b = add<customDropdown>(d.name, -1, rect(d.box), d.box.locks);
    b.setCaption(QString::fromUtf8(d.Caption));
    b.setTextOnly(true);
    b.setFontName(kLucida);
    b.setFontSize(d.fontSize);
    b.setFontBold(false);
    b.setBorderLeft(true);
    b.setBorderRight(true);
    b.setBorderRadius(d.borderRadius);
    b.setUseShadow(false);
    b.setLatching(false);
    b.setRepeating(false);
    b.setValue(false);
    b.setUseFocusRing(d.takesFocus);
    b.canFocus().setAcceptFocus(d.takesFocus);
    return &b;
  };

  // Equalizer, created first.
  headingBar(design::canHeading);
  sectionTitle(design::labTitle);
  mchkEnabled = enableBox(design::chkEnabled);
  mchkEnabled->Action = [this] { switchStep(misEnabled, *mchkEnabled); };
  gear(design::canSettings.name, -1, rect(design::canSettings), &SettingsPane::SettingsEQClicked,
       -1);
  for (int k = 0; k < 10; ++k) {
    const QString name = QStringLiteral("eqSlider%1").arg(k);
    customVertSlider& s =
        add<customVertSlider>(name.toLatin1().constData(), -1,
                              QRect(design::BandSlider::left(k), design::BandSlider::Top,
                                    design::BandSlider::Width, design::BandSlider::Height),
                              design::BandSlider::locks);
    // max and min before value: the vertical slider counts its value down from max.
    s.setMax(design::BandSlider::max);
    s.setMin(design::BandSlider::min);
    s.setValue(design::BandSlider::value);
    s.setSmallHandle(true);
    s.setFillProgress(true);
    s.Changed = [this] { raise(eqChanged); };
    meqSlider[static_cast<std::size_t>(k)] = &s;
  }
  for (const design::RowCaption& d : design::bandCaptions) caption(d);
  mbalanceSlider = rowSlider(design::balanceSlider);
  caption(design::balanceCaption);
  mselectText1 = valueBox(design::selectText1);
  mpresetDropdown = dropdown(design::presetDropdown);

  // General.
  headingBar(design::canHeading1);
  sectionTitle(design::labTitle1);
  gear(design::canSettingsGen.name, -1, rect(design::canSettingsGen),
       &SettingsPane::SettingsGenClicked, -1);
  {
    const design::CaptionCheckBox& d = design::checkBypass;
    mcheckBypass = &add<customCheckBox>(d.name, -1, rect(d.box), d.box.locks);
    mcheckBypass->setCaption(QString::fromUtf8(d.Caption));
    mcheckBypass->setFontSize(d.FontSize);
    mcheckBypass->setChecked(false);
    mcheckBypass->Action = [this] { switchStep(mBypassAll, *mcheckBypass); };
  }
  caption(design::volumeCaption);
  mselectVolume = valueBox(design::selectVolume);
  mvolumeSlider = rowSlider(design::volumeSlider);

  // Pitch.
  headingBar(design::canHeading2);
  mchkEnabledPitch = enableBox(design::chkEnabledPitch);
  mchkEnabledPitch->Action = [this] { switchStep(mEnabledPitch, *mchkEnabledPitch); };
  sectionTitle(design::labTitle2);
  gear(design::canSettingsPitch.name, -1, rect(design::canSettingsPitch),
       &SettingsPane::SettingsPitchClicked, -1);
  msemiSlider = rowSlider(design::semiSlider);
  mselectSemi = valueBox(design::selectSemi);
  caption(design::semiCaption);
  mcentSlider = rowSlider(design::centSlider);
  mselectCent = valueBox(design::selectCent);
  caption(design::centCaption);

  // Tempo: its slider and box come before its heading bar.
  mtempoSlider = rowSlider(design::tempoSlider);
  mselectTempo = valueBox(design::selectTempo);
  headingBar(design::canHeading21);
  sectionTitle(design::labTitle22);
  gear(design::canSettingsTempo.name, -1, rect(design::canSettingsTempo),
       &SettingsPane::SettingsTempoClicked, -1);
  mchkEnabledTempo = enableBox(design::chkEnabledTempo);
  mchkEnabledTempo->Action = [this] { switchStep(mEnabledTempo, *mchkEnabledTempo); };
  caption(design::tempoCaption);

  mRows = {
      Row{mvolumeSlider, mselectVolume, 0, &mVolumeValue, &SettingsPane::volumeChanged, false},
      Row{mbalanceSlider, mselectText1, 0, &mBalanceValue, &SettingsPane::balanceChanged, false},
      Row{msemiSlider, mselectSemi, 24, &msemiValue, &SettingsPane::pitchChanged, true},
      Row{mcentSlider, mselectCent, 99, &mcentValue, &SettingsPane::centChanged, false},
      Row{mtempoSlider, mselectTempo, 0, &mtempoValue, &SettingsPane::tempoChanged, false}};
  for (Row& row : mRows) bindRow(row);

  for (const design::LoopPanel& panel : design::loopPanels) createLoopPanel(panel);

  // The stop-band filter section: complete, hidden, left of the pane.
  headingBar(design::canHeading22)->setVisible(false);
  sectionTitle(design::labTitle13)->setVisible(false);
  mchkEnabledFilter = enableBox(design::chkEnabledFilter);
  mchkEnabledFilter->setFontSize(0);
  mchkEnabledFilter->setVisible(false);
  mchkEnabledFilter->Action = [this] { switchStep(mfilterEnabled, *mchkEnabledFilter); };
  caption(design::filterCaption);
  mlabFreq[15]->setVisible(false);
  mpresetFilterDropdown = dropdown(design::presetFilterDropdown);
  mpresetFilterDropdown->setVisible(false);
  mpresetFilterDropdown->Click = [this] { presetFilterDropdown_Click(); };
  mstopFilterGraph =
      &add<stopFilter>("stopFilterGraph", -1, rect(design::stopFilterGraph), design::LT);
  mstopFilterGraph->setLeftBar(design::stopFilterLeftBar);
  mstopFilterGraph->setRightBar(design::stopFilterRightBar);
  mstopFilterGraph->setCurrentLeft(0);
  mstopFilterGraph->setCurrentRight(0);
  mstopFilterGraph->setVisible(false);
}

void SettingsPane::createLoopPanel(const design::LoopPanel& panel) {
  using P = design::LoopPanelPlaces;
  const int T = panel.T();
  const int i = panel.index;
  LoopButtons& loop = mLoops[static_cast<std::size_t>(i)];

  childCanvas& heading = add<childCanvas>(panel.heading, -1, QRect(0, T, 252, 26), design::LTR);
  heading.onPaint = [this](fw::Graphics& g) { canHeading_Paint(g); };
  mHeadings.push_back(&heading);
  fw::Label& title = add<fw::Label>(panel.title, -1, below(P::title, T), P::title.locks);
  title.setText(QString::fromUtf8(panel.titleText));
  title.setTextFont(kSystem);
  title.setTextSize(design::SectionTitle::TextSize);
  title.setBold(true);
  title.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  mTitles.push_back(&title);

  childCanvas& gearIcon = add<childCanvas>("canSettingsLoop", i, below(P::gear, T), P::gear.locks);
  gearIcon.onMouseDown = [this, i](int, int) {
    raise(loopSettingsClicked, i);
    return false;
  };
  childCanvas& swatch = add<childCanvas>("Rectangle1", i, below(P::swatch, T), P::swatch.locks);
  const QColor fill = QColor::fromRgb(panel.swatch);
  swatch.onPaint = [fill](fw::Graphics& g) {
    g.setForeColor(fill);
    g.FillRect(0, 0, g.Width(), g.Height());
    g.setForeColor(QColor::fromRgb(P::swatchBorder));
    g.DrawRect(0, 0, g.Width(), g.Height());
  };
  swatch.onMouseDown = [this, i](int, int) {
    raise(loopColourClicked, i);
    return false;
  };

  const auto textButton = [&](const char* name, const design::Box& place, const char* text,
                              bool roundLeft, bool roundRight, bool repeating,
                              std::function<void(int)> SettingsPane::*event) {
    flatButtonText& b = add<flatButtonText>(name, -1, below(place, T), place.locks);
    b.setCaption(QString::fromUtf8(text));
    b.setTextOnly(true);
    b.setFontName(kLucida);
    b.setFontSize(P::buttonFontSize);
    b.setFontBold(false);
    b.setBorderRadius(P::buttonRadius);
    b.setBorderLeft(roundLeft);
    b.setBorderRight(roundRight);
    b.setUseShadow(false);
    b.setLatching(false);
    b.setRepeating(repeating);
    b.Click = [this, event, i] { raise(this->*event, i); };
    return &b;
  };
  const auto timeLabel = [&](const char* name, const design::Box& place) {
    fw::Label& l = add<fw::Label>(name, i, below(place, T), place.locks);
    l.setText(QString::fromLatin1(P::timeText));
    l.setTextFont(kSystem);
    l.setTextSize(P::labelTextSize);
    l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return &l;
  };

  loop.butMarkIn = textButton(panel.butMarkIn, P::markIn, "Mark In", true, true, false,
                              &SettingsPane::markInClicked);
  mlabIn[static_cast<std::size_t>(i)] = timeLabel("labIn", P::labIn);
  loop.butMarkInMinus = textButton(panel.butMarkInMinus, P::inMinus, "-", true, false, true,
                                   &SettingsPane::markInMinusClicked);
  loop.butMarkInPlus = textButton(panel.butMarkInPlus, P::inPlus, "+", false, true, true,
                                  &SettingsPane::markInPlusClicked);
  loop.butMarkOut = textButton(panel.butMarkOut, P::markOut, "Mark Out", true, true, false,
                               &SettingsPane::markOutClicked);
  mlabOut[static_cast<std::size_t>(i)] = timeLabel("labOut", P::labOut);
  loop.butMarkOutMinus = textButton(panel.butMarkOutMinus, P::outMinus, "-", true, false, true,
                                    &SettingsPane::markOutMinusClicked);
  loop.butMarkOutPlus = textButton(panel.butMarkOutPlus, P::outPlus, "+", false, true, true,
                                   &SettingsPane::markOutPlusClicked);

  imageButton& play = add<imageButton>(panel.buttonPlayLoop, -1, below(P::play, T), P::play.locks);
  play.setImage(pictures::loopplay());
  play.setRetinaImage(pictures::loopplayX2());
  play.setHelpTag(QStringLiteral("Play loop"));
  play.setRepeating(false);
  play.setLatching(false);
  play.Click = [this, i] { raise(playLoopClicked, i); };
  loop.buttonPlayLoop = &play;
}
