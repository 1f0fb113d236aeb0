#include "audio/core/playerModule.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "audio/core/PlayerView.h"
#include "audio/core/SettingsSidebarView.h"
#include "audio/core/frmPlayer.h"
#include "platform/framework/DialogGateway.h"

#include <algorithm>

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

// Told that no device could be opened, and no device has played since.
bool toldNoDevice = false;

// Before playing: a device that failed, or that could not be opened, is looked for again
// (a sound server may have started or come back since); one being opened is taken if it
// has opened, and otherwise by the playback clock once it has (its sound starts as it opens).
void reopenLostOutput() {
  const bool opening = player->OutputOpening();
  if (opening || player->OutputUnavailable() || player->OutputFailed()) {
    player->ReopenOutput();
    if (!player->OutputOpening()) logOutput();
  }
}

// Once until a device plays again: the track plays on silently, keeping time. Not while the
// device is being opened: it may yet open.
void tellWhenSilent() {
  if (!player->OutputUnavailable()) {
    if (!player->HasNullOutput() && !player->OutputOpening()) toldNoDevice = false;
    return;
  }
  if (toldNoDevice) return;
  toldNoDevice = true;
  fw::MessageBox(
      "No sound device could be opened, so nothing can be heard. Playback goes on silently.");
}

// The sound goes to the device once a look for devices has found it, while the track plays
// on silently without one, or once the device being opened is open; when it failed to open,
// the user is told.
void takeDeviceWhenFound() {
  const bool opening = player->OutputOpening();
  if (player->TryDeviceAgain()) {
    toldNoDevice = false;
    logOutput();
  } else if (opening && !player->OutputOpening()) {
    logOutput();
    tellWhenSilent();
  }
}

}  // namespace

void playTrack() {
  if (!playerReady) return;
  boolIsLooping = false;
  player->setLooping(false);
  reopenLostOutput();
  player->Play();
  // The track before fades out as this one starts.
  retirePrevious();
  tellWhenSilent();
  frmPlayer::instance().startTimer();
  playerView::current().resetButtons();
  showPauseOnPlayButton();
}

void stopTrack() {
  retirePrevious();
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
  reopenLostOutput();
  player->Play();
  retirePrevious();
  tellWhenSilent();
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

void logOutput() {
  modReusableMethods::debug(QStringLiteral("Sound output: ") + player->OutputDescription());
}

void noteOutputStarving() {
  if (!playerReady || !player) return;
  // The counts of the one stream, which every player shares: they only grow.
  static uint64_t lateSeen = 0, underflowsSeen = 0;
  const media::OutputTiming timing = player->OutputTimingNow();
  if (timing.late <= lateSeen && timing.underflows <= underflowsSeen) return;
  modReusableMethods::debug(
      QStringLiteral("Sound output ran dry: %1 callbacks found the device's "
                     "queue under %2 ms, %3 underflows")
          .arg(timing.late - std::min(timing.late, lateSeen))
          .arg(media::OutputTiming::kLateSeconds * 1000.0)
          .arg(timing.underflows - std::min(timing.underflows, underflowsSeen)));
  lateSeen = std::max(lateSeen, timing.late);
  underflowsSeen = std::max(underflowsSeen, timing.underflows);
}

bool outputStopped() {
  if (playerReady && player && player->IsPlaying()) takeDeviceWhenFound();
  // Once: a paused player's failed output waits for the next Play.
  if (!playerReady || !player || !player->IsPlaying() || !player->OutputFailed()) return false;
  modReusableMethods::debug(QStringLiteral("Sound output stopped: ") + player->OutputDescription());
  // What the user saw playing is paused where the sound stopped: the clock, the play
  // button and the position agree with what was heard.
  stopTrack();
  fw::MessageBox(
      "The sound device stopped, so nothing can be heard. Playback has paused; press "
      "Play to go on.");
  return true;
}

}  // namespace playerModule
