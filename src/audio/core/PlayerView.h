#pragma once

#include <QString>

#include <memory>

class SettingsSidebarView;

namespace fw {
class FolderItem;
class Picture;
}  // namespace fw

// What the audio core shows in the main window and asks of it: the title
// labels, the "Generating waveform..." label, the two waveform views, the
// Play/Pause button's pictures, the Markers and Selection menus, the detail
// selection, the playheads, the settings sidebar and the transport steps that
// belong to the main window. The main window implements it and installs
// itself while it is open; with none installed the audio core shows nothing
// (playerView::current() is then a view that does nothing).
//
// GUI thread only.
class PlayerView {
 public:
  virtual ~PlayerView();

  // Both title labels ("No track" with nothing loaded).
  virtual void setTrackTitle(const QString& title) = 0;
  // The "Generating waveform..." label: shown or hidden / repainted.
  virtual void setGeneratingShown(bool shown) = 0;
  virtual void refreshGenerating() = 0;
  // The overview view repainted now / both views marked for repainting.
  virtual void refreshOverview() = 0;
  virtual void invalidateOverview() = 0;
  virtual void invalidateDetails() = 0;
  // The Play/Pause button's pictures (normal and double size), repainted.
  virtual void showPlayPictures(std::shared_ptr<fw::Picture> picture,
                                std::shared_ptr<fw::Picture> retina) = 0;
  // The Markers and Selection menus hidden.
  virtual void hideMarkerMenus() = 0;
  // No selection in the detail view.
  virtual void clearQuickSelection() = 0;
  // The settings sidebar: the one way into it from the audio core.
  virtual SettingsSidebarView& settingsSidebar() = 0;

  // Overview playhead at `time` seconds; detail playhead at the player's time.
  virtual void setPlayhead(double time) = 0;
  virtual void updatePlayheadDetails(bool follow) = 0;
  // The overview seek: its handle's left edge wanted at window x (within the overview);
  // the time under it becomes the play position. Nothing by default.
  virtual void movePlayhead(double) {}
  // The detail view scrolled so that the play position lands at the place `where` names
  // ("left", "center", "right", "play"). Nothing by default.
  virtual void moveWavetoHead(const QString&) {}
  // The playing icon leaves its row / marks track-list row `row` as playing.
  virtual void blankCurrentPlayIcon() = 0;
  virtual void markPlaying(int row) = 0;
  // Hides / shows the settings sidebar (and the playheads with it).
  virtual void disableSettings() = 0;
  virtual void enableSettings() = 0;
  // Closes / makes the marker caption tags of the loaded track.
  virtual void cleanMarkers() = 0;
  virtual void populateMarkers() = 0;
  // The count-in overlay of `kind`.
  virtual void showCountdown(const QString& kind) = 0;

  // The transport steps of the main window: the waveform of a loaded file,
  // the sidebar filled from track `id`, the buttons back to play, the next
  // track of the track list.
  virtual void startWaveform(const fw::FolderItem& file) = 0;
  virtual void populateSettings(const QString& id) = 0;
  virtual void resetButtons() = 0;
  virtual void moveNext() = 0;
  // Track `id` has loaded and its audio is `seconds` long: a stored length
  // its file's header claimed and its audio does not have is put right.
  // Nothing by default.
  virtual void trackDecoded(const QString&, double) {}
};

namespace playerView {

// Makes `view` the one the audio core uses (replacing any other).
void install(PlayerView* view);
// Removes `view` when it is the installed one.
void uninstall(PlayerView* view);
// The installed view, or a view that shows nothing and does nothing.
PlayerView& current();
// True while a view is installed.
bool installed();

}  // namespace playerView
