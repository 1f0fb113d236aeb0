/*
 * Shows the welcome window on request and otherwise passes straight on to the main window.
 * Event_Open decides by general::boolManualShow, which has to be set before the window is opened:
 * either the window closes itself, or it is placed, given its pictures and kept. Each close runs
 * through Event_Close into handOverToMainWindow, which opens the main window. openAtStart takes
 * the same decision before a window is built and calls handOverToMainWindow directly when none is
 * wanted. The check box writes its state to the preferences as soon as it is clicked.
 */
#include "windows/frmIntro.h"

#include "app/general.h"
#include "app/generalPrefs.h"
#include "app/mainWindowView.h"
#include "app/modPrefs.h"
#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "controls/controlDesigns.h"
#include "platform/framework/Design.h"
#include "windows/windowPlacement.h"

namespace frmIntroDesign {

using namespace fw::design;
using controlDesigns::RetinaImage;

// The members stand in the order in which kDesign names them, Label17 before Label16 included:
// designated initialisers must follow the order of declaration, so moving a member here means
// moving its entry there.
struct Design {
  CheckBox chkShow;
  PushButton butClose;
  RetinaImage retinaImage1;
  Label Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11,
      Label12, Label13, Label14, Label15;
  RetinaImage retinaImage2, retinaImage3, retinaImage4, retinaImage5, retinaImage6, retinaImage7;
  Label Label17, Label16;
  RetinaImage retinaImage8;
  Label Label18, Label19;
};

// These greys suit a light window. dressForShowing subtracts each channel from 255 on a dark one,
// which turns 0x757575 into 0x8A8A8A, 0x1E1E1E into 0xE1E1E1 and 0x4B4B4B into 0xB4B4B4.
constexpr Rgb kGrey = 0x757575;
constexpr Rgb kDark = 0x1E1E1E;
constexpr Rgb kNote = 0x4B4B4B;

constexpr Label title(const char* name, Rect r, const char* text) {
  return {.place = {name, "", r}, .text = text, .textSize = 14, .textColor = kDark, .bold = true};
}
// Unlike a title, a note is multiline, so a text wider than its column wraps within the 40 units
// of height that the entries below give it.
constexpr Label note(const char* name, Rect r, const char* text) {
  return {.place = {name, "", r}, .text = text, .textColor = kNote, .multiline = true};
}
// Only the place is fixed here; the pictures are set in dressForShowing, so a window that closes
// itself at once never asks for them.
constexpr RetinaImage icon(const char* name, Rect r) { return {.place = {name, "", r}}; }

// The feature titles and notes run to the width of their column and the
// notes to two lines: the texts were fitted to a narrower face than the
// system font here, in which they would be cut short.
inline constexpr Design kDesign{
    .chkShow = {.place = {"chkShow", "", {15, 509, 356, 20}},
                .caption = "Always show this window when Cantavo 2 starts"},
    .butClose = {.place = {"butClose", "", {548, 509, 80, 20}},
                 .caption = "Close",
                 .isDefault = true},
    .retinaImage1 = icon("retinaImage1", {15, 14, 128, 128}),
    .Label1 = {.place = {"Label1", "", {162, 29, 178, 25}},
               .text = "WELCOME TO",
               .textSize = 16,
               .textColor = kGrey},
    .Label2 = {.place = {"Label2", "", {161, 50, 413, 70}},
               .text = "Cantavo 2",
               .textSize = 60,
               .textColor = kDark},
    .Label3 = {.place = {"Label3", "", {15, 267, 254, 21}},
               .text = "What's New in Version 1.2",
               .textSize = 18,
               .textColor = kDark},
    .Label4 = title("Label4", {68, 318, 245, 21}, "Full EQ"),
    .Label5 = title("Label5", {375, 379, 253, 21}, "Retina Ready Interface"),
    .Label6 = title("Label6", {68, 379, 245, 21}, "Pro Theme"),
    .Label7 = title("Label7", {375, 318, 253, 21}, "Stop Band Filter"),
    .Label8 = title("Label8", {68, 440, 245, 21}, "Play and Track Countdown"),
    .Label9 = title("Label9", {375, 440, 253, 21}, "Increased Loop Accuracy"),
    .Label10 = note("Label10", {68, 338, 245, 40}, "10 band graphic EQ complete with presets."),
    .Label11 = note("Label11", {375, 399, 253, 40}, "Beautiful high resolution Retina interface."),
    .Label12 =
        note("Label12", {375, 338, 253, 40}, "Filter out selected frequencies within a track."),
    .Label13 = note("Label13", {68, 399, 245, 40}, "User selectable 'Pro' dark theme."),
    .Label14 = note("Label14", {68, 460, 245, 40}, "Countdowns are no longer just for loops."),
    .Label15 = note("Label15", {375, 460, 253, 40}, "Looping is now more consistent and accurate."),
    .retinaImage2 = icon("retinaImage2", {15, 319, 42, 42}),
    .retinaImage3 = icon("retinaImage3", {15, 380, 42, 42}),
    .retinaImage4 = icon("retinaImage4", {322, 319, 42, 42}),
    .retinaImage5 = icon("retinaImage5", {322, 380, 42, 42}),
    .retinaImage6 = icon("retinaImage6", {15, 441, 42, 42}),
    .retinaImage7 = icon("retinaImage7", {322, 441, 42, 42}),
    .Label17 = title("Label17", {375, 257, 253, 21}, "M4A Audio Export"),
    .Label16 =
        note("Label16", {375, 277, 253, 40}, "Export your pitch shifted tracks in M4A format."),
    .retinaImage8 = icon("retinaImage8", {322, 258, 42, 42}),
    .Label18 = {.place = {"Label18", "", {15, 152, 254, 21}},
                .text = "What's New in Version 1.3",
                .textSize = 18,
                .textColor = kDark},
    .Label19 = {.place = {"Label19", "", {20, 185, 612, 62}},
                .text =
                    "1.3 is mainly an \u2018under the hood\u2019 upgrade of Cantavo 2 converting "
                    "it to a 64-bit app, along with several bug fixes.  Also included are "
                    "tweaks to fix some last minute High Sierra issues.\n"
                    "The next update will concentrate on new features and is currently in the "
                    "works.",
                .multiline = true},
};

}  // namespace frmIntroDesign

