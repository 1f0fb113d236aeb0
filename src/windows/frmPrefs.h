#pragma once
// The preferences window: three tabs ("General", "Keys", "Advanced") and one
// "OK" button, its only way out, which always stores. Opening fills every
// control from the shared settings (hidden ones included: they keep their
// settings' stored values); check boxes, the rendering popup, the buffer
// slider and the external-program path write their setting the moment they
// change; "OK" reads the numeric fields (clamped), applies a changed library
// folder after a restart question, stores every preference and closes; after a
// library change the program then ends through the main window's normal close.
// A close by the window manager counts as "OK". The Keys tab's buttons capture
// a shortcut key each through frmKey (frmPrefsKeys.cpp). Made afresh at every
// opening, shown modally by the File menu's "Preferences...".
// GUI thread only.
#include "platform/framework/Control.h"
#include "platform/framework/FolderItem.h"
#include "platform/framework/SingleWindow.h"
#include "platform/framework/widgets/CheckBox.h"
#include "platform/framework/widgets/Label.h"
#include "platform/framework/widgets/PagePanel.h"
#include "platform/framework/widgets/PopupMenu.h"
#include "platform/framework/widgets/PushButton.h"
#include "platform/framework/widgets/ScrollBar.h"
#include "platform/framework/widgets/Shapes.h"
#include "platform/framework/widgets/TextField.h"
#include "windows/frmPrefsDesign.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class frmPrefs : public fw::SingleWindow<frmPrefs> {
 public:
  void Event_Open() override;
  bool Event_CancelClose() override;

  void PushButton1_Action();
  void BevelButton1_Action();
  // The external program's path and its Browse button follow its check box.
  void chkExternal_Action();
  void popRender_Change();
  void sldBuffer_ValueChanged();
  void txtLibrary_TextChange();
  void txtMainLibrary_TextChange() {}
  void butBrowse_Action();
  void butBrowse1_Action();
  void RadioButton1_Action(int index);
  bool Label14_MouseDown(int x, int y);
  void Label14_MouseUp(int x, int y);

  // Every shortcut button's caption: the name of its key's code.
  void populateKeys();
  // A shortcut button's Action: captures a new key for `key` through frmKey.
  void captureKey(int64_t& key);

  // The shortcut buttons with the key property each sets, in the window's order.
  struct ShortcutButton {
    fw::PushButton frmPrefs::*button;
    int64_t* key;
  };
  static const std::vector<ShortcutButton>& shortcutButtons();

  // The controls that show a preference of the model (by its tag), each with
  // its design: opening fills them from the preferences; a check box writes
  // its preference the moment it changes (then runs `changed`, if any), a
  // numeric field when "OK" reads it through `read`.
  struct CheckBoxSetting {
    fw::CheckBox frmPrefs::*box;
    fw::design::CheckBox frmPrefsDesign::Design::*design;
    const char* tag;
    void (frmPrefs::*changed)() = nullptr;
  };
  struct NumberSetting {
    fw::TextField frmPrefs::*field;
    fw::design::TextField frmPrefsDesign::Design::*design;
    const char* tag;
    int64_t (*read)(const QString& text);
  };
  static std::span<const CheckBoxSetting> checkBoxSettings();
  static std::span<const NumberSetting> numberSettings();

  // What "OK" makes of the jump field's text (below 1: 5) and of a count-down
  // field's (below 1: 3, above 99: 99).
  static int64_t jumpSeconds(const QString& text);
  static int64_t countdownSeconds(const QString& text);
  // Whether two folders are the same: their native paths equal, letter case ignored.
  static bool sameFolder(const fw::FolderItem& a, const fw::FolderItem& b);

  // What "OK" does after a confirmed library change: the program's shutdown
  // through the main window's close (requestShutdown). Tests put their own in
  // place; an empty one restores it.
  static void setQuitForRestart(std::function<void()> quit);

  // The library folder chosen in the window; applied only by "OK".
  fw::FolderItem fileKeepLibrary;

  fw::PushButton PushButton1{*this};
  fw::TabPanel TabPanel1{*this, fw::design::tabCaptions(frmPrefsDesign::kDesign.TabPanel1)};
  // General
  fw::CheckBox chkConfirmList{TabPanel1.Page(0)};
  fw::Label Label1{TabPanel1.Page(0)};
  fw::TextField txtJump{TabPanel1.Page(0)};
  fw::Label Label2{TabPanel1.Page(0)};
  fw::Separator Separator3{TabPanel1.Page(0)};
  fw::CheckBox chkRemote{TabPanel1.Page(0)};
  fw::CheckBox chkMediaKeys{TabPanel1.Page(0)};
  // Keys
  fw::Label StaticText1111{TabPanel1.Page(1)};
  fw::PushButton buttonPlay{TabPanel1.Page(1)};
  fw::Label StaticText11113{TabPanel1.Page(1)};
  fw::PushButton buttonNext{TabPanel1.Page(1)};
  fw::Label StaticText11114{TabPanel1.Page(1)};
  fw::PushButton buttonPrev{TabPanel1.Page(1)};
  fw::Label StaticText11115{TabPanel1.Page(1)};
  fw::PushButton buttonSemiPlus{TabPanel1.Page(1)};
  fw::Label StaticText11116{TabPanel1.Page(1)};
  fw::PushButton buttonSemiMin{TabPanel1.Page(1)};
  fw::Label StaticText11117{TabPanel1.Page(1)};
  fw::PushButton buttonCentPlus{TabPanel1.Page(1)};
  fw::Label StaticText11118{TabPanel1.Page(1)};
  fw::PushButton buttonCentMin{TabPanel1.Page(1)};
  fw::Label StaticText11119{TabPanel1.Page(1)};
  fw::PushButton buttonTempoPlus{TabPanel1.Page(1)};
  fw::Label StaticText111110{TabPanel1.Page(1)};
  fw::PushButton buttonTempoMin{TabPanel1.Page(1)};
  fw::Label StaticText1111101{TabPanel1.Page(1)};
  fw::PushButton buttonStart{TabPanel1.Page(1)};
  fw::Label StaticText11111111{TabPanel1.Page(1)};
  fw::PushButton buttonRepeat{TabPanel1.Page(1)};
  fw::Label StaticText111111111{TabPanel1.Page(1)};
  fw::PushButton buttonShuffle{TabPanel1.Page(1)};
  fw::Label StaticText111111{TabPanel1.Page(1)};
  fw::PushButton buttonNudgeForward{TabPanel1.Page(1)};
  fw::Label StaticText1111111{TabPanel1.Page(1)};
  fw::PushButton buttonNudgeBackward{TabPanel1.Page(1)};
  fw::Label StaticText11111{TabPanel1.Page(1)};
  fw::PushButton buttonForward{TabPanel1.Page(1)};
  fw::Label StaticText11112{TabPanel1.Page(1)};
  fw::PushButton buttonBackwards{TabPanel1.Page(1)};
  fw::Label StaticText111111111111112{TabPanel1.Page(1)};
  fw::PushButton buttonZoomin{TabPanel1.Page(1)};
  fw::Label StaticText1111111111111111{TabPanel1.Page(1)};
  fw::PushButton buttonZoomOut{TabPanel1.Page(1)};
  fw::Label StaticText1111111111{*this};
  fw::PushButton buttonCountdown{*this};
  fw::Label StaticText111111111112{*this};
  fw::PushButton buttonCountdownTrack{*this};
  fw::Label StaticText111111111113{*this};
  fw::PushButton buttonCountdownPlay{*this};
  fw::Label StaticText11111111111{*this};
  fw::PushButton buttonAddMarker{*this};
  fw::Label StaticText111111111111{*this};
  fw::PushButton buttonNextMarker{*this};
  fw::Label StaticText1111111111111{*this};
  fw::PushButton buttonPrevMarker{*this};
  fw::Label StaticText11111111111111{*this};
  fw::PushButton buttonSelForward{*this};
  fw::Label StaticText111111111111111{*this};
  fw::PushButton buttonSelBackwards{*this};
  // Advanced
  fw::Label StaticText11{TabPanel1.Page(2)};
  fw::PushButton BevelButton1{TabPanel1.Page(2)};
  fw::Separator Separator2{TabPanel1.Page(2)};
  fw::Label StaticText111201{TabPanel1.Page(2)};
  fw::PopupMenu popRender{TabPanel1.Page(2)};
  fw::Separator Separator5{TabPanel1.Page(2)};
  fw::Label Label10{TabPanel1.Page(2)};
  fw::Slider sldBuffer{TabPanel1.Page(2)};
  fw::Label Label11{TabPanel1.Page(2)};
  fw::Separator Separator6{TabPanel1.Page(2)};
  fw::CheckBox chkDEbug{TabPanel1.Page(2)};
  // Hidden: count-downs and the playlist confirmation
  fw::Label Label3{*this};
  fw::TextField txtCountdown{*this};
  fw::Label Label4{*this};
  fw::Label Label5{*this};
  fw::TextField txtPlayCountdown{*this};
  fw::Label Label6{*this};
  fw::Label Label7{*this};
  fw::TextField txtTrackCountdown{*this};
  fw::Label Label8{*this};
  fw::CheckBox chkConfirmLib{*this};
  // Hidden: the external time-stretch program
  fw::Separator Separator4{*this};
  fw::CheckBox chkExternal{*this};
  fw::Label StaticText11120{*this};
  fw::TextField txtLibrary{*this};
  fw::PushButton butBrowse{*this};
  // Hidden: the library folder
  fw::Label Label12{*this};
  fw::ControlArray<fw::RadioButton> RadioButton1;
  fw::Label Label00001{*this};
  fw::TextField txtMainLibrary{*this};
  fw::PushButton butBrowse1{*this};
  fw::Label Label13{*this};
  fw::Label Label14{*this};

 protected:
  frmPrefs();

 private:
  bool mClosingByOK = false;
};

