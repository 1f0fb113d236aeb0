#include "mainwindow/frmNewMainPlayer.h"

#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "sidebar/SettingsPane.h"

frmNewMainPlayer::frmNewMainPlayer() : mSettingsSidebar(std::make_unique<SettingsPane>()) {
  labTrack.setText(QStringLiteral("No track"));
  labTrackShadow.setText(QStringLiteral("No track"));
  labGenerate.setText(QStringLiteral("Generating waveform..."));
  labGenerate.setVisible(false);
}

frmNewMainPlayer::~frmNewMainPlayer() = default;

void frmNewMainPlayer::setPlayhead(double time) {
  overviewPlayhead = time;
  if (playerModule::playerReady && playerModule::player) {
    timeLabel = general::getTimecode(playerModule::player->CurrentTime());
  }
}

void frmNewMainPlayer::updatePlayheadDetails(bool) {
  detailPlayhead = (playerModule::playerReady && playerModule::player)
                       ? playerModule::player->CurrentTime()
                       : 0.0;
}

void frmNewMainPlayer::blankCurrentPlayIcon() { playingRow = -1; }

void frmNewMainPlayer::markPlaying(int row) { playingRow = row; }

void frmNewMainPlayer::disableSettings() { settingsVisible = false; }

void frmNewMainPlayer::enableSettings() { settingsVisible = true; }

void frmNewMainPlayer::cleanMarkers() { general::arrayMarkers.clear(); }

void frmNewMainPlayer::showCountdown(const QString&) {}