// Applies the light-window design and connects the two handlers. The colours set here are what
// dressForShowing later starts from, and the picture controls are still empty when this returns.
frmIntro::frmIntro() {
  using namespace frmIntroDesign;
  const Design& d = kDesign;
  setFrame(Frame::MovableModal);
  setTitle(QStringLiteral("Welcome to Cantavo 2"));
  setBounds(Left(), Top(), 640, 540);
  setResizeable(false);
  fw::design::apply(chkShow, d.chkShow);
  fw::design::apply(butClose, d.butClose);
  controlDesigns::apply(retinaImage1, d.retinaImage1);
  // Only the first entry names std::pair: it fixes the element type, and the bare braces after it
  // convert to that. The entries hold pointers, so the loop works on the window's own labels and
  // not on copies. A label added to the design must be added here too, or it gets no place or
  // text.
  for (auto [label, design] : {std::pair{&Label1, &d.Label1},
                               {&Label2, &d.Label2},
                               {&Label3, &d.Label3},
                               {&Label4, &d.Label4},
                               {&Label5, &d.Label5},
                               {&Label6, &d.Label6},
                               {&Label7, &d.Label7},
                               {&Label8, &d.Label8},
                               {&Label9, &d.Label9},
                               {&Label10, &d.Label10},
                               {&Label11, &d.Label11},
                               {&Label12, &d.Label12},
                               {&Label13, &d.Label13},
                               {&Label14, &d.Label14},
                               {&Label15, &d.Label15},
                               {&Label17, &d.Label17},
                               {&Label16, &d.Label16},
                               {&Label18, &d.Label18},
                               {&Label19, &d.Label19}}) {
    fw::design::apply(*label, *design);
  }
  // The picture controls need a loop of their own because their design type differs and is applied
  // by controlDesigns. retinaImage1 has been dealt with above.
  for (auto [control, design] : {std::pair{&retinaImage2, &d.retinaImage2},
                                 {&retinaImage3, &d.retinaImage3},
                                 {&retinaImage4, &d.retinaImage4},
                                 {&retinaImage5, &d.retinaImage5},
                                 {&retinaImage6, &d.retinaImage6},
                                 {&retinaImage7, &d.retinaImage7},
                                 {&retinaImage8, &d.retinaImage8}}) {
    controlDesigns::apply(*control, *design);
  }
  chkShow.Action = [this] { chkShow_Action(); };
  butClose.Action = [this] { butClose_Action(); };
}

