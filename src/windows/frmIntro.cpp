#include "windows/frmIntro.h"

#include "app/general.h"
#include "mainwindow/frmNewMain.h"

frmIntro::frmIntro() {
  setTitle(QStringLiteral("Welcome to Cantavo 2"));
  setWidth(640);
  setHeight(540);
}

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
