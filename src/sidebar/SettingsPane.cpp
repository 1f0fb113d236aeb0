/*
 * Runs a pane of settings whose state lives partly in fields (row values, switches, filter level)
 * and partly in the controls themselves (equaliser bands, stop-band edges). A change by the user
 * enters through a control's callback, is written to its field and then leaves through raise,
 * which logs it and calls the listener. Setters go the other way, from field to control; a row's
 * setter works through its slider and so joins the same path. The curves are computed from the
 * sliders on request, with nothing kept between calls. Loop buttons and labels only display what
 * they are told.
 */
#include "sidebar/SettingsPane.h"

#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/NilObjectException.h"
#include "sidebar/eqCurve.h"

#include <QStringList>

#include <algorithm>

namespace design = settingsPaneDesign;

// The pane starts at its design size, which arrangeControls later takes as the reference for
// placing the controls at any other size.
SettingsPane::SettingsPane(fw::Window& host) : fw::ContainerControl(host) {
  setBounds(0, 0, design::designWidth, design::designHeight);
  CreateControls();
}

SettingsPane::SettingsPane(fw::Control& host) : fw::ContainerControl(host) {
  setBounds(0, 0, design::designWidth, design::designHeight);
  CreateControls();
}

SettingsPane::~SettingsPane() {
  // The controls go before the pane's own widget, latest first.
  while (!mOwned.empty()) mOwned.pop_back();
}

// With the debug log on, every event is written to it with the value it
// reports ("Settings sidebar: tempoChanged 75"), before the listener runs.
QString SettingsPane::eventText(const std::function<void()>& event) const {
  // An event is recognised by the address of its member, not by its content, so callers must pass
  // the member itself. A copy would match nothing and give an empty text.
  const std::pair<const std::function<void()>*, const char*> names[] = {
      {&balanceChanged, "balanceChanged"},
      {&centChanged, "centChanged"},
      {&eqChanged, "eqChanged"},
      {&FilterChanged, "FilterChanged"},
      {&ItemEnabledChanged, "ItemEnabledChanged"},
      {&pitchChanged, "pitchChanged"},
      {&presetMenuClicked, "presetMenuClicked"},
      {&SettingsEQClicked, "SettingsEQClicked"},
      {&SettingsGenClicked, "SettingsGenClicked"},
      {&SettingsPitchClicked, "SettingsPitchClicked"},
      {&SettingsTempoClicked, "SettingsTempoClicked"},
      {&tempoChanged, "tempoChanged"},
      {&volumeChanged, "volumeChanged"}};
  QString text;
  for (const auto& [member, name] : names) {
    if (member == &event) text = QString::fromLatin1(name);
  }
  if (&event == &volumeChanged) text += QStringLiteral(" %1").arg(mVolumeValue);
  if (&event == &balanceChanged) text += QStringLiteral(" %1").arg(mBalanceValue);
  if (&event == &pitchChanged) text += QStringLiteral(" %1").arg(msemiValue);
  if (&event == &centChanged) text += QStringLiteral(" %1").arg(mcentValue);
  if (&event == &tempoChanged) text += QStringLiteral(" %1").arg(mtempoValue);
  // The level is logged as its number, so a choice of "Medium" reads "FilterChanged 2".
  if (&event == &FilterChanged) text += QStringLiteral(" %1").arg(filterLevel);
  if (&event == &eqChanged) {
    QStringList bands;
    for (int v : getEQ10()) bands << QString::number(v);
    text += QLatin1Char(' ') + bands.join(QLatin1Char(','));
  }
  // All five switches are written whichever one changed, each as 1 or 0: "ItemEnabledChanged
  // bypass 0 pitch 1 tempo 1 eq 0 filter 0".
  if (&event == &ItemEnabledChanged) {
    text += QStringLiteral(" bypass %1 pitch %2 tempo %3 eq %4 filter %5")
                .arg(int(mBypassAll))
                .arg(int(mEnabledPitch))
                .arg(int(mEnabledTempo))
                .arg(int(misEnabled))
                .arg(int(mfilterEnabled));
  }
  return text;
}

