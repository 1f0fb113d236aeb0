// The main window's keyboard shortcuts: a key no control took, matched against the
// shortcut table (src/app/shortcutTable.h) and run.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/shortcutTable.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/transportCommands.h"

#include <cmath>

bool frmNewMain::Event_KeyDown(const QString& key) {
  // Space and Return belong to a focused text entry (they type and end the entry) or a
  // focused button (they press it), never to a shortcut under it.
  const FocusHolder focus = focusHolder();
  if ((focus == FocusHolder::TextEntry || focus == FocusHolder::Button) &&
      (key == QLatin1String(" ") || key == QString(QChar(13)))) {
    return false;
  }
  const shortcuts::Match m = shortcuts::match(key);
  if (!m.taken) return false;
  // In debug mode the log tells which key ran a shortcut (the desktop tests read it).
  modReusableMethods::debug(QStringLiteral("Shortcut key: ") +
                            QString::number(shortcuts::keyCode(key)));
  runShortcut(static_cast<int>(m.command), m.loop);
  return true;
}

void frmNewMain::runShortcut(int command, int loop) {
  using C = shortcuts::Command;
  SettingsPane& pane = SettingsSidebar;
  const auto zoom = [this](int direction) {
    const double step = static_cast<double>(sliderZoom.max()) / 10.0;
    sliderZoom.setValue(static_cast<int64_t>(
        std::trunc(static_cast<double>(sliderZoom.value()) + direction * step)));
  };
  switch (static_cast<C>(command)) {
    case C::Play:
      clickedPlay();
      break;
    case C::Previous:
      clickedPrev();
      break;
    case C::Next:
      clickedNext();
      break;
    case C::JumpBack:
      playerModule::jumpBack(false);
      break;
    case C::JumpForward:
      playerModule::jumpForward(false);
      break;
    case C::SemiPlus:
      pane.setsemiValue(pane.semiValue() + 1);
      break;
    case C::SemiMinus:
      pane.setsemiValue(pane.semiValue() - 1);
      break;
    case C::CentPlus:
      pane.setcentValue(pane.centValue() + 1);
      break;
    case C::CentMinus:
      pane.setcentValue(pane.centValue() - 1);
      break;
    case C::TempoPlus:
      pane.settempoValue(pane.tempoValue() + 1);
      break;
    case C::TempoMinus:
      pane.settempoValue(pane.tempoValue() - 1);
      break;
    case C::PlayStart:
      playStart();
      break;
    case C::Nothing:
      break;
    case C::NudgeBack:
      playerModule::jumpBack(true);
      break;
    case C::NudgeForward:
      playerModule::jumpForward(true);
      break;
    case C::Repeat:
      general::toggleRepeat(*this);
      break;
    case C::Shuffle:
      butShuffle.setValue(!butShuffle.value());
      general::toggleShuffle(*this);
      break;
    case C::ZoomIn:
      zoom(+1);
      break;
    case C::ZoomOut:
      zoom(-1);
      break;
    case C::PlayLoop:
      startPlayLoop(loop);
      break;
  }
}
