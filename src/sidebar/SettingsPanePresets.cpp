// The sidebar's equaliser preset menu: built afresh from the preset table at
// every click, its choice applied to the bands or opening one of the two
// preset dialogs.
#include "app/general.h"
#include "app/generalEQPresets.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/MenuItem.h"
#include "platform/framework/Window.h"
#include "sidebar/SettingsPane.h"
#include "sidebar/eqCurve.h"
#include "sidebar/frmAddPreset.h"
#include "sidebar/frmPresets.h"

// applyPreset hands a preset's bands to setEQ without a range check of its own, so the build stops
// here if the table's limits and the sliders' limits drift apart.
static_assert(general::kPresetBandMin == 0 && general::kPresetBandMax == eqCurve::kTop,
              "a preset's band range is the sliders' range");

// User presets come above the built-in ones although they follow them in the table. Each item's
// tag is its table row, not its place in the menu, so the display order can change without
// affecting which preset a click applies.
void SettingsPane::fillPresetMenu(fw::MenuItem& menu) const {
  menu.AddItem(QStringLiteral("Make Preset..."), static_cast<int>(kMakePresetTag));
  menu.AddItem(QStringLiteral("Edit List..."), static_cast<int>(kEditListTag));
  menu.AddItem(QStringLiteral("-"));
  menu.AddItem(QStringLiteral("Manual"), static_cast<int>(kManualTag));
  menu.AddItem(QStringLiteral("-"));
  const std::size_t rows = general::arrayEQPresets.size();
  const auto builtIns = static_cast<std::size_t>(general::kBuiltInEQPresets);
  if (rows > builtIns) {
    for (std::size_t r = builtIns; r < rows; ++r) {
      menu.AddLiteralItem(general::arrayEQPresets[r][0], static_cast<int>(r));
    }
    menu.AddItem(QStringLiteral("-"));
  }
  for (std::size_t r = 0; r < std::min(rows, builtIns); ++r) {
    menu.AddLiteralItem(general::arrayEQPresets[r][0], static_cast<int>(r));
  }
}

void SettingsPane::presetDropdown_Click() {
  fw::MenuItem menu;
  fillPresetMenu(menu);
  presetMenuChosen(menu.PopUpAt(mpresetDropdown->menuPosition()));
}

// Raises presetMenuClicked after a dismissed menu, a separator or a choice that reaches the end;
// the two dialog branches and a tag that is no integer return without it.
void SettingsPane::presetMenuChosen(const fw::MenuItem* chosen) {
  if (chosen == nullptr || chosen->IsSeparator()) {
    raise(presetMenuClicked);
    return;
  }
  bool isInt = false;
  const int tag = chosen->Tag().toInt(&isInt);
  if (!isInt) return;
  if (tag == kMakePresetTag) {
    frmAddPreset& dialog = frmAddPreset::instance();
    dialog.setSidebar(*this);
    if (Window() != nullptr) dialog.centreOver(*Window());
    dialog.ShowModal();
    return;
  }
  if (tag == kEditListTag) {
    frmPresets& dialog = frmPresets::instance();
    if (Window() != nullptr) dialog.centreOver(*Window());
    dialog.ShowModal();
    return;
  }
  // The dialog tags are already handled. What remains is a table row when 0 or more; a negative
  // tag leaves the bands alone.
  if (tag >= 0) applyPreset(static_cast<std::size_t>(tag));
  raise(presetMenuClicked);
}

// Returns false, with the bands untouched, for a row beyond the table or a value text that does
// not parse; only the latter shows a message.
bool SettingsPane::applyPreset(std::size_t row) {
  if (row >= general::arrayEQPresets.size()) return false;
  const general::EQPresetRow& preset = general::arrayEQPresets[row];
  const std::optional<std::array<int, 10>> bands = general::presetBands(preset[1]);
  if (!bands) {
    fw::MessageBox(QStringLiteral("The preset \"%1\" is damaged and cannot be applied: its "
                                  "values are not ten band settings.")
                       .arg(preset[0]));
    return false;
  }
  setEQ(*bands);
  // Must follow setEQ, because the caption is worked out from the bands now in force.
  checkCurrentPreset();
  return true;
}

// Matches by stored value text, not by the last choice, so bands moved by hand onto a preset's
// values show its name. When two rows hold equal values, the earlier one names the caption.
void SettingsPane::checkCurrentPreset() {
  const QString current = general::presetValueText(getEQ10());
  QString caption = QStringLiteral("Manual");
  for (const general::EQPresetRow& row : general::arrayEQPresets) {
    if (row[1] == current) {
      caption = row[0];
      break;
    }
  }
  mpresetDropdown->setCaption(caption);
}
