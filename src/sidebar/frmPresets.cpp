/*
 * Edits a copy of the user presets and puts it back into the table on closing. Event_Open fills
 * mRows and the list box together, and row n of one must stay row n of the other. Renames and
 * deletions change both, and Event_Close replaces the table's user part from mRows before saving.
 */
#include "sidebar/frmPresets.h"

#include "app/general.h"
#include "app/mainWindowView.h"
#include "platform/framework/DialogGateway.h"
#include "sidebar/presetDialogsDesign.h"

namespace {
const presetDialogsDesign::Presets& kPresetsDesign = presetDialogsDesign::kPresets;
}

frmPresets::frmPresets() {
  setFrame(Frame::MovableModal);
  setTitle(QString::fromUtf8(kPresetsDesign.title));
  setBounds(Left(), Top(), kPresetsDesign.width, kPresetsDesign.height);
  setResizeable(false);
  fw::design::apply(mbutDone, kPresetsDesign.butDone);
  // Return while a name is being edited commits the name; the dialog stays.
  mbutDone.Action = [this] {
    if (mlstPresets.Editing()) {
      mlstPresets.CommitEdit();
      return;
    }
    Close();
  };
  fw::design::apply(mbutEdit, kPresetsDesign.butEdit);
  mbutEdit.Action = [this] {
    if (mlstPresets.ListIndex() >= 0) mlstPresets.EditCell(mlstPresets.ListIndex(), 0);
  };
  fw::design::apply(mlstPresets, kPresetsDesign.lstPresets);
  mlstPresets.Change = [this] { checkButtons(); };
  mlstPresets.CellClick = [this](int, int, int, int) {
    checkButtons();
    return false;
  };
  mlstPresets.DoubleClick = [this] {
    if (mlstPresets.ListIndex() >= 0) mlstPresets.EditCell(mlstPresets.ListIndex(), 0);
  };
  mlstPresets.CellAction = [this](int row, int column) { lstPresets_CellAction(row, column); };
  fw::design::apply(mbutDelete, kPresetsDesign.butDelete);
  mbutDelete.Action = [this] { butDelete_Action(); };
}

void frmPresets::Event_Open() {
  mRows.clear();
  // Starting after the built-in rows keeps those out of the dialog, so list row 0 is table row
  // kBuiltInEQPresets.
  for (std::size_t i = general::kBuiltInEQPresets; i < general::arrayEQPresets.size(); ++i) {
    const general::EQPresetRow& row = general::arrayEQPresets[i];
    mRows.push_back(row);
    mlstPresets.AddRow(row[0]);
    mlstPresets.setCellTag(mlstPresets.LastIndex(), 0, row[1]);
  }
  checkButtons();
  MainWindowView& main = mainWindowView::current();
  main.setThemeNoFocus(general::intActiveTheme);
  main.repaintNow();
}

void frmPresets::checkButtons() {
  const bool selected = mlstPresets.ListIndex() >= 0;
  mbutEdit.setEnabled(selected);
  mbutDelete.setEnabled(selected);
}

void frmPresets::lstPresets_CellAction(int row, int column) {
  // Only column 0 holds names, and the row must exist in mRows before it is indexed.
  if (column != 0 || row < 0 || row >= static_cast<int>(mRows.size())) return;
  general::EQPresetRow& kept = mRows[static_cast<std::size_t>(row)];
  const QString name = mlstPresets.Cell(row, 0);
  if (const QString problem = general::presetNameProblem(name); !problem.isEmpty()) {
    // mRows still has the last accepted name, so the cell can be put back to it.
    mlstPresets.setCell(row, 0, kept[0]);
    fw::MessageBox(problem);
    return;
  }
  kept[0] = name;
}

void frmPresets::butDelete_Action() {
  const int row = mlstPresets.ListIndex();
  if (row < 0 || row >= static_cast<int>(mRows.size())) return;
  // Both removals use the same index; dropping only one would make later renames hit the wrong
  // preset.
  mRows.erase(mRows.begin() + row);
  mlstPresets.RemoveRow(row);
}

void frmPresets::Event_Close() {
  // Has to come before the loop below, which copies the names from mRows.
  mlstPresets.CommitEdit();  // a name still being edited counts
  // Cuts off the old user rows, then appends the kept ones. With three user presets and one
  // deleted, the table ends two rows past the built-in ones. User rows added to the table while
  // the dialog was open would be lost here.
  general::arrayEQPresets.resize(general::kBuiltInEQPresets);
  for (const general::EQPresetRow& row : mRows) general::arrayEQPresets.push_back(row);
  general::saveEQPresets();
}
