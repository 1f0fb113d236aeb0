// What the audio core shows in the main window: the title and time labels, the
// "Generating waveform..." label, the play button's pictures, the playheads and the
// settings sidebar.
#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/generalTransport.h"
#include "platform/media/AUPlayerMBS.h"

void frmNewMain::setTrackTitle(const QString& title) {
  labTrack.setText(title);
  labTrackShadow.setText(title);
}

void frmNewMain::setGeneratingShown(bool shown) { labGenerate.setVisible(shown); }
void frmNewMain::refreshGenerating() { labGenerate.Refresh(); }
void frmNewMain::refreshOverview() { canWaveform.Refresh(); }
void frmNewMain::invalidateOverview() { canWaveform.Invalidate(); }
void frmNewMain::invalidateDetails() { canWaveformDetails.Invalidate(); }

void frmNewMain::showPlayPictures(std::shared_ptr<fw::Picture> picture,
                                  std::shared_ptr<fw::Picture> retina) {
  butPlay.setImage(std::move(picture));
  butPlay.setRetinaImage(std::move(retina));
  butPlay.Invalidate();
}

void frmNewMain::hideMarkerMenus() {
  mMarkersMenuVisible = false;
  mSelectionMenuVisible = false;
}

void frmNewMain::clearQuickSelection() {
  intQuickIn = -1;
  intQuickOut = -1;
}

void frmNewMain::setPlayhead(double) {
  if (playerModule::playerReady && playerModule::player) {
    const QString time = general::getTimecode(playerModule::player->CurrentTime());
    labTime.setText(time);
    labTimeShadow.setText(time);
  }
}

void frmNewMain::updatePlayheadDetails(bool) {}

void frmNewMain::disableSettings() {
  SettingsSidebar.setVisible(false);
  settingsScroller.setVisible(false);
  canPlayhead.setVisible(false);
  canPlayheadDetails.setVisible(false);
  linePlayhead.setVisible(false);
  linePlayheadDetails.setVisible(false);
  settingsHolder.Invalidate();
}

void frmNewMain::enableSettings() {
  SettingsSidebar.setVisible(true);
  settingsScroller.setVisible(settingsHolder.Left() == 0);
  canPlayhead.setVisible(true);
  canPlayheadDetails.setVisible(true);
  linePlayhead.setVisible(true);
  linePlayheadDetails.setVisible(true);
  settingsHolder.Invalidate();
}

void frmNewMain::cleanMarkers() { general::arrayMarkers.clear(); }

void frmNewMain::startWaveform(const fw::FolderItem& file) { general::startWaveform(*this, file); }

void frmNewMain::populateSettings(const QString& id) { general::populateSettings(*this, id); }

void frmNewMain::resetButtons() { general::resetButtons(*this); }

void frmNewMain::moveNext() { general::moveNext(*this); }