// Event_Open calls this once, after the constructor has applied the design colours. A second call
// on the same dark window would mirror the label colours back, since 255 - (255 - 30) is 30 again.
void frmIntro::dressForShowing() {
  using pictures::PicturePtr;
  // Each control is paired with the functions for its normal and its double-resolution picture.
  // The table holds the functions themselves, so no picture is fetched until the loop below calls
  // them.
  const std::pair<retinaImage*, std::pair<PicturePtr (*)(), PicturePtr (*)()>> icons[] = {
      {&retinaImage1, {pictures::icon_128x128, pictures::icon_128x128x2}},
      {&retinaImage2, {pictures::eq, pictures::eqX2}},
      {&retinaImage3, {pictures::retina, pictures::retinaX2}},
      {&retinaImage4, {pictures::drop, pictures::dropX2}},
      {&retinaImage5, {pictures::hd, pictures::hdX2}},
      {&retinaImage6, {pictures::loopplay1, pictures::loopplayX21}},
      {&retinaImage7, {pictures::loopac, pictures::loopacX2}},
      {&retinaImage8, {pictures::export_, pictures::exportX2}},
  };
  // The feature icons are drawn in black: on a dark window they get copies in
  // the light grey of the texts (the shared pictures stay as they are).
  const bool dark = general::boolIsDarkMode;
  // Gives back the picture itself on a light window, and also when it is null, so that image() is
  // never called through a null pointer. Otherwise the result is a tinted copy that belongs to the
  // control's use alone.
  const auto forWindow = [dark](const PicturePtr& picture) -> PicturePtr {
    if (!dark || !picture) return picture;
    auto copy = std::make_shared<fw::Picture>(picture->image());
    // 0xE1 is 255 - 0x1E, so the icons take the same light grey that the mirroring below gives the
    // titles.
    drawingKit::tintIcon(*copy, QColor(0xE1, 0xE1, 0xE1));
    return copy;
  };
  for (const auto& [control, pair] : icons) {
    const bool appIcon = control == &retinaImage1;  // in its own colours
    control->setImage(appIcon ? pair.first() : forWindow(pair.first()));
    control->setRetinaImage(appIcon ? pair.second() : forWindow(pair.second()));
  }
  // The design's greys are for a light window; on a dark one each becomes
  // its mirror image, so the texts keep their contrast.
  if (dark) {
    // Label19 is left out because its design sets no textColor: it does not carry one of the greys
    // that need mirroring. Any label given a fixed grey in kDesign belongs in this list.
    for (fw::Label* label :
         {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10,
          &Label11, &Label12, &Label13, &Label14, &Label15, &Label17, &Label16, &Label18}) {
      const QColor c = label->TextColor();
      label->setTextColor(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
    }
  }
}

// With boolShowIntro cleared first, the test below rests on boolManualShow alone.
void frmIntro::Event_Open() {
  general::boolShowIntro = false;
  if (!general::boolShowIntro && !general::boolManualShow) {
    Close();
    // Leaving here keeps the main window from being dimmed and the pictures from being loaded for
    // a window that is already closing.
    return;
  }
  windowPlacement::dimMainWindow();
  windowPlacement::centreOnScreenOfCorner(*this);
  chkShow.setValue(general::boolShowIntro);
  dressForShowing();
  // A request counts for one opening only: the flag is cleared once it has been honoured, so the
  // next opening needs it set again.
  general::boolManualShow = false;
}

// Must keep to the same decision as Event_Open: a change to the conditions or effects there has to
// be made here as well, or start-up and an ordinary opening will differ.
void frmIntro::openAtStart() {
  if (general::boolManualShow) {
    instance();  // stays open
    return;
  }
  // What the opening of a window that closes itself at once does, then its close.
  general::boolShowIntro = false;
  handOverToMainWindow();
}

void frmIntro::Event_Close() { handOverToMainWindow(); }

// Static, so that openAtStart can run it without a window. The flag is cleared before the main
// window opens, so whatever that opening runs already finds it False.
void frmIntro::handOverToMainWindow() {
  general::boolIntroWindow = false;
  mainWindowView::open();
}

// The new state holds in memory even if storing it fails; a failed write is only logged and the
// user is not told. The value is written as the text of a number, made by boolToInt.
void frmIntro::chkShow_Action() {
  general::boolShowIntro = chkShow.Value();
  general::checkCreateFolders();
  if (!modPrefs::prefsWrite(QStringLiteral("Intro"),
                            QString::number(modReusableMethods::boolToInt(general::boolShowIntro)),
                            general::prefsFile(), QString())) {
    modReusableMethods::debug(QStringLiteral("Error writing Intro to prefs"));
  }
}

void frmIntro::butClose_Action() { Close(); }
