#include "windows/frmUpdate.h"

#include "app/general.h"
#include "platform/framework/Design.h"
#include "platform/framework/DesktopHabits.h"
#include "windows/makersWebServer.h"
#include "windows/updateCheck.h"
#include "windows/windowPlacement.h"

namespace frmUpdateDesign {

using namespace fw::design;

struct Design {
  Timer Timer1;
  Label StaticText1;
  Label StaticText2;
  PushButton PushButton1;
};

inline constexpr Design kDesign{
    .Timer1 = {"Timer1", updateCheck::kDelayMs},
    .StaticText1 = {.place = {"StaticText1", "", {20, 14, 282, 39}},
                    .text = updateCheck::kChecking,
                    .multiline = true},
    .StaticText2 = {.place = {"StaticText2", "", {20, 56, 282, 19}, kLockLT, false},
                    .text = "Click here to view details",
                    .textColor = 0x0004D8,
                    .align = Align::Center},
    .PushButton1 = {.place = {"PushButton1", "", {112, 52, 99, 27}, kLockLT, false},
                    .caption = "OK"},
};

}  // namespace frmUpdateDesign

frmUpdate::frmUpdate() {
  const auto& d = frmUpdateDesign::kDesign;
  setFrame(Frame::Floating);
  setTitle(QStringLiteral("Update Check"));
  setBounds(Left(), Top(), 322, 95);
  setResizeable(false);
  fw::design::apply(Timer1, d.Timer1);
  fw::design::apply(StaticText1, d.StaticText1);
  fw::design::apply(StaticText2, d.StaticText2);
  fw::design::apply(PushButton1, d.PushButton1);
  fw::setLink(StaticText2, true);
  Timer1.Action = [this] { Timer1_Action(); };
  StaticText2.MouseDown = [this](int x, int y) { return StaticText2_MouseDown(x, y); };
  StaticText2.MouseUp = [this](int x, int y) { StaticText2_MouseUp(x, y); };
  http.Error = [this](int code) { http_Error(code); };
  PushButton1.Action = [this] { PushButton1_Action(); };
}

void frmUpdate::Event_Open() {
  Timer1.setRunMode(fw::Timer::RunModes::Single);
  StaticText2.setVisible(false);
  windowPlacement::centreOnScreenOfMainWindow(*this);
  windowPlacement::dimMainWindow();
}

void frmUpdate::Event_Close() {
  // A close in the first two seconds makes no request.
  Timer1.setRunMode(fw::Timer::RunModes::Off);
}

void frmUpdate::Timer1_Action() {
  // The event loop runs while the request waits, user input included, so the
  // window may be closed meanwhile: it stays in memory until this returns, and
  // a late result is dropped.
  fw::Window::KeepWhileBusy busy(*this);
  http.setYield(true);
  http.setMaximumBodySize(updateCheck::kMaximumBodySize);
  const fw::HTTPSocket::Response response =
      http.SendRequest(makersWebServer::versionFileURL(), updateCheck::kTimeoutSeconds * 1000);
  if (IsClosed()) {
    return;
  }
  if (!response.ok()) {
    http_Error(response.error);
    return;
  }
  const updateCheck::Result result = updateCheck::judge(response, general::strVersion);
  showResult(result.message, result.outcome == updateCheck::Outcome::UpdateAvailable);
}

bool frmUpdate::StaticText2_MouseDown(int /*x*/, int /*y*/) { return true; }

void frmUpdate::StaticText2_MouseUp(int /*x*/, int /*y*/) {
  // The window closes: a message that no browser took the page shows over the main window.
  makersWebServer::showPage(makersWebServer::Page::updates, QStringLiteral("page"), nullptr);
  Close();
}

void frmUpdate::http_Error(int /*errorCode*/) {
  showResult(QString::fromLatin1(updateCheck::kFailed), false);
}

void frmUpdate::PushButton1_Action() { Close(); }

void frmUpdate::showResult(const QString& message, bool link) {
  StaticText1.setText(message);
  StaticText2.setVisible(link);
  PushButton1.setVisible(!link);
}