// One row per control that shows a preference.
inline std::span<const frmPrefs::CheckBoxSetting> frmPrefs::checkBoxSettings() {
  using D = frmPrefsDesign::Design;
  static constexpr CheckBoxSetting kRows[] = {
      {&frmPrefs::chkConfirmList, &D::chkConfirmList, "ConfirmList"},
      {&frmPrefs::chkRemote, &D::chkRemote, "Remote"},
      {&frmPrefs::chkMediaKeys, &D::chkMediaKeys, "MediaKeys"},
      {&frmPrefs::chkDEbug, &D::chkDEbug, "Debug"},
      {&frmPrefs::chkConfirmLib, &D::chkConfirmLib, "ConfirmLibrary"},
      {&frmPrefs::chkExternal, &D::chkExternal, "externallib", &frmPrefs::chkExternal_Action},
  };
  return kRows;
}

inline std::span<const frmPrefs::NumberSetting> frmPrefs::numberSettings() {
  using D = frmPrefsDesign::Design;
  static constexpr NumberSetting kRows[] = {
      {&frmPrefs::txtJump, &D::txtJump, "Jump", &frmPrefs::jumpSeconds},
      {&frmPrefs::txtCountdown, &D::txtCountdown, "Countdown", &frmPrefs::countdownSeconds},
      {&frmPrefs::txtPlayCountdown, &D::txtPlayCountdown, "countdownPlay",
       &frmPrefs::countdownSeconds},
      {&frmPrefs::txtTrackCountdown, &D::txtTrackCountdown, "countdownTrack",
       &frmPrefs::countdownSeconds},
  };
  return kRows;
}
