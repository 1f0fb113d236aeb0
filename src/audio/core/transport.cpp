#include "audio/core/playerModule.h"

#include "app/general.h"
#include "app/pictures.h"
#include "audio/core/PlayerView.h"
#include "audio/core/SettingsSidebarView.h"
#include "audio/core/frmPlayer.h"
#include "platform/framework/DialogGateway.h"

namespace playerModule {

namespace {

void showPauseOnPlayButton() {
  playerView::current().showPlayPictures(pictures::pause(), pictures::pauseX2());
}

void placePlayheadsAfterJump() {
  PlayerView& window = playerView::current();
  window.setPlayhead(player->CurrentTime());
  general::boolDrag = true;
  window.updatePlayheadDetails(true);
  general::boolDrag = false;
  window.updatePlayheadDetails(false);
}

}  // namespace

void playTrack() {
  if (!playerReady) return;
  boolIsLooping = false;
  player->setLooping(false);
  player->Play();
  // Once per run: the track plays on silently, keeping time.
  static bool toldNoDevice = false;
  if (!toldNoDevice && player->OutputUnavailable()) {
    toldNoDevice = true;
    fw::MessageBox(
        "No sound device could be opened, so nothing can be heard. Playback goes on silently.");
  }
  frmPlayer::instance().startTimer();
  playerView::current().resetButtons();
  showPauseOnPlayButton();
}

void stopTrack() {
  if (!playerReady) return;
  player->Pause();
  frmPlayer::instance().stopTimer();
  boolIsLooping = false;
  player->setLooping(false);
  playerView::current().resetButtons();
}

void playLoop(double loopIn, double loopOut, int64_t index) {
  if (!playerReady) return;
  boolIsLooping = true;
  intCurrentLoop = index;
  intLoopIn = loopIn;
  intLoopOut = loopOut;
  player->setCurrentTime(loopIn);
  player->setLoopIn(loopIn);
  player->setLoopOut(loopOut);
  playerView::current().resetButtons();
  showPauseOnPlayButton();
  playerView::current().settingsSidebar().markLoopPlaying(static_cast<int>(index));
  player->setLooping(true);
  player->Play();
  frmPlayer::instance().startTimer();
}

void updateLoop(int64_t index) {
  if (index == intCurrentLoop && player && player->Looping()) {
    player->setLoopIn(intLoopIn);
    player->setLoopOut(intLoopOut);
  }
}

void jumpBack(bool fine) {
  const double step = fine ? 0.001 : static_cast<double>(intJump);
  if (!playerReady) return;
  if (player->CurrentTime() - step < 0.0) {
    player->setCurrentTime(0.0);
  } else {
    player->setCurrentTime(player->CurrentTime() - step);
  }
  placePlayheadsAfterJump();
}

void jumpForward(bool fine) {
  const double step = fine ? 0.001 : static_cast<double>(intJump);
  if (!playerReady) return;
  if (player->CurrentTime() + step > general::intCurrentTime) {
    player->setCurrentTime(general::intCurrentTime - 1.0);
  } else {
    player->setCurrentTime(player->CurrentTime() + step);
  }
  placePlayheadsAfterJump();
}

void setMoviePosition(double seconds) {
  if (!playerReady) return;
  player->setCurrentTime(seconds);
}

}  // namespace playerModule