// The events of the loop panels carry the panel's index, as in "markInClicked 2"; an event not in
// the table gives an empty string.
QString SettingsPane::eventText(const std::function<void(int)>& event, int index) const {
  const std::pair<const std::function<void(int)>*, const char*> names[] = {
      {&loopColourClicked, "loopColourClicked"},
      {&loopSettingsClicked, "loopSettingsClicked"},
      {&markInClicked, "markInClicked"},
      {&markInMinusClicked, "markInMinusClicked"},
      {&markInPlusClicked, "markInPlusClicked"},
      {&markOutClicked, "markOutClicked"},
      {&markOutMinusClicked, "markOutMinusClicked"},
      {&markOutPlusClicked, "markOutPlusClicked"},
      {&playLoopClicked, "playLoopClicked"}};
  for (const auto& [member, name] : names) {
    if (member == &event) return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(index);
  }
  return QString();
}

// The text is built before the listener runs, so the log shows the values as they were raised even
// if the listener changes them. An event without a listener is still logged; the test before the
// call is needed because calling an empty std::function throws.
void SettingsPane::raise(const std::function<void()>& event) const {
  if (modReusableMethods::doDebug == 1) {
    modReusableMethods::debug(QStringLiteral("Settings sidebar: ") + eventText(event));
  }
  if (event) event();
}

void SettingsPane::raise(const std::function<void(int)>& event, int index) const {
  if (modReusableMethods::doDebug == 1) {
    modReusableMethods::debug(QStringLiteral("Settings sidebar: ") + eventText(event, index));
  }
  if (event) event(index);
}

// ---------------------------------------------------------------- value rows

void SettingsPane::bindRow(Row& row) {
  // The callbacks keep a reference to the row, so a row must stay at its address for as long as
  // its slider and box can call back.
  row.slider->Changed = [this, &row] { sliderStep(row); };
  row.box->valueChanged = [this, &row] { boxStep(row); };
  row.box->enterPressed = [] {};
}

// The slider moved (drag, keys or code): the box shows the value unless the box
// itself is pushing it, the field takes it, the row's event follows.
void SettingsPane::sliderStep(Row& row) {
  // The slider's scale is shifted by the row's offset against the value shown. With an offset of
  // 12, say, a slider at 15 means a value of 3.
  const auto v = static_cast<int>(row.slider->value()) - row.offset;
  if (!boolChanging) row.box->setValue(v);
  *row.field = v;
  // The field is written before this, so the listener and the log both read the new value.
  raise(this->*row.event);
}

// The user committed a number in the box: it moves the slider, whose change
// raises the row's event; the semitone row raises its event a second time.
void SettingsPane::boxStep(Row& row) {
  const auto w = row.box->value();
  {
    // While the flag is up, the slider's change does not write back into the box the number is
    // coming from.
    boolChanging = true;
    // The flag is lowered by a destructor, so an exception from a listener called during setValue
    // cannot leave it up and cut the box off from later slider moves.
    struct Lower {
      bool& flag;
      ~Lower() { flag = false; }
    } lower{boolChanging};
    row.slider->setValue(w + row.offset);
    if (row.semitones) msemiValue = static_cast<int>(w);
  }
  // Raised outside the block, with the flag already down, so a listener that moves a slider here
  // updates its box again.
  if (row.semitones) raise(pitchChanged);
}

// The slider keeps the value in its range; the field and the box take what it kept.
void SettingsPane::setRowValue(Row& row, int v) {
  *row.field = v;
  // If this moves the slider, sliderStep runs inside the call, overwrites the field with the value
  // the slider kept and raises the row's event. A setter called from code can therefore reach the
  // listener too.
  row.slider->setValue(static_cast<customHorizSlider::Integer>(v) + row.offset);
  // Reads the field again instead of using v, which may have been outside the slider's range.
  row.box->setValueProperty(*row.field);
}

// The setters find their rows by position, so the order in mRows is fixed: volume, balance,
// semitones, cents, tempo.
void SettingsPane::setVolumeValue(int v) { setRowValue(mRows[0], v); }
void SettingsPane::setBalanceValue(int v) { setRowValue(mRows[1], v); }
void SettingsPane::setsemiValue(int v) { setRowValue(mRows[2], v); }
void SettingsPane::setcentValue(int v) { setRowValue(mRows[3], v); }
void SettingsPane::settempoValue(int v) { setRowValue(mRows[4], v); }

// ---------------------------------------------------------------- switches

void SettingsPane::switchStep(bool& field, const customCheckBox& box) {
  // The field follows the box before the event goes out, because the listener and the log line
  // read the fields.
  field = box.checked();
  raise(ItemEnabledChanged);
}

