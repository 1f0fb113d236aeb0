#pragma once
// The settings sidebar: the panel beside the track list that shows and edits the
// loaded track's adjustments (Bypass All, volume, semitones, cents, tempo, the ten
// equaliser bands, balance) and its five loop panels, with a stop-band filter
// section built complete but placed out of sight. It holds no track data: its host
// fills it through its properties and methods, and it reports every change and
// click by raising one of its events.
//
// Events are raised synchronously, after the new value or flag is stored: the
// listener runs before the setter or the control's handler returns. A value
// setter moves its slider (or ticks its box), and the control's notification
// raises the same event as a user's change, also when the value stays the same;
// an event without a listener does nothing. The host binds its listeners only
// after it has applied its own design values, so those reach nobody.
//
// The sliders are the store of the equaliser bands; the curve is computed afresh
// on every request. GUI thread only.
#include "audio/core/SettingsSidebarView.h"
#include "controls/childCanvas.h"
#include "controls/customCheckBox.h"
#include "controls/customDropdown.h"
#include "controls/customHorizSlider.h"
#include "controls/customVertSlider.h"
#include "controls/drawingKit.h"
#include "controls/flatButtonText.h"
#include "controls/imageButton.h"
#include "controls/selectText.h"
#include "controls/stopFilter.h"
#include "platform/framework/ContainerControl.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/Shapes.h"
#include "sidebar/settingsPaneDesign.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fw {
class MenuItem;
}

class SettingsPane : public fw::ContainerControl, public SettingsSidebarView {
 public:
  explicit SettingsPane(fw::Window& host);
  explicit SettingsPane(fw::Control& host);
  ~SettingsPane() override;

  // ---- events (the loop events carry the loop index 0 … 4) ----
  std::function<void()> balanceChanged, centChanged, eqChanged, FilterChanged, ItemEnabledChanged,
      pitchChanged, presetMenuClicked, SettingsEQClicked, SettingsGenClicked, SettingsPitchClicked,
      SettingsTempoClicked, tempoChanged, volumeChanged;
  std::function<void(int index)> loopColourClicked, loopSettingsClicked, markInClicked,
      markInMinusClicked, markInPlusClicked, markOutClicked, markOutMinusClicked,
      markOutPlusClicked, playLoopClicked;
  // The framework's mouse events over the pane's own surface (its host scrolls it).
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheelEvent;
  std::function<bool(int x, int y)> MouseDownEvent;
  std::function<void(int x, int y)> MouseDragEvent;

  // ---- values (each setter keeps its value in range and raises its event) ----
  int VolumeValue() const override { return mVolumeValue; }
  void setVolumeValue(int v) override;
  int BalanceValue() const override { return mBalanceValue; }
  void setBalanceValue(int v) override;
  int semiValue() const override { return msemiValue; }
  void setsemiValue(int v) override;
  int centValue() const override { return mcentValue; }
  void setcentValue(int v) override;
  int tempoValue() const override { return mtempoValue; }
  void settempoValue(int v) override;

  // ---- switches (each setter ticks its box, which raises ItemEnabledChanged once) ----
  bool BypassAll() const override { return mBypassAll; }
  void setBypassAll(bool on) override;
  bool EnabledPitch() const override { return mEnabledPitch; }
  void setEnabledPitch(bool on) override;
  bool EnabledTempo() const override { return mEnabledTempo; }
  void setEnabledTempo(bool on) override;
  bool enabledEQ() const override { return misEnabled; }
  void setEnabledEQ(bool on) override;
  bool filterEnabled() const override { return mfilterEnabled; }
  void setFilterEnabled(bool on);

  // ---- equaliser ----
  // The ten band positions, lowest band first.
  std::array<int, 10> getEQ10() const;
  // Sets the bands in order, each raising eqChanged once.
  void setEQ(std::span<const int> values) override;
  void setEQ(std::initializer_list<int> values) { setEQ(std::span<const int>(values)); }
  // All ten bands to 1200 (ten eqChanged).
  void resetEQ();
  static double getHalfEQValue(int v);
  Curve getEQ31() const override;
  Curve getFilter() const override;

