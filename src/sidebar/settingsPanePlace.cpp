/*
 * Copies a placement table onto the sidebar pane: the common place first, then each starting
 * value, with the two dropdown texts decoded from UTF-8 on the way.
 */
#include "sidebar/settingsPanePlace.h"

#include "sidebar/SettingsPane.h"

void apply(SettingsPane& pane, const SettingsPanePlace& design) {
  fw::design::apply(pane, design.place);
  pane.setBalanceValue(design.balanceValue);
  pane.setBypassAll(design.bypassAll);
  pane.setcentValue(design.centValue);
  pane.setCheckVisible(design.checkVisible);
  pane.setDropdownFilterText(QString::fromUtf8(design.dropdownFilterText));
  pane.setDropdownText(QString::fromUtf8(design.dropdownText));
  pane.setEnabledEQ(design.enabledEQ);
  pane.setEnabledPitch(design.enabledPitch);
  pane.setEnabledTempo(design.enabledTempo);
  pane.setFilterEnabled(design.filterEnabled);
  // Assigned as a member, not through a setter, but still in its alphabetical turn.
  pane.filterLevel = design.filterLevel;
  pane.setsemiValue(design.semiValue);
  pane.settempoValue(design.tempoValue);
  pane.setTitleBold(design.titleBold);
  pane.setVolumeValue(design.volumeValue);
}
