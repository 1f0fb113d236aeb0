// The count-in overlay over the detail waveform: a dark box with the seconds left, which
// holds playback for a few seconds before a loop repeats. Only the playback clock starts
// one, and only while the count-in switch is on, which nothing turns on.
#include "app/general.h"
#include "audio/core/frmPlayer.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/transportCommands.h"
#include "platform/framework/Graphics.h"
#include "platform/media/AUPlayerMBS.h"

#include <algorithm>

namespace {

// The seconds of a count-in kind: "P" before play, "T" before a track, anything else
// (the loop's "L" among them) before a loop repeats.
int64_t secondsOf(const QString& kind) {
  if (kind.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) {
    return playerModule::intCountdownPlay;
  }
  if (kind.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0) {
    return playerModule::intCountdownTrack;
  }
  return general::intMaxCountdown;
}

}  // namespace

void frmNewMain::showCountdown(const QString& kind) {
  if (cancelCountdown()) return;
  if (playerModule::player) {
    playerModule::player->Pause();
    frmPlayer::instance().stopTimer();
  }
  playerModule::boolCountdown = true;
  playerModule::intCurrentCountdown = secondsOf(kind);
  setPlayhead(playerModule::player ? playerModule::player->CurrentTime() : 0.0);
  updatePlayheadDetails(true);
  positionCountdown();
  canCountdown.setVisible(true);
  tmrCountdown.setRunMode(fw::Timer::RunModes::Multiple);
}

void frmNewMain::hideCountdown() {
  canCountdown.setVisible(false);
  tmrCountdown.setRunMode(fw::Timer::RunModes::Off);
}

void frmNewMain::positionCountdown() {
  canCountdown.setTop(PagePanel1.Top());
  canCountdown.setLeft(PagePanel1.Left());
  canCountdown.setWidth(PagePanel1.Width());
  canCountdown.setHeight(PagePanel1.Height());
}

void frmNewMain::canCountdown_Paint(fw::Graphics& g) {
  const int S = std::min(g.Width(), g.Height()) - 100;
  // Too small to hold the box and its number: nothing is drawn.
  if (S <= 0) return;
  const int cx = canCountdown.Width() / 2;
  const int cy = canCountdown.Height() / 2;
  g.setAntiAlias(true);
  g.setForeColor(QColor(0, 0, 0));
  g.setTransparency(40);
  g.FillRoundRect(cx - (S + 80) / 2.0, cy - S / 2.0, S + 80, S, 50, 50);
  g.setTransparency(0);
  g.setForeColor(QColor(0xFF, 0xFF, 0xFF));
  g.setTextFont(QStringLiteral("Helvetica"));
  g.setBold(true);
  g.setTextSize(S);
  const QString number = QString::number(playerModule::intCurrentCountdown);
  g.DrawString(number, cx - g.StringWidth(number) / 2, cy + g.TextHeight() / 3);
}

void frmNewMain::tmrCountdown_Action() {
  // A count-in set to start below 1 ends at its first tick as one of 1 does.
  if (playerModule::intCurrentCountdown <= 1) {
    hideCountdown();
    if (playerModule::player) {
      playerModule::player->Play();
      frmPlayer::instance().startTimer();
    }
    tmrCountdown.setRunMode(fw::Timer::RunModes::Off);
    return;
  }
  --playerModule::intCurrentCountdown;
  canCountdown.Invalidate();
}

void general::toggleCountdown(frmNewMain& window) {
  if (playerModule::boolCountdown && playerModule::playerReady && playerModule::player) {
    playerModule::player->setLooping(false);
  } else if (playerModule::boolIsLooping && playerModule::playerReady && playerModule::player) {
    playerModule::player->setLooping(true);
  }
  if (window.canCountdown.Visible() && !playerModule::boolCountdown) {
    window.hideCountdown();
    playerModule::stopTrack();
  }
}
