/*
 * Runs the preferences window from building to closing. The constructor applies the design and
 * then binds the handlers; Event_Open loads the shared settings into the controls. Check boxes,
 * popup, slider and program path write back as they change, while the numeric fields and the
 * library folder wait for PushButton1_Action. Event_CancelClose sends a close from elsewhere
 * through that same method, and mClosingByOK lets the final Close() pass. The library choice
 * travels in fileKeepLibrary, and its difference from general::fileLibrary decides whether the
 * program must end.
 */
#include "windows/frmPrefs.h"

#include "app/dataFolders.h"
#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/modReusableMethods.h"
#include "app/securityScopedBookmarks.h"
#include "app/shortcutKeys.h"
#include "app/shutdown.h"
#include "audio/core/playerModule.h"
#include "platform/framework/DialogGateway.h"
#include "platform/framework/TextConversion.h"
#include "platform/system/ShowURL.h"
#include "windows/windowPlacement.h"

#include <algorithm>
#include <cmath>

namespace {
// Kept at file level because the window is made afresh at every opening, so a replacement set
// beforehand is still there when "OK" runs. Empty means requestShutdown().
std::function<void()> gQuitForRestart;
}

void frmPrefs::setQuitForRestart(std::function<void()> quit) { gQuitForRestart = std::move(quit); }

