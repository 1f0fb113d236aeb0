// The main window's keyboard shortcuts: a key no control took, matched against the
// shortcut table (src/app/shortcutTable.h) and run.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/shortcutTable.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/transportCommands.h"

#include <cmath>

// Keys and clicks given while the program waits for work it started are held and given
// after the wait (fw::BusyCommand). During a track's load, a command that makes the load
// pointless stops it at once: Play/Pause (its key or button: the sound stops, and that is
// all it asks), Next and Previous (their keys or buttons: they then step on from the track
// that was loading) and a double-click on another track (which then plays).
fw::BusyCommand::Held frmNewMain::heldDuringWait(const fw::BusyCommand::HeldInput& input) {
  using Held = fw::BusyCommand::Held;
  using Kind = fw::BusyCommand::HeldInput::Kind;
  using C = shortcuts::Command;
  if (!playerModule::loadInProgress()) return Held::Keep;
  Held answer = Held::Keep;
  QString what;
  if (input.kind == Kind::KeyPress) {
    // A focused text entry or button takes its keys, as after the load.
    const FocusHolder focus = focusHolder();
    if (focus == FocusHolder::TextEntry || focus == FocusHolder::Button) return Held::Keep;
    const shortcuts::Match m = shortcuts::match(input.key);
    if (!m.taken) return Held::Keep;
    if (m.command == C::Play) {
      answer = Held::StopInstead;
    } else if (m.command == C::Next || m.command == C::Previous) {
      answer = Held::StopAndKeep;
    }
    what = QStringLiteral("key ") + QString::number(shortcuts::keyCode(input.key));
  } else if (input.kind == Kind::MousePress) {
    if (input.control == &butPlay) {
      answer = Held::StopInstead;
    } else if (input.control == &butFF || input.control == &butRW) {
      answer = Held::StopAndKeep;
    }
    what = QStringLiteral("a transport button");
  } else if (input.kind == Kind::DoubleClick && input.control == &lstNewPlaylist) {
    const int row = lstNewPlaylist.RowAt(input.at.x(), input.at.y());
    if (row >= 0 && lstNewPlaylist.CellTag(row, 0).toString().compare(general::strCurrentPlayID,
                                                                      Qt::CaseInsensitive) != 0) {
      answer = Held::StopAndKeep;
    }
    what = QStringLiteral("a double-click on row ") + QString::number(row);
  }
  if (answer != Held::Keep) {
    modReusableMethods::debug(QStringLiteral("Track load stopped by ") + what);
  }
  return answer;
}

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