// This and the four setters below write the field first, so anything that setChecked sets off
// already sees the new state.
void SettingsPane::setBypassAll(bool on) {
  mBypassAll = on;
  mcheckBypass->setChecked(on);
}

void SettingsPane::setEnabledPitch(bool on) {
  mEnabledPitch = on;
  mchkEnabledPitch->setChecked(on);
}

void SettingsPane::setEnabledTempo(bool on) {
  mEnabledTempo = on;
  mchkEnabledTempo->setChecked(on);
}

void SettingsPane::setEnabledEQ(bool on) {
  misEnabled = on;
  mchkEnabled->setChecked(on);
}

void SettingsPane::setFilterEnabled(bool on) {
  mfilterEnabled = on;
  mchkEnabledFilter->setChecked(on);
}

// ---------------------------------------------------------------- equaliser

customVertSlider& SettingsPane::eqSlider(int band) {
  // The range is tested while band is still signed; after the cast a negative number would be a
  // huge index.
  if (band < 0 || band >= 10) throw fw::NilObjectException();
  return *meqSlider[static_cast<std::size_t>(band)];
}

// The sliders are the only store of the band values, so this reads them afresh at each call.
std::array<int, 10> SettingsPane::getEQ10() const {
  std::array<int, 10> bands{};
  for (std::size_t k = 0; k < bands.size(); ++k) bands[k] = static_cast<int>(meqSlider[k]->value());
  return bands;
}

void SettingsPane::setEQ(std::span<const int> values) {
  // A list of another length is accepted: three values set bands 0 to 2 and leave the rest as they
  // are, and values beyond the last slider are ignored.
  const std::size_t n = std::min<std::size_t>(values.size(), meqSlider.size());
  for (std::size_t k = 0; k < n; ++k) meqSlider[k]->setValue(values[k]);
}

void SettingsPane::resetEQ() {
  std::array<int, 10> flat;
  flat.fill(eqCurve::kFlat);
  setEQ(flat);
}

double SettingsPane::getHalfEQValue(int v) { return eqCurve::getHalfEQValue(v); }

SettingsPane::Curve SettingsPane::getEQ31() const {
  // The equaliser's switch is handed on with the bands, so the curve's calculation decides what a
  // switched-off equaliser gives.
  return eqCurve::getEQ31(getEQ10(), misEnabled);
}

// Builds on the equaliser's curve and adds the strength and the two edges now set in the graph,
// cut to whole numbers. mfilterEnabled is not looked at here, so a caller that cares about that
// switch has to test it.
SettingsPane::Curve SettingsPane::getFilter() const {
  return eqCurve::withStopBand(getEQ31(), filterLevel,
                               static_cast<int>(mstopFilterGraph->currentLeft()),
                               static_cast<int>(mstopFilterGraph->currentRight()));
}

// ---------------------------------------------------------------- stop-band filter

namespace {
// The position in this list is the filter level, 0 for "Full" to 3 for "Low"; menu, caption and
// lookup all depend on the order.
const char* const kLevels[] = {"Full", "High", "Medium", "Low"};
}

void SettingsPane::setFilterDropdown() {
  // A level outside the list leaves the caption as it was.
  if (filterLevel < 0 || filterLevel > 3) return;
  mpresetFilterDropdown->setCaption(QString::fromLatin1(kLevels[filterLevel]));
}

void SettingsPane::setDropdownText(const QString& v) {
  mDropdownText = v;
  mpresetDropdown->setCaption(v);
  mpresetFilterDropdown->setCaption(mDropdownFilterText);
}

// The strength menu opens at the dropdown; a choice, also of the level shown,
// sets the level and the caption and raises FilterChanged.
void SettingsPane::presetFilterDropdown_Click() {
  fw::MenuItem menu;
  for (const char* level : kLevels) menu.AddItem(QString::fromLatin1(level));
  const fw::MenuItem* chosen = menu.PopUpAt(mpresetFilterDropdown->menuPosition());
  // Closing the menu without a choice changes nothing and raises no event.
  if (chosen == nullptr) return;
  for (int k = 0; k < 4; ++k) {
    // The choice is matched by its text, so the names in kLevels must differ from each other.
    if (chosen->Text() == QLatin1String(kLevels[k])) filterLevel = k;
  }
  setFilterDropdown();
  raise(FilterChanged);
}

// ---------------------------------------------------------------- loop panels

namespace {
// There are five loops, counted from 0. Accessors returning a reference throw for another index,
// while the marking and label setters ignore it.
bool isLoop(int index) { return index >= 0 && index <= 4; }
}  // namespace

