/*
 * Chooses a marker from the stored texts and moves the player to it. Both menu commands share
 * stepTo and differ only in the choosing function they pass; the choice itself touches neither
 * player nor view.
 */
#include "mainwindow/markerStepping.h"

#include "app/general.h"
#include "audio/core/PlayerView.h"
#include "audio/core/playerModule.h"
#include "mainwindow/generalTransport.h"
#include "platform/framework/TextConversion.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace markerStepping {

namespace {

// Halves go up; the values are never negative.
double roundedTo(double value, double steps) { return std::floor(value * steps + 0.5) / steps; }

std::vector<double> sortedTimes(const QStringList& markerLocs) {
  std::vector<double> times;
  times.reserve(static_cast<size_t>(markerLocs.size()));
  for (const QString& loc : markerLocs) times.push_back(roundedTo(fw::Val(loc), 1000));
  std::sort(times.begin(), times.end());
  return times;
}

}  // namespace

std::optional<double> nextTarget(const QStringList& markerLocs, double now) {
  // With now 10.004 this is 10.00: a marker at 11.00 is skipped, since exactly one second is not
  // enough, while 11.006 rounds to 11.01 and is returned as 11.006.
  const double cur = roundedTo(now, 100);
  for (const double e : sortedTimes(markerLocs)) {
    if (roundedTo(e, 100) > cur + 1) return e;
  }
  return std::nullopt;
}

std::optional<double> previousTarget(const QStringList& markerLocs, double now) {
  const double cur = roundedTo(now, 100);
  const std::vector<double> times = sortedTimes(markerLocs);
  // Walks from the latest time down, so the first hit is the nearest earlier marker: from 10,
  // markers 3, 8.5 and 9.2 give 8.5.
  for (auto it = times.rbegin(); it != times.rend(); ++it) {
    if (roundedTo(*it, 100) < cur - 1) return *it;
  }
  return std::nullopt;
}

}  // namespace markerStepping

namespace general {

namespace {

void stepTo(PlayerView& view, std::optional<double> (*choose)(const QStringList&, double)) {
  if (!movieLoaded() || !playerModule::playerReady || !playerModule::player) return;
  const std::optional<double> target = choose(arrayMarkerLocs, playerModule::player->CurrentTime());
  if (!target) return;
  playerModule::player->setCurrentTime(*target);
  // Read back from the player, so the playhead follows the position it reports, not the one
  // requested.
  view.setPlayhead(playerModule::player->CurrentTime());
  view.moveWavetoHead(QStringLiteral("center"));
  view.updatePlayheadDetails(true);
}

}  // namespace

void moveNextMarker(PlayerView& view) { stepTo(view, markerStepping::nextTarget); }
void movePrevMarker(PlayerView& view) { stepTo(view, markerStepping::previousTarget); }

}  // namespace general
