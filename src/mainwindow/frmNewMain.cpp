#include "mainwindow/frmNewMain.h"

#include "app/App.h"
#include "app/general.h"

#include <QWidget>

namespace {
frmNewMain* gInstance = nullptr;
}

frmNewMain::frmNewMain() {
  setTitle(QStringLiteral("Cantavo 2"));
  widget()->resize(1100, 700);
}

frmNewMain& frmNewMain::instance() {
  if (gInstance == nullptr) {
    auto* window = new frmNewMain;  // deletes itself after closing
    gInstance = window;
    window->setOnClosed([window] {
      if (gInstance == window) gInstance = nullptr;
    });
    window->Open();
    return *window;
  }
  return *gInstance;
}

frmNewMain* frmNewMain::existing() { return gInstance; }

void frmNewMain::setTheme(int64_t) {
  general::boolThemeSet = false;
  general::intFocus = 1;
  general::libListboxColor = general::boolIsDarkMode ? QColor(0xE4, 0xE8, 0xED) : QColor(0xF2, 0xF1, 0xF3);
  general::boolThemeSet = true;
}

void frmNewMain::setThemeNoFocus(int64_t) {
  general::boolThemeSet = false;
  general::intFocus = 0;
  general::libListboxColor = QColor(0xEB, 0xEB, 0xEB);
  general::boolThemeSet = true;
}

void frmNewMain::Event_Open() {
  general::intCurrentPlay = -1;
  general::boolDirty = false;
  general::intQuality = 4;
  general::intQualityList = {0, 32, 64, 96, 127};
  general::intCurrentTime = 348.0;
  general::intCurrentPlayPosition = 0.0;
  general::boolPopulating = false;
  general::boolPlaying = false;
  general::intLastWidth = 0;
  general::intRepeat = 0;
  general::loopFill = {QColor(0xC3, 0x00, 0x00), QColor(0x20, 0x51, 0xB6), QColor(0x3A, 0xA2, 0x24),
                       QColor(0xF6, 0xCF, 0x2E), QColor(0xEC, 0x78, 0x24)};
  general::loopBorder = {QColor(0x87, 0x01, 0x0B), QColor(0x0F, 0x29, 0x60), QColor(0x28, 0x7A, 0x1A),
                         QColor(0x92, 0x7B, 0x1C), QColor(0xB2, 0x5A, 0x1C)};
  general::boolInit = false;
}

void frmNewMain::Event_Close() {
  // Closing the main window ends the program.
  app().Quit();
}

void frmNewMain::Event_Activate() {
  general::boolHasFocus = true;
  setTheme(general::intActiveTheme);
}
