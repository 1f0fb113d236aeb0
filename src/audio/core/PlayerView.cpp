#include "audio/core/PlayerView.h"

#include "app/installedView.h"
#include "audio/core/SettingsSidebarView.h"

#include <algorithm>

// Both interfaces get their destructors here, so code using either one must link this file.
PlayerView::~PlayerView() = default;
SettingsSidebarView::~SettingsSidebarView() = default;

namespace {

// The sidebar while no window is open: every section on, nothing bypassed, the
// filter off and a flat equaliser; switches and bands set are dropped, the five
// values are held within their ranges.
class NoSidebar final : public SettingsSidebarView {
 public:
  bool BypassAll() const override { return false; }
  bool enabledEQ() const override { return true; }
  bool EnabledPitch() const override { return true; }
  bool EnabledTempo() const override { return true; }
  bool filterEnabled() const override { return false; }
  // An empty initialiser zeroes all 31 gains: 0 dB in each band.
  Curve getEQ31() const override { return {}; }
  Curve getFilter() const override { return {}; }
  void setBypassAll(bool) override {}
  void setEnabledEQ(bool) override {}
  void setEnabledPitch(bool) override {}
  void setEnabledTempo(bool) override {}
  int VolumeValue() const override { return mVolume; }
  int BalanceValue() const override { return mBalance; }
  int semiValue() const override { return mSemi; }
  int centValue() const override { return mCent; }
  int tempoValue() const override { return mTempo; }
  // Clamping matches trackFields::rangeOf, so the limits must change together. A volume of 150 is
  // held as 100, a semitone value of -30 as -24.
  void setVolumeValue(int v) override { mVolume = std::clamp(v, 0, 100); }
  void setBalanceValue(int v) override { mBalance = std::clamp(v, 0, 100); }
  void setsemiValue(int v) override { mSemi = std::clamp(v, -24, 24); }
  void setcentValue(int v) override { mCent = std::clamp(v, -99, 99); }
  void settempoValue(int v) override { mTempo = std::clamp(v, 25, 200); }
  void setEQ(std::span<const int>) override {}
  void markLoopPlaying(int) override {}
  void markLoopsStopped() override {}
  void setInLabel(int, const QString&) override {}
  void setOutLabel(int, const QString&) override {}

 private:
  // These defaults last until a setter replaces them; nothing here puts them back.
  int mVolume = 50, mBalance = 50, mSemi = 0, mCent = 0, mTempo = 100;
};

// The view while no window is open: shows nothing; its sidebar keeps the defaults.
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
  // The reference points into this view and must not outlive it.
  SettingsSidebarView& settingsSidebar() override { return mPane; }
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
  NoSidebar mPane;
};

InstalledView<PlayerView, NoView> gView;

}  // namespace

namespace playerView {

void install(PlayerView* view) { gView.install(view); }

// A window closing late does no harm: if B replaced A, uninstalling A leaves B in place.
void uninstall(PlayerView* view) { gView.uninstall(view); }

// Ask again after an install or uninstall, since a reference kept from before still names the
// earlier view.
PlayerView& current() { return gView.current(); }

bool installed() { return gView.installed(); }

}  // namespace playerView
