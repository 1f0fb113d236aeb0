/*
 * Shows a fixed explanation with a web address under it and an OK button. The constructor does
 * nearly all the work: it applies the design table, asks makersWebServer for the address to
 * display and connects the handlers, so that Event_Open only has to place the window. A click on
 * the address is claimed on the press and acted on at the release.
 */
#include "windows/frmImporterDetails.h"

#include "platform/framework/Design.h"
#include "platform/system/ShowURL.h"
#include "windows/makersWebServer.h"
#include "windows/windowPlacement.h"

namespace frmImporterDetailsDesign {

using namespace fw::design;

struct Design {
  Label Label1;
  Label txtVersion1;
  PushButton BevelButton1;
};

// txtVersion1 has no text here because its address comes from makersWebServer. The button is
// centred: 147 on its left, 101 wide, 148 on its right, 396 in all.
inline constexpr Design kDesign{
    .Label1 = {.place = {"Label1", "", {20, 20, 356, 149}},
               .text = "Due to the Mac App Store security sandbox requirements, we are unable to "
                       "offer this functionality within the App Store version of Cantavo.\n\n"
                       "We do however offer a separate downloadable app that will import your "
                       "old Cantavo playlist.\n\n"
                       "Find out more by clicking the URL below.",
               .multiline = true},
    .txtVersion1 = {.place = {"txtVersion1", "", {0, 167, 396, 26}},
                    .textSize = 14,
                    .textColor = 0x001CEC,
                    .align = Align::Center},
    .BevelButton1 = {.place = {"BevelButton1", "", {147, 207, 101, 25}}, .caption = "OK"},
};

}  // namespace frmImporterDetailsDesign

frmImporterDetails::frmImporterDetails() {
  const auto& d = frmImporterDetailsDesign::kDesign;
  setFrame(Frame::Floating);
  setTitle(QStringLiteral("Import Cantavo Playlist"));
  setBounds(Left(), Top(), 396, 244);
  setResizeable(false);
  fw::design::apply(Label1, d.Label1);
  fw::design::apply(txtVersion1, d.txtVersion1);
  fw::design::apply(BevelButton1, d.BevelButton1);
  txtVersion1.setText(makersWebServer::pageURL(makersWebServer::Page::playlistImporter));
  txtVersion1.MouseDown = [this](int x, int y) { return txtVersion1_MouseDown(x, y); };
  txtVersion1.MouseUp = [this](int x, int y) { txtVersion1_MouseUp(x, y); };
  BevelButton1.Action = [this] { BevelButton1_Action(); };
}

void frmImporterDetails::Event_Open() { windowPlacement::centreOnMainWindow(*this); }

bool frmImporterDetails::txtVersion1_MouseDown(int /*x*/, int /*y*/) { return true; }

// The address is asked for again rather than read back from the label, so the label's text serves
// for display only. Both calls name the same page and must be changed together.
void frmImporterDetails::txtVersion1_MouseUp(int /*x*/, int /*y*/) {
  sys::ShowURL(makersWebServer::pageURL(makersWebServer::Page::playlistImporter));
}

void frmImporterDetails::BevelButton1_Action() { Close(); }