// Works in a fixed order: window frame, design values, then handlers. The settings themselves are
// loaded later, in Event_Open.
frmPrefs::frmPrefs() {
  using fw::design::apply;
  const auto& d = frmPrefsDesign::kDesign;
  setFrame(Frame::MovableModal);
  setTitle(QStringLiteral("Preferences"));
  // Left and top keep their current values here; Event_Open centres the window on the main one.
  setBounds(Left(), Top(), frmPrefsDesign::kWidth, frmPrefsDesign::kHeight);
  setResizeable(false);

  // Pairs each control with the design entry of the same name. Check boxes and numeric fields are
  // missing from this list because the two table loops at its end handle them.
  apply(PushButton1, d.PushButton1);
  apply(TabPanel1, d.TabPanel1);
  apply(Label1, d.Label1);
  apply(Label2, d.Label2);
  apply(Separator3, d.Separator3);
  apply(StaticText1111, d.StaticText1111);
  apply(buttonPlay, d.buttonPlay);
  apply(StaticText11113, d.StaticText11113);
  apply(buttonNext, d.buttonNext);
  apply(StaticText11114, d.StaticText11114);
  apply(buttonPrev, d.buttonPrev);
  apply(StaticText11115, d.StaticText11115);
  apply(buttonSemiPlus, d.buttonSemiPlus);
  apply(StaticText11116, d.StaticText11116);
  apply(buttonSemiMin, d.buttonSemiMin);
  apply(StaticText11117, d.StaticText11117);
  apply(buttonCentPlus, d.buttonCentPlus);
  apply(StaticText11118, d.StaticText11118);
  apply(buttonCentMin, d.buttonCentMin);
  apply(StaticText11119, d.StaticText11119);
  apply(buttonTempoPlus, d.buttonTempoPlus);
  apply(StaticText111110, d.StaticText111110);
  apply(buttonTempoMin, d.buttonTempoMin);
  apply(StaticText1111101, d.StaticText1111101);
  apply(buttonStart, d.buttonStart);
  apply(StaticText11111111, d.StaticText11111111);
  apply(buttonRepeat, d.buttonRepeat);
  apply(StaticText111111111, d.StaticText111111111);
  apply(buttonShuffle, d.buttonShuffle);
  apply(StaticText111111, d.StaticText111111);
  apply(buttonNudgeForward, d.buttonNudgeForward);
  apply(StaticText1111111, d.StaticText1111111);
  apply(buttonNudgeBackward, d.buttonNudgeBackward);
  apply(StaticText11111, d.StaticText11111);
  apply(buttonForward, d.buttonForward);
  apply(StaticText11112, d.StaticText11112);
  apply(buttonBackwards, d.buttonBackwards);
  apply(StaticText111111111111112, d.StaticText111111111111112);
  apply(buttonZoomin, d.buttonZoomin);
  apply(StaticText1111111111111111, d.StaticText1111111111111111);
  apply(buttonZoomOut, d.buttonZoomOut);
  apply(StaticText1111111111, d.StaticText1111111111);
  apply(buttonCountdown, d.buttonCountdown);
  apply(StaticText111111111112, d.StaticText111111111112);
  apply(buttonCountdownTrack, d.buttonCountdownTrack);
  apply(StaticText111111111113, d.StaticText111111111113);
  apply(buttonCountdownPlay, d.buttonCountdownPlay);
  apply(StaticText11111111111, d.StaticText11111111111);
  apply(buttonAddMarker, d.buttonAddMarker);
  apply(StaticText111111111111, d.StaticText111111111111);
  apply(buttonNextMarker, d.buttonNextMarker);
  apply(StaticText1111111111111, d.StaticText1111111111111);
  apply(buttonPrevMarker, d.buttonPrevMarker);
  apply(StaticText11111111111111, d.StaticText11111111111111);
  apply(buttonSelForward, d.buttonSelForward);
  apply(StaticText111111111111111, d.StaticText111111111111111);
  apply(buttonSelBackwards, d.buttonSelBackwards);
  apply(StaticText11, d.StaticText11);
  apply(BevelButton1, d.BevelButton1);
  apply(Separator2, d.Separator2);
  apply(StaticText111201, d.StaticText111201);
  apply(popRender, d.popRender);
  apply(Separator5, d.Separator5);
  apply(Label10, d.Label10);
  apply(sldBuffer, d.sldBuffer);
  apply(Label11, d.Label11);
  apply(Separator6, d.Separator6);
  apply(Label3, d.Label3);
  apply(Label4, d.Label4);
  apply(Label5, d.Label5);
  apply(Label6, d.Label6);
  apply(Label7, d.Label7);
  apply(Label8, d.Label8);
  apply(Separator4, d.Separator4);
  apply(StaticText11120, d.StaticText11120);
  apply(txtLibrary, d.txtLibrary);
  apply(butBrowse, d.butBrowse);
  apply(Label12, d.Label12);
  // The order of the two Append calls gives the members their indexes: 0 is the default folder, 1
  // a chosen one. RadioButton1_Action and Event_Open rely on those numbers.
  apply(RadioButton1.Append(*this), d.RadioButton1_0);
  apply(RadioButton1.Append(*this), d.RadioButton1_1);
  apply(Label00001, d.Label00001);
  apply(txtMainLibrary, d.txtMainLibrary);
  apply(butBrowse1, d.butBrowse1);
  apply(Label13, d.Label13);
  apply(Label14, d.Label14);
  // A table row holds pointers to members, so `this->*c.box` is the live control and `d.*c.design`
  // its design entry. A new row is thereby styled, loaded and stored without further code here.
  for (const CheckBoxSetting& c : checkBoxSettings()) apply(this->*c.box, d.*c.design);
  for (const NumberSetting& n : numberSettings()) apply(this->*n.field, d.*n.design);

  // Handlers are bound once the design values are in, so building raises none.
  PushButton1.Action = [this] { PushButton1_Action(); };
  BevelButton1.Action = [this] { BevelButton1_Action(); };
  for (const CheckBoxSetting& c : checkBoxSettings()) {
    fw::CheckBox& box = this->*c.box;
    // The row is captured by copy and the box by reference; the box is a member of this window, so
    // it lives as long as the handler that refers to it.
    box.Action = [this, &box, c] {
      general::setPreferenceText(QString::fromLatin1(c.tag),
                                 box.Value() ? QStringLiteral("1") : QStringLiteral("0"));
      // Runs after the preference has been written, so a `changed` handler already finds the new
      // value stored.
      if (c.changed) (this->*c.changed)();
    };
  }
  popRender.Change = [this] { popRender_Change(); };
  sldBuffer.ValueChanged = [this] { sldBuffer_ValueChanged(); };
  txtLibrary.TextChange = [this] { txtLibrary_TextChange(); };
  txtMainLibrary.TextChange = [this] { txtMainLibrary_TextChange(); };
  butBrowse.Action = [this] { butBrowse_Action(); };
  butBrowse1.Action = [this] { butBrowse1_Action(); };
  for (int i = 0; i < RadioButton1.Count(); ++i) {
    fw::RadioButton& member = RadioButton1(i);
    member.Action = [this, &member] {
      // Both members change when the choice moves: the handler runs for the one selected.
      if (member.Value()) RadioButton1_Action(member.Index());
    };
  }
  Label14.MouseDown = [this](int x, int y) { return Label14_MouseDown(x, y); };
  Label14.MouseUp = [this](int x, int y) { Label14_MouseUp(x, y); };
  for (const ShortcutButton& b : shortcutButtons()) {
    // Copies the pointer out of the row, so the handler holds the address of the shared key
    // property itself and captureKey can write straight to it.
    int64_t* key = b.key;
    (this->*b.button).Action = [this, key] { captureKey(*key); };
  }
}

