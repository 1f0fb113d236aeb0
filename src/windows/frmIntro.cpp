#include "windows/frmIntro.h"

#include "app/general.h"
#include "mainwindow/frmNewMain.h"

namespace {
frmIntro* gInstance = nullptr;
}

frmIntro::frmIntro() {
  setTitle(QStringLiteral("Welcome to Cantavo 2"));
  setWidth(640);
  setHeight(540);
}

frmIntro& frmIntro::instance() {
  if (gInstance == nullptr) {
    auto* window = new frmIntro;  // deletes itself after closing
    gInstance = window;
    window->setOnClosed([window] {
      if (gInstance == window) gInstance = nullptr;
    });
    window->Open();  // may close the window again at once
    return *window;
  }
  return *gInstance;
}

frmIntro* frmIntro::existing() { return gInstance; }

void frmIntro::Event_Open() {
  general::boolShowIntro = false;
  if (!general::boolShowIntro && !general::boolManualShow) {
    Close();
    return;
  }
  general::boolManualShow = false;
}

void frmIntro::Event_Close() {
  general::boolIntroWindow = false;
  frmNewMain::instance().Show();
}