  // ---- stop-band filter ----
  // Reduction level 0 "Full", 1 "High", 2 "Medium", 3 "Low".
  int filterLevel = 0;
  void setFilterDropdown();
  QString DropdownFilterText() const { return mDropdownFilterText; }
  void setDropdownFilterText(const QString& v) { mDropdownFilterText = v; }
  // The preset dropdown's caption; setting it also gives the strength dropdown
  // DropdownFilterText.
  QString DropdownText() const { return mDropdownText; }
  void setDropdownText(const QString& v);

  // ---- equaliser presets ----
  // The preset menu's items carry their meaning in their tags: a table row
  // (0 and up) or one of these commands. Names are literal items, so a preset
  // named "-" or "Make Preset..." is a preset like any other.
  enum PresetTag : int { kMakePresetTag = -1, kEditListTag = -2, kManualTag = -3 };
  // Appends the preset menu's items, built from general::arrayEQPresets.
  void fillPresetMenu(fw::MenuItem& menu) const;
  // Carries out the chosen item (nullptr: the menu was dismissed).
  void presetMenuChosen(const fw::MenuItem* chosen);
  // Moves the bands to table row `row`. A row that is not ten band positions
  // in range is refused with a message; the bands stay. True when applied.
  bool applyPreset(std::size_t row);
  // Captions the preset dropdown after the first row whose values equal the
  // bands, or "Manual".
  void checkCurrentPreset();

  // ---- loop panels ----
  void markLoopPlaying(int index) override;
  void markLoopsStopped() override;
  void setInLabel(int index, const QString& text) override;
  void setOutLabel(int index, const QString& text) override;

  // ---- appearance ----
  bool CheckVisible() const { return mCheckVisible; }
  void setCheckVisible(bool v);
  bool TitleBold() const { return mTitleBold; }
  void setTitleBold(bool v);
  // The 44 theme colours by property name (000000 until set). Setting one
  // stores it and passes it on to the embedded controls that draw with it; an
  // unknown name raises fw::KeyNotFoundException.
  static std::span<const char* const> themeColourNames();
  QColor themeColour(const QString& name) const;
  void setThemeColour(const QString& name, const QColor& colour);

  // ---- the embedded controls, by name (an array member by name and index) ----
  // nullptr for a name or index the pane does not hold.
  fw::Control* control(const QString& name, int index = -1) const;
  // Every embedded control with its name, array index (−1 outside arrays) and
  // design bounds, in creation order.
  struct Member {
    QString name;
    int index;
    fw::Control* control;
    QRect design;
    fw::design::Locks locks;
  };
  const std::vector<Member>& members() const { return mMembers; }

  customHorizSlider& volumeSlider() { return *mvolumeSlider; }
  customHorizSlider& balanceSlider() { return *mbalanceSlider; }
  customHorizSlider& semiSlider() { return *msemiSlider; }
  customHorizSlider& centSlider() { return *mcentSlider; }
  customHorizSlider& tempoSlider() { return *mtempoSlider; }
  customVertSlider& eqSlider(int band);
  selectText& selectVolume() { return *mselectVolume; }
  selectText& selectText1() { return *mselectText1; }
  selectText& selectSemi() { return *mselectSemi; }
  selectText& selectCent() { return *mselectCent; }
  selectText& selectTempo() { return *mselectTempo; }
  customCheckBox& checkBypass() { return *mcheckBypass; }
  customCheckBox& chkEnabledPitch() { return *mchkEnabledPitch; }
  customCheckBox& chkEnabledTempo() { return *mchkEnabledTempo; }
  customCheckBox& chkEnabled() { return *mchkEnabled; }
  customCheckBox& chkEnabledFilter() { return *mchkEnabledFilter; }
  customDropdown& presetDropdown() { return *mpresetDropdown; }
  customDropdown& presetFilterDropdown() { return *mpresetFilterDropdown; }
  stopFilter& stopFilterGraph() { return *mstopFilterGraph; }
  fw::Label& labFreq(int index);
  fw::Label& labIn(int index);
  fw::Label& labOut(int index);
  imageButton& buttonPlayLoop(int index);

  // ---- the framework's events ----
  void Event_Open() override;
  void Resized() override;
  bool MouseWheel(int x, int y, int deltaX, int deltaY) override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  // Draws the equaliser's centre lines; the pane fills no background.
  void Paint(fw::Graphics& g, const QRegion& areas) override;

