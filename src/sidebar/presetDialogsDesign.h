/*
 * Holds the sizes, titles and control designs that the constructors of frmAddPreset and frmPresets
 * apply to their windows and widgets. It is constant data, so moving or relabelling a control
 * needs no change in the dialog code.
 */
#pragma once
// The designs of the two preset dialogs: Make Preset (a name for the present
// bands) and Edit Preset List (rename and delete the user's presets).
#include "platform/framework/Design.h"

namespace presetDialogsDesign {

using fw::design::kLockLT;

// The designated initialisers below must keep this member order.
struct AddPreset {
  int width;
  int height;
  const char* title;
  fw::design::Label Label1;
  fw::design::TextField TextField1;
  fw::design::PushButton butOK;
  fw::design::PushButton butCancel;
};

// The field and OK both end at 343, 20 short of the width, and Cancel ends at 251, 12 before OK.
inline constexpr AddPreset kAddPreset{
    .width = 363,
    .height = 108,
    .title = "Make Preset",
    .Label1 = {.place = {"Label1", "", {20, 14, 209, 20}, kLockLT, true, 0},
               .text = "Preset Name:"},
    .TextField1 = {.place = {"TextField1", "", {20, 34, 323, 22}, kLockLT, true, 1, true}},
    .butOK = {.place = {"butOK", "", {263, 68, 80, 20}, kLockLT, true, 2},
              .caption = "OK",
              .isDefault = true},
    .butCancel = {.place = {"butCancel", "", {171, 68, 80, 20}, kLockLT, true, 3},
                  .caption = "Cancel",
                  .isCancel = true},
};

// The title is read as UTF-8 by the dialog's constructor.
struct Presets {
  int width;
  int height;
  const char* title;
  fw::design::PushButton butDone;
  fw::design::PushButton butEdit;
  fw::design::ListBox lstPresets;
  fw::design::PushButton butDelete;
};

// The list and Done both end at 214, 20 above the bottom edge. Done is the default button, which
// is why its action first checks for a name being edited.
inline constexpr Presets kPresets{
    .width = 323,
    .height = 234,
    .title = "Edit Preset List",
    .butDone = {.place = {"butDone", "", {223, 194, 80, 20}, kLockLT, true, 1},
                .caption = "Done",
                .isDefault = true},
    .butEdit = {.place = {"butEdit", "", {223, 14, 80, 20}, kLockLT, true, 2},
                .caption = "Edit..."},
    .lstPresets = {.place = {"lstPresets", "", {20, 14, 191, 200}, kLockLT, true, 3},
                   .columnsResizable = false,
                   .hasHeading = false},
    .butDelete = {.place = {"butDelete", "", {223, 46, 80, 20}, kLockLT, true, 4},
                  .caption = "Delete"},
};

}  // namespace presetDialogsDesign
