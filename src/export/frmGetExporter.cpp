/*
 * Builds and runs the small modal prompt for the audio export component's download. The
 * constructor applies a compile-time table of places, texts and fonts to the controls, adds the
 * button's colours and connects its click. Event_Open relies on that having run: in dark mode it
 * derives light colours from the ones the controls already hold. A click hands the component's
 * page to the system and closes the window.
 */
#include "export/frmGetExporter.h"

#include "app/general.h"
#include "app/pictures.h"
#include "controls/controlDesigns.h"
#include "platform/framework/Design.h"
#include "platform/system/ShowURL.h"
#include "windows/makersWebServer.h"
#include "windows/windowPlacement.h"

namespace frmGetExporterDesign {

using namespace fw::design;

struct Design {
  controlDesigns::RetinaImage retinaImage1;
  Label Label1;
  Label Label2;
  controlDesigns::FlatButton butDownload;
};

// The rectangles are left, top, width and height: Label1 ends at 70 + 386 = 456, as does Label2 at
// 16 + 440.
inline constexpr Design kDesign{
    .retinaImage1 = {.place = {"retinaImage1", "", {16, 16, 42, 42}, kLockNone, true, 0},
                     .image = pictures::export1,
                     .retinaImage = pictures::exportX21},
    .Label1 = {.place = {"Label1", "", {70, 16, 386, 42}, kLockNone, true, 1},
               .text = "Download M4A Audio Export Component",
               .font = "Helvetica Neue",
               .textSize = 16,
               .textColor = 0x1E1E1E,
               .bold = true},
    .Label2 = {.place = {"Label2", "", {16, 68, 440, 52}, kLockNone, true, 2},
               .text = "In order to export your tracks you need to download our Audio Export "
                       "Component.  This is available for FREE from our website.  Please click "
                       "the button below.",
               .font = "Helvetica Neue",
               .textColor = 0x4B4B4B,
               .multiline = true},
    .butDownload = {.place = {"butDownload", "", {160, 124, 157, 41}, kLockNone, true, 3},
                    .caption = "Download Now",
                    .fontName = "Lucida Grande",
                    .fontSize = 16,
                    .fontBold = true,
                    .borderRadius = 5,
                    .useShadow = false},
};

// Leaves 20 to the right of the labels (476 - 456), and kHeight 20 below the button (185 - 124 -
// 41).
constexpr int kWidth = 476;
constexpr int kHeight = 185;

}  // namespace frmGetExporterDesign

frmGetExporter::frmGetExporter() {
  const auto& d = frmGetExporterDesign::kDesign;
  setFrame(Frame::MovableModal);
  setTitle(QStringLiteral("Install Export Library"));
  setBounds(Left(), Top(), frmGetExporterDesign::kWidth, frmGetExporterDesign::kHeight);
  setResizeable(false);
  controlDesigns::apply(retinaImage1, d.retinaImage1);
  fw::design::apply(Label1, d.Label1);
  fw::design::apply(Label2, d.Label2);
  controlDesigns::apply(butDownload, d.butDownload);
  butDownload.setGradientStart(fw::design::colour(0xF44430));
  butDownload.setGradientEnd(fw::design::colour(0xD52315));
  butDownload.setGradientStartHighlight(fw::design::colour(0xFB3735));
  butDownload.setGradientEndHighlight(fw::design::colour(0xE60E1C));
  butDownload.setBorderColor(fw::design::colour(0x1A1A1A));
  butDownload.setBorderShadowColor(fw::design::colour(0xD62315));
  butDownload.setValue(false);
  butDownload.setImageColor(fw::design::colour(0xFFFFFF));
  butDownload.setImageColorHighlight(fw::design::colour(0xFFFFFF));
  butDownload.setLatchedImageColour(fw::design::colour(0xFFFFFF));
  // The button is a member of this window, so the captured pointer stays good as long as the
  // button does.
  butDownload.Click = [this] { butDownload_Click(); };
}

void frmGetExporter::Event_Open() {
  // Shown by the caller (modally) once placed.
  windowPlacement::centreOnMainWindow(*this, 30);
  // The design's dark texts and black icon are for a light window; on a dark
  // one the texts take their mirror greys and the icon a light copy.
  if (general::boolIsDarkMode) {
    // Label1's 0x1E1E1E is 30 a channel and becomes 225, or 0xE1E1E1, the same grey the icon is
    // tinted with below; Label2's 0x4B4B4B (75) becomes 180.
    for (fw::Label* label : {&Label1, &Label2}) {
      const QColor c = label->TextColor();
      label->setTextColor(QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()));
    }
    // Pairs each resolution's picture with its own setter, so that one loop body serves both.
    for (const auto& [picture, set] :
         {std::pair{retinaImage1.image(), &retinaImage::setImage},
          std::pair{retinaImage1.retinaPicture(), &retinaImage::setRetinaImage}}) {
      if (!picture) continue;
      // The tint goes onto a new picture, not the one the control took from the design.
      auto copy = std::make_shared<fw::Picture>(picture->image());
      drawingKit::tintIcon(*copy, QColor(0xE1, 0xE1, 0xE1));
      (retinaImage1.*set)(copy);
    }
  }
}

// The window closes whatever comes of ShowURL, whose outcome is not looked at here.
void frmGetExporter::butDownload_Click() {
  sys::ShowURL(makersWebServer::pageURL(makersWebServer::Page::exportComponent));
  Close();
}