void frmPrefs::Event_Open() {
  windowPlacement::centreOnMainWindow(*this);
  if (general::boolAppStore) chkMediaKeys.setVisible(false);
  // Only the exact text "1" ticks a box; an empty or different text leaves it clear.
  for (const CheckBoxSetting& c : checkBoxSettings()) {
    (this->*c.box)
        .setValue(general::preferenceText(QString::fromLatin1(c.tag)) == QLatin1String("1"));
  }
  // Called directly so that the path field and its Browse button match the box even if setting its
  // value raised no Action.
  chkExternal_Action();
  for (const NumberSetting& n : numberSettings()) {
    (this->*n.field).setText(general::preferenceText(QString::fromLatin1(n.tag)));
  }
  txtLibrary.setText(general::strLibLocation);
  popRender.setListIndex(playerModule::boolUseNewRender ? 1 : 0);

  // The slider holds the value within its range; its label follows it even when
  // setting it changed nothing.
  sldBuffer.setValue(static_cast<int>(
      std::clamp<int64_t>(general::intBuffer, sldBuffer.Minimum(), sldBuffer.Maximum())));
  // Besides the label, this writes the clamped number back to general::intBuffer: a stored 2500
  // becomes 2000 just by opening the window, given the slider's range of 1200 to 2000.
  sldBuffer_ValueChanged();

  txtMainLibrary.setText(general::fileLibrary.NativePath());
  const int member = sameFolder(general::fileLibrary, general::defaultLibraryFolder()) ? 0 : 1;
  RadioButton1(member).setValue(true);
  RadioButton1_Action(member);
  // Must come after RadioButton1_Action, which for member 0 puts the default folder into
  // fileKeepLibrary. Ending with the folder in use means "OK" sees no change unless the user makes
  // one.
  fileKeepLibrary = general::fileLibrary;

  // The keys are set up before populateKeys turns them into button captions.
  general::setupKeys();
  populateKeys();

  windowPlacement::dimMainWindow();
}

bool frmPrefs::Event_CancelClose() {
  // Set by PushButton1_Action just before its own Close(), so that close is let through instead of
  // running "OK" a second time.
  if (mClosingByOK) return false;
  // The window has no close box and no Cancel: a close asked by the window
  // manager takes the only way out there is, "OK" (which may keep the window
  // open for its restart question).
  PushButton1_Action();
  // The close that was asked for is refused in either case: "OK" has already closed the window
  // itself, or the user chose Cancel and it stays open.
  return true;
}

int64_t frmPrefs::jumpSeconds(const QString& text) {
  // No upper bound: the field takes two characters.
  const double v = std::trunc(fw::Val(text));
  // The fraction is cut off first, so 0.9 becomes 0 and gives 5, while 7.9 gives 7. NaN is tested
  // by name because it would pass the `< 1` comparison. The 1e9 cap below keeps the conversion to
  // an integer defined even for infinity.
  if (std::isnan(v) || v < 1) return 5;
  return static_cast<int64_t>(std::min(v, 1e9));
}

int64_t frmPrefs::countdownSeconds(const QString& text) {
  const double v = std::trunc(fw::Val(text));
  if (std::isnan(v) || v < 1) return 3;
  // The comparison is made on the double, before the conversion, so a huge or infinite value also
  // ends at 99. Examples: 0 gives 3, 4.7 gives 4, 150 gives 99.
  return v > 99 ? 99 : static_cast<int64_t>(v);
}

bool frmPrefs::sameFolder(const fw::FolderItem& a, const fw::FolderItem& b) {
  // Compares path text without asking the disk, so a folder spelt with other capitals raises no
  // restart question in PushButton1_Action.
  return a.NativePath().compare(b.NativePath(), Qt::CaseInsensitive) == 0;
}

