#include "mainwindow/frmNewMainPlayer.h"

#include "app/general.h"
#include "audio/core/playerModule.h"
#include "sidebar/SettingsPane.h"

#include <QTime>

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
    const double now = playerModule::player->CurrentTime();
    timeLabel = QTime(0, 0).addMSecs(static_cast<int>(now * 1000.0)).toString(QStringLiteral("hh:mm:ss.zzz"));
  }
}

void frmNewMainPlayer::updatePlayheadDetails(bool) {
  detailPlayhead = (playerModule::playerReady && playerModule::player) ? playerModule::player->CurrentTime() : 0.0;
}

void frmNewMainPlayer::blankCurrentPlayIcon() { playingRow = -1; }

void frmNewMainPlayer::markPlaying(int row) { playingRow = row; }

void frmNewMainPlayer::disableSettings() { settingsVisible = false; }

void frmNewMainPlayer::cleanMarkers() { general::arrayMarkers.clear(); }

void frmNewMainPlayer::showCountdown(const QString&) {}
