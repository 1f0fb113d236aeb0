#pragma once

#include "audio/core/PlayerView.h"

#include <QString>

#include <memory>

class SettingsPane;

// The main window's side of the audio core's view: what the title labels,
// the "Generating waveform..." label, the Play/Pause button, the Markers and
// Selection menus, the detail selection, the playheads and the settings
// sidebar show. frmNewMain inherits it and installs it while it is open; the
// main window's own code gives these their widgets, layout and painting.
//
// GUI thread only.
class frmNewMainPlayer : public PlayerView {
 public:
  frmNewMainPlayer();
  ~frmNewMainPlayer() override;

  void setTrackTitle(const QString& title) override { mTrackTitle = title; }
  void setGeneratingShown(bool shown) override { mGeneratingShown = shown; }
  void refreshGenerating() override {}
  void refreshOverview() override {}
  void invalidateOverview() override {}
  void invalidateDetails() override {}
  void showPlayPictures(std::shared_ptr<fw::Picture> picture,
                        std::shared_ptr<fw::Picture> retina) override;
  void hideMarkerMenus() override;
  void clearQuickSelection() override;
  SettingsPane& settingsSidebar() override { return *mSettingsSidebar; }
  // Overview playhead at `time` seconds on the track length; the time label
  // only while a track is ready.
  void setPlayhead(double time) override;
  // Detail playhead at the player's time (start of the view with no track).
  void updatePlayheadDetails(bool follow) override;
  void blankCurrentPlayIcon() override { mPlayingRow = -1; }
  void markPlaying(int row) override { mPlayingRow = row; }
  // Hides the settings sidebar, its scroller and both playheads.
  void disableSettings() override { mSettingsVisible = false; }
  void enableSettings() override { mSettingsVisible = true; }
  // Closes the marker caption tags of general::arrayMarkers.
  void cleanMarkers() override;
  // Makes the marker caption tags of the loaded track's markers; the
  // markers' own code builds them, so nothing happens here yet.
  void populateMarkers() override {}
  // The count-in overlay; never reached (nothing turns the count-in on).
  void showCountdown(const QString&) override {}
  void startWaveform(const fw::FolderItem& file) override;
  void populateSettings(const QString& id) override;
  void resetButtons() override;
  void moveNext() override;

  // What the window shows.
  const QString& trackTitle() const { return mTrackTitle; }
  bool generatingShown() const { return mGeneratingShown; }
  bool markersMenuVisible() const { return mMarkersMenuVisible; }
  bool selectionMenuVisible() const { return mSelectionMenuVisible; }
  const std::shared_ptr<fw::Picture>& playPicture() const { return mPlayPicture; }
  const std::shared_ptr<fw::Picture>& playRetinaPicture() const { return mPlayRetina; }
  // Start and end in seconds of the detail view's selection; −1 = none.
  double quickIn() const { return mQuickIn; }
  double quickOut() const { return mQuickOut; }
  // Where the playheads were last put, in seconds, and the time label.
  double overviewPlayhead() const { return mOverviewPlayhead; }
  double detailPlayhead() const { return mDetailPlayhead; }
  const QString& timeLabel() const { return mTimeLabel; }
  bool settingsVisible() const { return mSettingsVisible; }
  int playingRow() const { return mPlayingRow; }

 private:
  QString mTrackTitle;
  bool mGeneratingShown = false;
  bool mMarkersMenuVisible = false;
  bool mSelectionMenuVisible = false;
  std::shared_ptr<fw::Picture> mPlayPicture;
  std::shared_ptr<fw::Picture> mPlayRetina;
  double mQuickIn = -1;
  double mQuickOut = -1;
  double mOverviewPlayhead = 0.0;
  double mDetailPlayhead = 0.0;
  QString mTimeLabel;
  bool mSettingsVisible = true;
  int mPlayingRow = -1;
  std::unique_ptr<SettingsPane> mSettingsSidebar;
};