void frmPrefs::PushButton1_Action() {
  bool restart = false;
  // Asked before anything is stored: on Cancel the method returns with the numeric fields unread,
  // the preferences unsaved and the window open.
  if (!sameFolder(fileKeepLibrary, general::fileLibrary)) {
    const int answer = fw::MsgBox(
        QStringLiteral("You have changed your library location. You will need to restart "
                       "Cantavo to finalise this change.\n\n"
                       "Click OK to close Cantavo now or Cancel to edit the location again."),
        fw::MsgBoxStyle::OKCancel + fw::MsgBoxStyle::Question, QString(), widget());
    if (answer != fw::MsgBoxAnswer::OK) return;
    general::fileLibrary = fileKeepLibrary;
    // Folder and bookmark are replaced together and ahead of savePrefs(), so both already name the
    // new location when the preferences are saved.
    general::strLibraryBookmark = securityScopedBookmarks::createBookmarkData(fileKeepLibrary);
    restart = true;
  }
  // Stores the number `read` returns, not the typed text: a jump field holding "0" is stored as
  // "5". Hidden count-down fields pass through here as well.
  for (const NumberSetting& n : numberSettings()) {
    general::setPreferenceText(QString::fromLatin1(n.tag),
                               QString::number(n.read((this->*n.field).Text())));
  }
  general::savePrefs();
  mClosingByOK = true;
  // Past this call the method uses just the local `restart` and file-level or global functions,
  // not the window's members.
  Close();
  // The new library is used from the next start: end the way the main window's
  // close does (dirty playlist saved, Temp emptied, exit status 0).
  if (restart) gQuitForRestart ? gQuitForRestart() : requestShutdown();
}

void frmPrefs::BevelButton1_Action() {
  // Comes first so that the folder named in the question has been through the folder check.
  general::checkCreateFolders();
  const fw::FolderItem cache = general::cacheFolder();
  const int answer =
      fw::MsgBox(QStringLiteral("This will remove all files in the folder:\n\n") +
                     cache.NativePath() + QStringLiteral("\n\nDo you wish to continue?"),
                 fw::MsgBoxStyle::YesNo + fw::MsgBoxStyle::Question, QString(), widget());
  if (answer != fw::MsgBoxAnswer::Yes) return;
  // Only what lies directly in the folder goes, last first; a folder that is
  // itself a link is left alone, so nothing outside it is touched.
  if (!cache.IsAlias() && cache.IsFolder()) {
    // Item numbers start at 1. With three entries the loop visits 3, 2, 1, so a deletion does not
    // renumber those still to come; counting upwards would skip entries.
    for (int i = cache.Count(); i >= 1; --i) {
      fw::FolderItem item = cache.Item(i);
      // The alias test lets a link be deleted even when Exists() is false for it.
      if (item.Exists() || item.IsAlias()) item.Delete();
    }
  }
  modReusableMethods::debug(QStringLiteral("Waveform cache emptied"));
}

void frmPrefs::chkExternal_Action() {
  txtLibrary.setEnabled(chkExternal.Value());
  butBrowse.setEnabled(chkExternal.Value());
}

void frmPrefs::popRender_Change() { playerModule::boolUseNewRender = popRender.ListIndex() == 1; }

void frmPrefs::sldBuffer_ValueChanged() {
  general::intBuffer = sldBuffer.Value();
  Label11.setText(QString::number(sldBuffer.Value()) + QStringLiteral(" frames"));
}

void frmPrefs::txtLibrary_TextChange() { general::strLibLocation = txtLibrary.Text(); }

void frmPrefs::butBrowse_Action() {
  const fw::FolderItem file = fw::showOpenFileDialog(QString());
  if (!file.IsValid()) return;
  // The path is not assigned to general::strLibLocation here; that is the work of the field's
  // TextChange handler. The bookmark has no such handler and is set directly.
  txtLibrary.setText(file.NativePath());
  general::strLibBookmark = securityScopedBookmarks::createBookmarkData(file);
}

void frmPrefs::butBrowse1_Action() {
  const fw::FolderItem folder = fw::selectFolder();
  if (!folder.IsValid()) return;
  // Notes the choice without touching general::fileLibrary; the bookmark too is left for "OK".
  fileKeepLibrary = folder;
  txtMainLibrary.setText(folder.NativePath());
}

void frmPrefs::RadioButton1_Action(int /*index*/) {
  if (RadioButton1(0).Value()) {
    txtMainLibrary.setEnabled(false);
    butBrowse1.setEnabled(false);
    fileKeepLibrary = general::defaultLibraryFolder();
    txtMainLibrary.setText(fileKeepLibrary.NativePath());
  } else {
    // fileKeepLibrary is left alone here, so after a move from member 0 it still names the default
    // folder until butBrowse1_Action picks another.
    txtMainLibrary.setEnabled(true);
    butBrowse1.setEnabled(true);
  }
}

// Claims the press and does nothing more; the folder is opened on release, in Label14_MouseUp.
bool frmPrefs::Label14_MouseDown(int /*x*/, int /*y*/) { return true; }

void frmPrefs::Label14_MouseUp(int /*x*/, int /*y*/) {
  // The folder that holds the library in use, not one chosen in the window.
  sys::Launch(general::fileLibrary.Parent());
}
