/*
 * Records what the audio core asks its view to show, in public fields that a test reads back.
 * Calls about labels, pictures and playheads only store a value or raise a counter. The transport
 * calls go on to the functions in general with this object as their view, so their effects come
 * back through the same fields and the real settings pane. Markers and the player are not held
 * here but are the shared ones of general and playerModule.
 */
#pragma once

#include "app/general.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "mainwindow/generalTransport.h"
#include "platform/framework/Window.h"
#include "sidebar/SettingsPane.h"

#include <QString>

#include <memory>

// A stand-in for the main window as the audio core sees it: it keeps what
// the window would show and counts the repaints, holds a real settings
// sidebar, and runs the main window's transport steps on itself. Installed
// for its lifetime.
class FakePlayerView final : public PlayerView {
 public:
  struct Label {
    QString text;
    bool visible = true;
    int refreshCount = 0;
    QString Text() const { return text; }
    bool Visible() const { return visible; }
  };
  // Refreshes and invalidations are counted apart, so a test can tell which of the two was asked
  // for.
  struct View {
    int refreshCount = 0;
    int invalidateCount = 0;
  };
  struct Menu {
    bool visible = false;
    bool Visible() const { return visible; }
  };

  FakePlayerView() {
    labTrack.text = labTrackShadow.text = QStringLiteral("No track");
    labGenerate.text = QStringLiteral("Generating waveform...");
    labGenerate.visible = false;
    // Comes last, when the labels have their starting texts and all members, the pane included,
    // are built.
    playerView::install(this);
  }
  // Runs before the members are destroyed, so the view is taken out while its fields still exist.
  ~FakePlayerView() override { playerView::uninstall(this); }
  // The installed pointer names this one object; a copy would not be installed, yet its destructor
  // would call uninstall.
  FakePlayerView(const FakePlayerView&) = delete;
  FakePlayerView& operator=(const FakePlayerView&) = delete;

  void setTrackTitle(const QString& title) override {
    labTrack.text = title;
    labTrackShadow.text = title;
  }
  void setGeneratingShown(bool shown) override { labGenerate.visible = shown; }
  void refreshGenerating() override { ++labGenerate.refreshCount; }
  void refreshOverview() override { ++canWaveform.refreshCount; }
  void invalidateOverview() override { ++canWaveform.invalidateCount; }
  void invalidateDetails() override { ++canWaveformDetails.invalidateCount; }
  void showPlayPictures(std::shared_ptr<fw::Picture> picture,
                        std::shared_ptr<fw::Picture> retina) override {
    playPicture = std::move(picture);
    playRetina = std::move(retina);
  }
  void hideMarkerMenus() override { MarkersMenu.visible = SelectionMenu.visible = false; }
  // -1 marks an end that is not set, as 0 is a valid time.
  void clearQuickSelection() override { intQuickIn = intQuickOut = -1; }
  SettingsSidebarView& settingsSidebar() override { return pane; }
  SettingsPane& SettingsSidebar() { return pane; }
  // The loop whose play button shows the restart look, -1 when none.
  int loopPlaying() {
    // Asks the five real buttons for their help tag, so the answer follows what the sidebar shows
    // and not a flag kept here. The lowest index wins.
    for (int i = 0; i < 5; ++i) {
      if (pane.buttonPlayLoop(i).HelpTag() == QLatin1String("Restart loop")) return i;
    }
    return -1;
  }
  void setPlayhead(double time) override { overviewPlayhead = time; }
  void updatePlayheadDetails(bool) override {
    // Reads the time from the player itself, and only when it is flagged ready and exists;
    // otherwise the playhead goes to 0.
    detailPlayhead = (playerModule::playerReady && playerModule::player)
                         ? playerModule::player->CurrentTime()
                         : 0.0;
  }
  void blankCurrentPlayIcon() override { playingRow = -1; }
  void markPlaying(int row) override { playingRow = row; }
  void disableSettings() override { settingsVisible = false; }
  void enableSettings() override { settingsVisible = true; }
  // Empties the global marker list, so markers a test put there are gone for other users of it
  // too.
  void cleanMarkers() override { general::arrayMarkers.clear(); }
  void populateMarkers() override {}
  void showCountdown(const QString&) override {}
  // The general:: prefix is needed: without it the name would find this member, here and in the
  // three other forwarding calls.
  void startWaveform(const fw::FolderItem& file) override { general::startWaveform(*this, file); }
  void populateSettings(const QString& id) override { general::populateSettings(*this, id); }
  void resetButtons() override { general::resetButtons(*this); }
  void moveNext() override { general::moveNext(*this); }

  Label labTrack;
  Label labTrackShadow;
  Label labGenerate;
  View canWaveform;
  View canWaveformDetails;
  Menu MarkersMenu;
  Menu SelectionMenu;
  double intQuickIn = -1;
  double intQuickOut = -1;
  std::shared_ptr<fw::Picture> playPicture;
  std::shared_ptr<fw::Picture> playRetina;
  double overviewPlayhead = 0.0;
  double detailPlayhead = 0.0;
  bool settingsVisible = true;
  int playingRow = -1;
  // The real sidebar, on a window of its own that never shows.
  fw::Window sidebarHost;
  // Must stay below sidebarHost: members are built in order of declaration, and the pane takes the
  // window by reference. It is also destroyed first, while its window still exists.
  SettingsPane pane{sidebarHost};
};
