#include "audio/core/playerModule.h"

#include "audio/core/PlayerView.h"
#include "audio/core/SettingsSidebarView.h"
#include "platform/media/PlayerRanges.h"

#include <algorithm>

namespace playerModule {

namespace {

// Sums in double, so that no value given can overflow on its way to the range.
int64_t clampPitch(double cents) { return static_cast<int64_t>(media::ranges::pitchCents(cents)); }

media::EqualiserGains toGains(const SettingsSidebarView::Curve& curve) {
  media::EqualiserGains gains{};
  std::copy_n(curve.begin(), std::min(curve.size(), gains.size()), gains.begin());
  return gains;
}

// Whether a player takes the adjustments: the loaded track's, and while another track
// loads, the one still heard (the sidebar shows its settings until the new track's come).
bool adjustable() { return player && (playerReady || loadInProgress()); }

}  // namespace

void setPan(int64_t balance) {
  if (!adjustable()) return;
  player->setPan(media::ranges::pan(static_cast<double>(balance) * 2.0 / 100.0 - 1.0));
}

void setVolume(int64_t volume) {
  if (!adjustable()) return;
  player->setInputVolume(0, media::ranges::inputVolume(static_cast<double>(volume) / 100.0));
}

void setCent(int64_t cents) {
  if (!adjustable()) return;
  intPitch = clampPitch(static_cast<double>(intSemi) * 100.0 + static_cast<double>(cents));
  player->setPitchRate(static_cast<double>(intPitch));
}

void setSemi(int64_t semitones) {
  if (!adjustable()) return;
  intPitch = clampPitch(static_cast<double>(semitones) * 100.0 + static_cast<double>(intCent));
  player->setPitchRate(static_cast<double>(intPitch));
}

void setPitch(int64_t cents) {
  if (!adjustable()) return;
  intPitch = clampPitch(static_cast<double>(cents));
  player->setPitchRate(static_cast<double>(intPitch));
}

void setSpeed(int64_t tempo) {
  intSpeed = media::ranges::timeRate(static_cast<double>(tempo) / 100.0);
  player->setTimeRate(intSpeed);
}

void setSettings() {
  if (!adjustable()) return;
  const SettingsSidebarView& pane = playerView::current().settingsSidebar();
  player->setOutputVolume(1.0);
  if (pane.BypassAll()) {
    setPan(50);
    setVolume(intVolume);
    setCent(0);
    setSemi(0);
    setPitch(0);
    setSpeed(100);
    player->updateEQ(media::EqualiserGains{});
    return;
  }
  player->updateEQ(toGains(pane.filterEnabled() ? pane.getFilter() : pane.getEQ31()));
  setPan(pane.enabledEQ() ? intPan : 50);
  if (pane.EnabledPitch()) {
    setCent(intCent);
    setSemi(intSemi);
  } else {
    setCent(0);
    setSemi(0);
    setPitch(0);
  }
  setSpeed(pane.EnabledTempo() ? intTempo : 100);
  setVolume(intVolume);
}

}  // namespace playerModule
