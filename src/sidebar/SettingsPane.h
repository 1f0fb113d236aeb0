#pragma once
// The settings sidebar as the main window holds it: a container 1028 points high
// whose host scrolls it by its Top and shows or hides it. It keeps the stored values
// the player reads (SettingsPaneState), the values its sliders and boxes show, its
// theme colours and the events the host binds. The sliders, switches and loop panels
// inside it come with the sidebar's own controls; until then the values and colours
// are stored and the pane draws nothing of its own, so its holder shows through.
// GUI thread only.
#include "platform/framework/ContainerControl.h"
#include "sidebar/SettingsPaneState.h"

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <span>

class SettingsPane : public fw::ContainerControl, public SettingsPaneState {
 public:
  explicit SettingsPane(fw::Window& host);
  explicit SettingsPane(fw::Control& host);

  // The 44 theme colours by property name, each 000000 until set.
  static std::span<const char* const> themeColourNames();

  // ---- values shown on the sidebar's sliders and value boxes ----
  int VolumeValue() const { return mVolumeValue; }
  void setVolumeValue(int v) { mVolumeValue = v; }
  int BalanceValue() const { return mBalanceValue; }
  void setBalanceValue(int v) { mBalanceValue = v; }
  int tempoValue() const { return mtempoValue; }
  void settempoValue(int v) { mtempoValue = v; }
  int semiValue() const { return msemiValue; }
  void setsemiValue(int v) { msemiValue = v; }
  int centValue() const { return mcentValue; }
  void setcentValue(int v) { mcentValue = v; }
  // Whether the equaliser's enable box shows.
  bool CheckVisible() const { return mCheckVisible; }
  void setCheckVisible(bool v) { mCheckVisible = v; }
  QString DropdownText() const { return mDropdownText; }
  void setDropdownText(const QString& v) { mDropdownText = v; }
  QString DropdownFilterText() const { return mDropdownFilterText; }
  void setDropdownFilterText(const QString& v) { mDropdownFilterText = v; }

  // ---- theme ----
  // A theme colour by name; an unknown name raises fw::KeyNotFoundException.
  QColor themeColour(const QString& name) const;
  void setThemeColour(const QString& name, const QColor& colour);
  bool TitleBold() const { return mTitleBold; }
  void setTitleBold(bool v) { mTitleBold = v; }

  // ---- events the host binds ----
  // The framework's mouse events over the pane's background.
  std::function<bool(int x, int y, int deltaX, int deltaY)> MouseWheelEvent;
  std::function<bool(int x, int y)> MouseDownEvent;
  std::function<void(int x, int y)> MouseDragEvent;
  // Value and section events (no payload).
  std::function<void()> volumeChanged, pitchChanged, centChanged, tempoChanged, ItemEnabledChanged,
      balanceChanged, eqChanged, FilterChanged, SettingsGenClicked, SettingsEQClicked,
      SettingsTempoClicked, SettingsPitchClicked;
  // Loop-panel events, with the loop index 0 … 4.
  std::function<void(int index)> markInClicked, markOutClicked, markInMinusClicked,
      markInPlusClicked, markOutMinusClicked, markOutPlusClicked, playLoopClicked,
      loopSettingsClicked;

  bool MouseWheel(int x, int y, int deltaX, int deltaY) override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;

 private:
  void init();
  int mVolumeValue = 50;
  int mBalanceValue = 50;
  int mtempoValue = 100;
  int msemiValue = 0;
  int mcentValue = 0;
  bool mCheckVisible = true;
  bool mTitleBold = false;
  QString mDropdownText;
  QString mDropdownFilterText;
  std::map<QString, QColor> mColours;
};
