#include "audio/core/PlayerView.h"

#include "app/installedView.h"
#include "sidebar/SettingsPaneState.h"

PlayerView::~PlayerView() = default;

namespace {

// The view while no window is open: shows nothing, and its sidebar keeps the
// default states (every section on, nothing bypassed).
class NoView final : public PlayerView {
 public:
  void setTrackTitle(const QString&) override {}
  void setGeneratingShown(bool) override {}
  void refreshGenerating() override {}
  void refreshOverview() override {}
  void invalidateOverview() override {}
  void invalidateDetails() override {}
  void showPlayPictures(std::shared_ptr<fw::Picture>, std::shared_ptr<fw::Picture>) override {}
  void hideMarkerMenus() override {}
  void clearQuickSelection() override {}
  SettingsPaneState& settingsSidebar() override { return mPane; }
  void setPlayhead(double) override {}
  void updatePlayheadDetails(bool) override {}
  void blankCurrentPlayIcon() override {}
  void markPlaying(int) override {}
  void disableSettings() override {}
  void enableSettings() override {}
  void cleanMarkers() override {}
  void populateMarkers() override {}
  void showCountdown(const QString&) override {}
  void startWaveform(const fw::FolderItem&) override {}
  void populateSettings(const QString&) override {}
  void resetButtons() override {}
  void moveNext() override {}

 private:
  SettingsPaneState mPane;
};

InstalledView<PlayerView> gView;

}  // namespace

namespace playerView {

void install(PlayerView* view) { gView.install(view); }

void uninstall(PlayerView* view) { gView.uninstall(view); }

PlayerView& current() {
  if (PlayerView* view = gView.get()) return *view;
  static NoView none;
  return none;
}

bool installed() { return gView.get() != nullptr; }

}  // namespace playerView
