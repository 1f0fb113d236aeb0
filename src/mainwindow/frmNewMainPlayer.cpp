// What the audio core shows in the main window: the title labels, the "Generating
// waveform..." label, the play button's pictures and the settings sidebar (the waveform
// views, playheads and markers: frmNewMainWaveform*.cpp).
#include "app/general.h"
#include "app/timecode.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "mainwindow/frmNewMain.h"
#include "mainwindow/generalTransport.h"
#include "platform/framework/LateWriters.h"
#include "platform/media/AUPlayerMBS.h"

void frmNewMain::setTrackTitle(const QString& title) {
  labTrack.setText(title);
  labTrackShadow.setText(title);
}

void frmNewMain::setGeneratingShown(bool shown) { labGenerate.setVisible(shown); }
void frmNewMain::refreshGenerating() { labGenerate.Refresh(); }

void frmNewMain::showPlayPictures(std::shared_ptr<fw::Picture> picture,
                                  std::shared_ptr<fw::Picture> retina) {
  butPlay.setImage(std::move(picture));
  butPlay.setRetinaImage(std::move(retina));
  butPlay.Invalidate();
}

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

void frmNewMain::startWaveform(const fw::FolderItem& file) { general::startWaveform(*this, file); }

void frmNewMain::populateSettings(const QString& id) { general::populateSettings(*this, id); }

void frmNewMain::resetButtons() { general::resetButtons(*this); }

void frmNewMain::moveNext() { general::moveNext(*this); }

void frmNewMain::trackDecoded(const QString& id, double seconds) {
  // The decoder reports from the event loop, whenever it is done: while a reader (a save)
  // walks the playlist, the length it found is written once that has ended.
  fw::LateWriters::whenFree(this, [id, seconds] { general::correctTrackLength(id, seconds); });
}
