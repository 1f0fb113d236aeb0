#include "mainwindow/frmNewMainPlayer.h"

#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "mainwindow/generalTransport.h"
#include "sidebar/SettingsPane.h"

frmNewMainPlayer::frmNewMainPlayer()
    : mTrackTitle(QStringLiteral("No track")), mSettingsSidebar(std::make_unique<SettingsPane>()) {}

frmNewMainPlayer::~frmNewMainPlayer() = default;

void frmNewMainPlayer::showPlayPictures(std::shared_ptr<fw::Picture> picture,
                                        std::shared_ptr<fw::Picture> retina) {
  mPlayPicture = std::move(picture);
  mPlayRetina = std::move(retina);
}

void frmNewMainPlayer::hideMarkerMenus() {
  mMarkersMenuVisible = false;
  mSelectionMenuVisible = false;
}

void frmNewMainPlayer::clearQuickSelection() {
  mQuickIn = -1;
  mQuickOut = -1;
}

void frmNewMainPlayer::setPlayhead(double time) {
  mOverviewPlayhead = time;
  if (playerModule::playerReady && playerModule::player) {
    mTimeLabel = general::getTimecode(playerModule::player->CurrentTime());
  }
}

void frmNewMainPlayer::updatePlayheadDetails(bool) {
  mDetailPlayhead = (playerModule::playerReady && playerModule::player)
                        ? playerModule::player->CurrentTime()
                        : 0.0;
}

void frmNewMainPlayer::cleanMarkers() { general::arrayMarkers.clear(); }

void frmNewMainPlayer::startWaveform(const fw::FolderItem& file) {
  general::startWaveform(*this, file);
}

void frmNewMainPlayer::populateSettings(const QString& id) { general::populateSettings(*this, id); }

void frmNewMainPlayer::resetButtons() { general::resetButtons(*this); }

void frmNewMainPlayer::moveNext() { general::moveNext(*this); }
