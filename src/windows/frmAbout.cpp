#include "windows/frmAbout.h"

#include "app/general.h"
#include "platform/framework/Design.h"
#include "platform/framework/DesktopHabits.h"
#include "windows/makersWebServer.h"
#include "windows/windowPlacement.h"

#include <QDate>

namespace frmAboutDesign {

using namespace fw::design;

struct Design {
  Label StaticText1;
  Label txtVersion;
  Label StaticText2;
  Label txtVersion1;
  PushButton BevelButton1;
};

// Places are x, y, width and height within the 230 by 204 window: the button, 101 wide at x 65,
// leaves 64 on its right and so sits centred. Labels without a text here get theirs from the
// constructor or Event_Open.
inline constexpr Design kDesign{
    .StaticText1 = {.place = {"StaticText1", "", {0, 11, 230, 22}},
                    .text = "Cantavo",
                    .textSize = 16,
                    .align = Align::Center,
                    .bold = true},
    .txtVersion = {.place = {"txtVersion", "", {0, 35, 230, 16}},
                   .textSize = 10,
                   .align = Align::Center},
    .StaticText2 = {.place = {"StaticText2", "", {0, 63, 230, 22}}, .align = Align::Center},
    .txtVersion1 = {.place = {"txtVersion1", "", {0, 86, 230, 16}},
                    .textSize = 10,
                    .textColor = 0x001CEC,
                    .align = Align::Center},
    .BevelButton1 = {.place = {"BevelButton1", "", {65, 161, 101, 25}}, .caption = "OK"},
};

// The first year of the copyright line.
constexpr int kFirstYear = 2017;

}  // namespace frmAboutDesign

frmAbout::frmAbout() {
  const auto& d = frmAboutDesign::kDesign;
  setFrame(Frame::Floating);
  setTitle(QStringLiteral("About Cantavo"));
  // Only the size is settled here; the position is kept until Event_Open centres the window.
  setBounds(Left(), Top(), 230, 204);
  setResizeable(false);
  fw::design::apply(StaticText1, d.StaticText1);
  fw::design::apply(txtVersion, d.txtVersion);
  fw::design::apply(StaticText2, d.StaticText2);
  fw::design::apply(txtVersion1, d.txtVersion1);
  fw::design::apply(BevelButton1, d.BevelButton1);
  fw::setLink(txtVersion1, true);
  txtVersion1.setText(makersWebServer::pageURL(makersWebServer::Page::product));
  txtVersion1.MouseDown = [this](int x, int y) { return txtVersion1_MouseDown(x, y); };
  txtVersion1.MouseUp = [this](int x, int y) { txtVersion1_MouseUp(x, y); };
  BevelButton1.Action = [this] { BevelButton1_Action(); };
}

QString frmAbout::copyrightLine(int year) {
  return QStringLiteral("Copyright \u00A9 %1-%2").arg(frmAboutDesign::kFirstYear).arg(year);
}

void frmAbout::Event_Open() {
  windowPlacement::centreOnMainWindow(*this);
  txtVersion.setText(QStringLiteral("Version: ") + general::strVersion);
  StaticText2.setText(copyrightLine(QDate::currentDate().year()));
  windowPlacement::dimMainWindow();
}

bool frmAbout::txtVersion1_MouseDown(int /*x*/, int /*y*/) { return true; }

void frmAbout::txtVersion1_MouseUp(int /*x*/, int /*y*/) {
  makersWebServer::showPage(makersWebServer::Page::product, QStringLiteral("page"), widget());
}

void frmAbout::BevelButton1_Action() { Close(); }
