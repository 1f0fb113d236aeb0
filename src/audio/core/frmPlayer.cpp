#include "audio/core/frmPlayer.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"

frmPlayer& frmPlayer::instance() {
  static frmPlayer* clock = new frmPlayer();  // lives to the end of the program
  return *clock;
}

frmPlayer::frmPlayer() {
  tmrPlay.setPeriod(100);
  tmrPlay.Action = [this] { tmrPlay_Action(); };
}

void frmPlayer::startTimer() {
  general::boolPlaying = true;
  tmrPlay.setRunMode(fw::Timer::RunModes::Multiple);
  playerModule::setSettings();
}

void frmPlayer::stopTimer() {
  general::boolPlaying = false;
  tmrPlay.setRunMode(fw::Timer::RunModes::Off);
}

void frmPlayer::tmrPlay_Action() {
  try {
    tick();
  } catch (...) {
    fullStop();
  }
}

void frmPlayer::tick() {
  // A track being loaded has the event loop run while it decodes: the clock waits for the
  // load, as it would if the load held the loop.
  if (playerModule::loadInProgress()) return;
  // The clock runs without a ready player only after a load broke off with
  // an error while playing (a failed load unloads, and the unload stops the
  // clock). There is nothing to follow: stop the transport, sound included.
  if (!playerModule::player || !playerModule::playerReady) {
    fullStop();
    return;
  }
  // A sound server that went away paused playback: the clock is off.
  if (playerModule::outputStopped()) return;
  playerModule::noteOutputStarving();
  media::AUPlayerMBS* player = playerModule::player.get();
  general::intCurrentPlayPosition = player->CurrentTime();
  PlayerView& window = playerView::current();
  window.setPlayhead(general::intCurrentPlayPosition);
  window.updatePlayheadDetails(true);

  if (playerModule::boolIsLooping && playerModule::boolCountdown) {
    if (player->CurrentTime() == playerModule::intLoopOut ||
        player->CurrentTime() > playerModule::intLoopOut) {
      player->setCurrentTime(playerModule::intLoopIn);
      player->Pause();
      window.showCountdown(QStringLiteral("L"));
      if (!playerModule::player) return;
      player = playerModule::player.get();
    }
  }

  // A loop the player repeats plays until it is stopped or another track or loop starts:
  // a loop that ends at the end of the track is heard within the end's tolerance (and at
  // the end itself) once every round, and must not end the track there.
  if (player->RepeatsLoop()) return;

  const double length = general::intCurrentTime;
  if (player->CurrentTime() == length || player->CurrentTime() > length - 0.02) {
    if (general::intRepeat == 2) {
      modReusableMethods::debug(QStringLiteral("Track repeated"));
      player->setCurrentTime(0.0);
    } else {
      window.moveNext();
    }
  }
}

void frmPlayer::fullStop() noexcept {
  // The clock must not stop while the sound goes on: pause the player as
  // the pause command does, then make sure the clock is off whatever state
  // the failed tick left behind.
  try {
    if (playerModule::playerReady && playerModule::player) {
      playerModule::stopTrack();
    } else if (playerModule::player) {
      playerModule::player->Pause();
    }
  } catch (...) {
    if (playerModule::player) playerModule::player->Pause();
  }
  stopTimer();
}
