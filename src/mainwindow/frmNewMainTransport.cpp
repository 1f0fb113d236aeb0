// The main window's transport: the toolbar's Play/Pause, Next/Forward, Previous/Rewind,
// Shuffle and repeat buttons, the four transport commands, the two-second steps, the
// (never started) press-and-hold timers and the media-key start.
#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/generalTransport.h"
#include "mainwindow/markerStepping.h"
#include "mainwindow/mediaKeys.h"
#include "mainwindow/transportCommands.h"
#include "platform/media/AUPlayerMBS.h"

#include <algorithm>

void frmNewMain::bindTransport() {
  butPlay.Click = [this] { clickedPlay(); };
  butFF.Click = [this] { clickedNext(); };
  butFF.RepeatingClick = [this] { ffwdPlayer(); };
  butRW.Click = [this] { clickedPrev(); };
  butRW.RepeatingClick = [this] { rwdPlayer(); };
  butLoop.Click = [this] { general::toggleRepeat(*this); };
  butShuffle.Click = [this] { general::toggleShuffle(*this); };
  tmrClickHold.Action = [this] { tmrClickHold_Action(); };
  tmrButtonHold.Action = [this] { tmrButtonHold_Action(); };
  canCountdown.onPaint = [this](fw::Graphics& g) { canCountdown_Paint(g); };
  tmrCountdown.Action = [this] { tmrCountdown_Action(); };
}

// ---- commands -----------------------------------------------------------------

bool frmNewMain::cancelCountdown() {
  if (!canCountdown.Visible()) return false;
  hideCountdown();
  playerModule::stopTrack();
  return true;
}

// During a track's load the window is live, and what makes the load pointless stops it:
// Play/Pause only stops it (the load had already taken the sound over: nothing plays then);
// Next and Previous stop it and then step on from the track that was loading, once its
// load has returned.
void frmNewMain::clickedPlay() {
  if (playerModule::stopLoadThen(QStringLiteral("Play"), {})) return;
  if (cancelCountdown()) return;
  // The pictures of what the button will do next; the player's own steps set them again
  // for what actually happened.
  if (butPlay.image() == pictures::pause()) {
    showPlayPictures(pictures::playNew(), pictures::playX2());
  } else {
    showPlayPictures(pictures::pause(), pictures::pauseX2());
  }
  if (general::boolPlaying) {
    modReusableMethods::debug(QStringLiteral("Stopping Track"));
    playerModule::stopTrack();
  } else {
    modReusableMethods::debug(QStringLiteral("Playing Track"));
    general::checkLoadTrack(*this);
    playerModule::playTrack();
  }
  butPlay.Refresh();
}

void frmNewMain::clickedNext() {
  if (playerModule::stopLoadThen(QStringLiteral("Next"), [this] { clickedNext(); })) return;
  cancelCountdown();
  general::moveNext(*this);
}

void frmNewMain::clickedPrev() {
  if (playerModule::stopLoadThen(QStringLiteral("Previous"), [this] { clickedPrev(); })) return;
  cancelCountdown();
  general::movePrev(*this);
}

void frmNewMain::playStart() {
  if (cancelCountdown()) return;
  if (!playerModule::playerReady || !playerModule::player) return;
  playerModule::player->setCurrentTime(0.0);
  if (general::boolPlaying) playerModule::stopTrack();
  playerModule::playTrack();
}

// ---- two-second steps ---------------------------------------------------------

namespace {

// The step's new position, kept within the track.
double stepped(double now, double by) {
  return std::clamp(now + by, 0.0, std::max(0.0, general::intCurrentTime));
}

}  // namespace

void frmNewMain::stepPlayer(double seconds) {
  if (!playerModule::playerReady || !playerModule::player) return;
  const double t = stepped(playerModule::player->CurrentTime(), seconds);
  playerModule::player->setCurrentTime(t);
  modReusableMethods::debug(
      (seconds > 0 ? QStringLiteral("Forward to ") : QStringLiteral("Back to ")) +
      general::getTimecode(t));
  setPlayhead(t);
  updatePlayheadDetails(true);
}

void frmNewMain::ffwdPlayer() { stepPlayer(2.0); }
void frmNewMain::rwdPlayer() { stepPlayer(-2.0); }

// ---- modes ----------------------------------------------------------------------

void general::toggleRepeat(frmNewMain& window) {
  intRepeat = (intRepeat + 1) % 3;
  window.showRepeatState();
}

void general::toggleShuffle(frmNewMain& window) {
  boolRandom = window.butShuffle.value();
  window.butShuffle.Refresh();
}

// ---- press-and-hold timers (nothing starts them) -------------------------------

void frmNewMain::tmrClickHold_Action() {
  const QString& hold = general::strButtonHold;
  const auto holdDown = [this](const char* word) {
    general::strButtonHold = QString::fromLatin1(word);
    tmrButtonHold.setPeriod(50);
    tmrButtonHold.setRunMode(fw::Timer::RunModes::Multiple);
  };
  if (hold == QLatin1String("leftclicked")) holdDown("leftholddown");
  if (hold == QLatin1String("rightclicked")) holdDown("rightholddown");
  tmrClickHold.setRunMode(fw::Timer::RunModes::Off);
}

void frmNewMain::tmrButtonHold_Action() {
  const QString& hold = general::strButtonHold;
  const auto release = [this] {
    general::strButtonHold.clear();
    tmrButtonHold.setRunMode(fw::Timer::RunModes::Off);
  };
  const auto stepVolume = [this](int by) {
    SettingsSidebar.setVolumeValue(std::clamp(SettingsSidebar.VolumeValue() + by, 0, 100));
    tmrButtonHold.setPeriod(50);
  };
  if (hold == QLatin1String("volplusdown")) {
    stepVolume(1);
  } else if (hold == QLatin1String("volplusup")) {
    release();
  } else if (hold == QLatin1String("volminusdown")) {
    stepVolume(-1);
  } else if (hold == QLatin1String("volminusup")) {
    release();
  } else if (hold == QLatin1String("rightholddown")) {
    ffwdPlayer();
    tmrButtonHold.setPeriod(200);
  } else if (hold == QLatin1String("rightholdup")) {
    release();
  } else if (hold == QLatin1String("leftholddown")) {
    rwdPlayer();
    tmrButtonHold.setPeriod(200);
  } else if (hold == QLatin1String("leftholdup")) {
    release();
  }
}

// ---- media keys (nothing starts them) -------------------------------------------

void frmNewMain::startMediaKeys() {
  MediaKeys = mediaKeys::make();
  for (const int key : {19, 16, 20}) MediaKeys->setKeys(key, 2);
  MediaKeys->startWatchingMediaKeys();
}