imageButton& SettingsPane::buttonPlayLoop(int index) {
  if (!isLoop(index)) throw fw::NilObjectException();
  return *mLoops[static_cast<std::size_t>(index)].buttonPlayLoop;
}

// Changes this one button only; a loop marked earlier keeps its restart look until
// markLoopsStopped resets all of them.
void SettingsPane::markLoopPlaying(int index) {
  if (!isLoop(index)) return;
  imageButton& b = buttonPlayLoop(index);
  b.setImage(pictures::looprestart());
  b.setRetinaImage(pictures::looprestartX2());
  b.setHelpTag(QStringLiteral("Restart loop"));
}

void SettingsPane::markLoopsStopped() {
  for (LoopButtons& loop : mLoops) {
    imageButton& b = *loop.buttonPlayLoop;
    b.setImage(pictures::loopplay());
    b.setRetinaImage(pictures::loopplayX2());
    b.setHelpTag(QStringLiteral("Play loop"));
    b.Invalidate();
  }
}

void SettingsPane::setInLabel(int index, const QString& text) {
  if (isLoop(index)) mlabIn[static_cast<std::size_t>(index)]->setText(text);
}

void SettingsPane::setOutLabel(int index, const QString& text) {
  if (isLoop(index)) mlabOut[static_cast<std::size_t>(index)]->setText(text);
}

fw::Label& SettingsPane::labFreq(int index) {
  if (index < 0 || index >= 16) throw fw::NilObjectException();
  return *mlabFreq[static_cast<std::size_t>(index)];
}

fw::Label& SettingsPane::labIn(int index) {
  if (!isLoop(index)) throw fw::NilObjectException();
  return *mlabIn[static_cast<std::size_t>(index)];
}

fw::Label& SettingsPane::labOut(int index) {
  if (!isLoop(index)) throw fw::NilObjectException();
  return *mlabOut[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------- the pane

fw::Control* SettingsPane::control(const QString& name, int index) const {
  // Name and index must both match, since controls of one set share a name and differ by index;
  // the first match wins.
  for (const Member& m : mMembers) {
    if (m.index == index && m.name == name) return m.control;
  }
  return nullptr;
}

// Hides or shows the box only: misEnabled keeps its value and still shapes the curve from getEQ31.
void SettingsPane::setCheckVisible(bool v) {
  mCheckVisible = v;
  mchkEnabled->setVisible(v);
}

void SettingsPane::setTitleBold(bool v) {
  mTitleBold = v;
  for (fw::Label* title : mTitles) title->setBold(v);
}

void SettingsPane::arrangeControls() {
  const QSize design(design::designWidth, design::designHeight);
  const QSize now(Width(), Height());
  for (const Member& m : mMembers) {
    const fw::Anchors locks{m.locks.left, m.locks.top, m.locks.right, m.locks.bottom};
    // Places are worked out from the design bounds each time, not from the current ones, so
    // repeated resizing cannot add up rounding errors.
    const QRect r = fw::anchoredBounds(m.design, locks, design, now);
    // Controls already in place are left alone, which spares them a needless setBounds.
    if (r != QRect(m.control->Left(), m.control->Top(), m.control->Width(), m.control->Height())) {
      m.control->setBounds(r.x(), r.y(), r.width(), r.height());
    }
  }
}

void SettingsPane::Resized() { arrangeControls(); }

void SettingsPane::Event_Open() {
  arrangeControls();
  // Band values given before this runs are replaced by flat, so settings to be kept must be passed
  // to setEQ afterwards.
  for (customVertSlider* band : meqSlider) band->setValue(eqCurve::kFlat);
  mselectText1->setValue(mBalanceValue);
  mbalanceSlider->setValue(mBalanceValue);
  mpresetDropdown->setCaption(mDropdownText);
  setFilterDropdown();
}

bool SettingsPane::MouseWheel(int x, int y, int deltaX, int deltaY) {
  // The listener's answer is passed back as it is; without a listener the result is false.
  return MouseWheelEvent ? MouseWheelEvent(x, y, deltaX, deltaY) : false;
}

bool SettingsPane::MouseDown(int x, int y) { return MouseDownEvent ? MouseDownEvent(x, y) : false; }

void SettingsPane::MouseDrag(int x, int y) {
  if (MouseDragEvent) MouseDragEvent(x, y);
}
