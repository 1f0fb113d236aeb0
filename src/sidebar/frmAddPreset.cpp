/*
 * Checks the typed name and appends it to the preset table with the sidebar's current bands.
 * SettingsPane sets the sidebar before showing the dialog, and butOK_Action reads the bands only
 * when OK is pressed. Each refusal returns before the table is touched and leaves the dialog open.
 */
#include "sidebar/frmAddPreset.h"

#include "app/general.h"
#include "app/generalEQPresets.h"
#include "app/mainWindowView.h"
#include "platform/framework/DialogGateway.h"
#include "sidebar/SettingsPane.h"
#include "sidebar/presetDialogsDesign.h"

namespace {
const presetDialogsDesign::AddPreset& kDesign = presetDialogsDesign::kAddPreset;
}

frmAddPreset::frmAddPreset() {
  setFrame(Frame::MovableModal);
  setTitle(QString::fromUtf8(kDesign.title));
  setBounds(Left(), Top(), kDesign.width, kDesign.height);
  setResizeable(false);
  fw::design::apply(mLabel1, kDesign.Label1);
  fw::design::apply(mTextField1, kDesign.TextField1);
  fw::design::apply(mbutOK, kDesign.butOK);
  mbutOK.Action = [this] { butOK_Action(); };
  fw::design::apply(mbutCancel, kDesign.butCancel);
  mbutCancel.Action = [this] { Close(); };
}

void frmAddPreset::Event_Open() {
  // The main window shows its inactive palette while the dialog is up; its
  // own activation brings the active one back.
  MainWindowView& main = mainWindowView::current();
  main.setThemeNoFocus(general::intActiveTheme);
  main.repaintNow();
}

void frmAddPreset::butOK_Action() {
  QString name = mTextField1.Text();
  // Cleaning comes before the checks, so they judge the name that would be stored: "A#~#B" is
  // compared as "A-B".
  name.replace(QStringLiteral("#~#"), QStringLiteral("-"));
  name.replace(QStringLiteral("#,#"), QStringLiteral(","));
  name = name.trimmed();
  // Written back so that the user sees the cleaned name if it is refused below.
  mTextField1.setText(name);

  for (const general::EQPresetRow& row : general::arrayEQPresets) {
    if (row[0].toLower() == name.toLower()) {
      fw::MessageBox(QStringLiteral("A preset already exists with that name. Please try again."));
      return;
    }
  }
  if (name.isEmpty()) {
    fw::MessageBox(QStringLiteral("Please enter a name for the preset."));
    return;
  }
  if (const QString problem = general::presetNameProblem(name); !problem.isEmpty()) {
    fw::MessageBox(problem);
    return;
  }
  if (mPane == nullptr) return;

  // Appending keeps the built-in rows at the front, where the menu and the edit dialog expect
  // them.
  general::arrayEQPresets.push_back({name, general::presetValueText(mPane->getEQ10())});
  // The bands may now match the new row, so the dropdown's caption is worked out again.
  mPane->checkCurrentPreset();
  general::saveEQPresets();
  Close();
}
