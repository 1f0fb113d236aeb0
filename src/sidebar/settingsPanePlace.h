#pragma once

#include "platform/framework/Design.h"

class SettingsPane;

// The settings sidebar as its host window places it: its place and the
// values it starts with (fw/Design.h says how tables use it; the pane's own
// controls are in settingsPaneDesign.h).
struct SettingsPanePlace {
  fw::design::Place place;
  int balanceValue = 50;
  bool bypassAll = false;
  int centValue = 0;
  bool checkVisible = true;
  const char* dropdownFilterText = "";
  const char* dropdownText = "";
  bool enabledEQ = true;
  bool enabledPitch = true;
  bool enabledTempo = true;
  bool filterEnabled = false;
  int filterLevel = 0;
  int semiValue = 0;
  int tempoValue = 100;
  bool titleBold = false;
  int volumeValue = 50;
};

// The values are set in alphabetical order, letter case ignored, as the
// sidebar's setters expect.
void apply(SettingsPane& pane, const SettingsPanePlace& design);