  // Fixes the display scale the pane's own painters use (off-screen rendering, tests).
  void setScalingFactorOverride(std::optional<float> factor) {
    mKit.setScalingFactorOverride(factor);
  }

  // Places every embedded control for the pane's present size by its locks.
  void arrangeControls();

 private:
  // One value row: a slider that holds value + offset, a box that shows the value.
  struct Row {
    customHorizSlider* slider;
    selectText* box;
    int offset;
    int* field;
    std::function<void()> SettingsPane::*event;
    bool semitones;
  };
  struct LoopButtons {
    flatButtonText* butMarkIn;
    flatButtonText* butMarkOut;
    flatButtonText* butMarkInMinus;
    flatButtonText* butMarkInPlus;
    flatButtonText* butMarkOutMinus;
    flatButtonText* butMarkOutPlus;
    imageButton* buttonPlayLoop;
  };

  void CreateControls();
  // Makes a control of the pane from its place (its name, design bounds and
  // locks; `index` for a member of a control array) and notes it; the caller
  // applies the rest of its design, then attaches its handlers.
  template <class T>
  T& make(const fw::design::Place& place, int index = -1);
  void createLoopPanel(const settingsPaneDesign::LoopPanel& panel);
  void bindRow(Row& row);
  void setRowValue(Row& row, int v);
  void sliderStep(Row& row);
  void boxStep(Row& row);
  void switchStep(bool& field, const customCheckBox& box);
  QString eventText(const std::function<void()>& event) const;
  QString eventText(const std::function<void(int)>& event, int index) const;
  void raise(const std::function<void()>& event) const;
  void raise(const std::function<void(int)>& event, int index) const;
  void presetFilterDropdown_Click();
  void presetDropdown_Click();
  void canHeading_Paint(fw::Graphics& g);
  void canSettings_Paint(fw::Graphics& g);

  // Stored fields, with the class's initial values.
  bool boolChanging = false;
  int mVolumeValue = 0;
  int mBalanceValue = 50;
  int msemiValue = 0;
  int mcentValue = 0;
  int mtempoValue = 0;
  bool mBypassAll = false;
  bool mEnabledPitch = true;
  bool mEnabledTempo = true;
  bool misEnabled = true;
  QString mDropdownText;
  bool mfilterEnabled = false;
  QString mDropdownFilterText = QStringLiteral("Filter Dropdown");
  bool mCheckVisible = true;
  bool mTitleBold = false;
  std::array<QColor, 44> mColours;
  drawingKit mKit{[this] { return ScaleFactor(); }};

  std::vector<std::unique_ptr<fw::Control>> mOwned;
  std::vector<Member> mMembers;
  std::array<Row, 5> mRows{};  // volume, balance, semitones, cents, tempo

  customHorizSlider* mvolumeSlider = nullptr;
  customHorizSlider* mbalanceSlider = nullptr;
  customHorizSlider* msemiSlider = nullptr;
  customHorizSlider* mcentSlider = nullptr;
  customHorizSlider* mtempoSlider = nullptr;
  std::array<customVertSlider*, 10> meqSlider{};
  selectText* mselectVolume = nullptr;
  selectText* mselectText1 = nullptr;
  selectText* mselectSemi = nullptr;
  selectText* mselectCent = nullptr;
  selectText* mselectTempo = nullptr;
  customCheckBox* mcheckBypass = nullptr;
  customCheckBox* mchkEnabledPitch = nullptr;
  customCheckBox* mchkEnabledTempo = nullptr;
  customCheckBox* mchkEnabled = nullptr;
  customCheckBox* mchkEnabledFilter = nullptr;
  customDropdown* mpresetDropdown = nullptr;
  customDropdown* mpresetFilterDropdown = nullptr;
  stopFilter* mstopFilterGraph = nullptr;
  std::array<fw::Label*, 16> mlabFreq{};
  std::array<fw::Label*, 5> mlabIn{};
  std::array<fw::Label*, 5> mlabOut{};
  std::vector<fw::Label*> mTitles;
  std::vector<childCanvas*> mHeadings;
  std::array<LoopButtons, 5> mLoops{};
};
