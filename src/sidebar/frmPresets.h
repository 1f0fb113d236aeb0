#pragma once
// The Edit Preset List dialog: the user's presets (the table's rows after the
// built-in ones) in table order, to rename in place or delete. Edits stay in
// the dialog until it closes; every way of closing writes the list back into
// the table and stores it. A new name that would break the stored form is
// refused with a message and the old name stays. GUI thread only.
#include "app/generalEQPresets.h"
#include "platform/framework/ListBox.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/PushButton.h"

#include <vector>

class frmPresets : public fw::SingleWindow<frmPresets> {
 public:
  fw::ListBox& lstPresets() { return mlstPresets; }
  fw::PushButton& butDone() { return mbutDone; }
  fw::PushButton& butEdit() { return mbutEdit; }
  fw::PushButton& butDelete() { return mbutDelete; }

  void checkButtons();

 protected:
  frmPresets();
  void Event_Open() override;
  void Event_Close() override;

 private:
  void lstPresets_CellAction(int row, int column);
  void butDelete_Action();

  fw::PushButton mbutDone{*this};
  fw::PushButton mbutEdit{*this};
  fw::ListBox mlstPresets{*this};
  fw::PushButton mbutDelete{*this};
  // The list's presets as accepted so far, row for row.
  std::vector<general::EQPresetRow> mRows;
};
