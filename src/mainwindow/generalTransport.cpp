#include "mainwindow/generalTransport.h"

#include "app/general.h"
#include "app/modReusableMethods.h"
#include "app/pictures.h"
#include "app/shuffle.h"
#include "app/timecode.h"
#include "app/trackEntry.h"
#include "audio/core/PlayerView.h"
#include "audio/core/SettingsSidebarView.h"
#include "audio/core/Waveform.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "library/trackListContents.h"
#include "mainwindow/trackNavigation.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Random.h"
#include "waveform/markerList.h"

#include <algorithm>
#include <cmath>

namespace general {

namespace {

// A stored adjustment ("70%", "-3") as the whole number it begins with, held
// within its range lo … hi; `fallback` when it is no finite number. Read as a
// double and clamped before any conversion: a document from elsewhere may
// hold "1e308%", which no integer can take.
int64_t storedNumber(const QString& text, int64_t lo, int64_t hi, int64_t fallback) {
  const double value = std::trunc(leadingNumber(text));
  if (!std::isfinite(value)) {
    return fallback;
  }
  return static_cast<int64_t>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

void startWaveform(PlayerView& view, const fw::FolderItem& file) {
  picCurrentWave = Waveform::drawEmpty();
  view.invalidateOverview();
  view.setGeneratingShown(true);
  fileCurrent = file;
  waveCount = 0;
  Waveform::waveformHelper(file);
  // New pictures: both views repaint whole (the detail view too, whichever way the
  // request ended).
  view.refreshOverview();
  view.invalidateDetails();
}

void populateSettings(PlayerView& view, const QString& id) {
  SettingsSidebarView& pane = view.settingsSidebar();
  const TrackEntry track(*currentPlaylistDic, id);
  using trackFields::Field;
  // A stored entry as text. Tracks from any writer of the playlist carry
  // every entry; one that lacks it gets what an imported track starts with.
  const auto stored = [&](Field field, const QString& fallback) {
    return track.value(field, fallback).toString();
  };

  view.enableSettings();
  // Raised while the sidebar is filled, so that its change events reach the
  // player without writing the values back into the playlist.
  boolPopulating = true;
  struct LowerOnExit {
    ~LowerOnExit() { boolPopulating = false; }
  } lowerOnExit;

  // The section switches are not stored per track: every load starts with
  // them all on and Bypass All off.
  pane.setEnabledEQ(true);
  pane.setEnabledTempo(true);
  pane.setBypassAll(false);
  pane.setEnabledPitch(true);

  // Through the sidebar's setters, which keep each value within its control's range
  // (semitones ±24, cents ±99, tempo 25–200 %, volume and balance 0–100 %); the player
  // then takes the values as the sidebar holds them, so player, sidebar and the row agree.
  pane.setsemiValue(
      static_cast<int>(storedNumber(stored(Field::semi, QStringLiteral("0")), -24, 24, 0)));
  pane.setcentValue(
      static_cast<int>(storedNumber(stored(Field::cent, QStringLiteral("0")), -99, 99, 0)));
  pane.settempoValue(
      static_cast<int>(storedNumber(stored(Field::tempo, QStringLiteral("100%")), 25, 200, 100)));
  pane.setVolumeValue(
      static_cast<int>(storedNumber(stored(Field::volume, QStringLiteral("50%")), 0, 100, 50)));
  pane.setBalanceValue(
      static_cast<int>(storedNumber(stored(Field::balance, QStringLiteral("50%")), 0, 100, 50)));

  // Ten band positions, or a flat equaliser when the text does not hold
  // exactly ten; the stored text itself is kept either way. The sliders keep
  // each band within 0 … 2400.
  const QString flat = QStringLiteral("1200,1200,1200,1200,1200");
  const QString eqText = stored(Field::bass, flat) + QLatin1Char(',') + stored(Field::treble, flat);
  const QStringList parts = eqText.split(QLatin1Char(','));
  std::array<int, 10> eq;
  eq.fill(1200);
  if (parts.size() == 10) {
    for (size_t i = 0; i < eq.size(); ++i)
      eq[i] = static_cast<int>(storedNumber(parts[static_cast<qsizetype>(i)], 0, 2400, 1200));
  }
  pane.setEQ(eq);
  playerModule::strEQ = eqText;

  playerModule::intPan = pane.BalanceValue();
  playerModule::intVolume = pane.VolumeValue();
  playerModule::intSemi = pane.semiValue();
  playerModule::intCent = pane.centValue();
  playerModule::intTempo = pane.tempoValue();

  // Loop edges in seconds, "-1" for an edge that is not set.
  const auto edgeText = [](const QString& text) {
    return text == QLatin1String("-1") ? QStringLiteral("--:--:--.---")
                                       : getTimecode(leadingNumber(text));
  };
  using trackFields::LoopPart;
  for (int n = 0; n < 5; ++n) {
    const QString unset = QStringLiteral("-1");
    pane.setInLabel(n, edgeText(stored(trackFields::loopField(n, LoopPart::in), unset)));
    pane.setOutLabel(n, edgeText(stored(trackFields::loopField(n, LoopPart::out), unset)));
  }

  // Markers: captions and times paired up, those at the very start dropped.
  const markerList::Stored markers = markerList::readStored(*currentPlaylistDic, id);
  arrayMarkerLabels = markers.labels;
  arrayMarkerLocs = markers.locs;
  arrayMarkers.clear();
  view.populateMarkers();

  playerModule::setSettings();
}

void resetButtons(PlayerView& view) {
  view.showPlayPictures(pictures::playNew(), pictures::playX2());
  view.settingsSidebar().markLoopsStopped();
}

bool movieLoaded() { return playerModule::playerReady; }

namespace {

// Row `row` of the track list becomes current and is loaded; on success it is marked and,
// when `play`, played. A failed load leaves nothing loaded (no other row is tried).
void loadRow(PlayerView& view, const ListsView& list, int row, bool play) {
  intCurrentPlay = row;
  const QString id = list.trackID(row);
  strCurrentPlayID = id;
  if (!playerModule::loadTrack(id, play)) {
    playerModule::unloadTrack();
    return;
  }
  // The window took input while the file decoded: the rows may have moved.
  row = list.rowOfTrack(id);
  intCurrentPlay = row;
  view.markPlaying(row);
  if (play) playerModule::playTrack();
}

trackNavigation::ListState listState(const ListsView& list) {
  trackNavigation::ListState s;
  s.rows = list.trackCount();
  // A track whose load was given up (Next pressed during it) is where the steps go on from.
  const QString current =
      !strCurrentPlayID.isEmpty() ? strCurrentPlayID : playerModule::givenWayTrack();
  s.hasCurrentId = !current.isEmpty();
  s.currentRow = s.hasCurrentId ? list.rowOfTrack(current) : -1;
  s.selectedRow = list.selectedTrack();
  s.shuffle = boolRandom;
  s.repeat = intRepeat;
  return s;
}

// A uniform draw from the shuffle's generator (a fresh one before the program has made
// it, as in the tests).
int drawRow(int rows) {
  std::shared_ptr<fw::Random> generator = shuffle::generator();
  if (!generator) generator = std::make_shared<fw::Random>();
  return static_cast<int>(generator->InRange(0, rows - 1));
}

void follow(PlayerView& view, const ListsView& list, const trackNavigation::Choice& choice,
            bool wasPlaying) {
  switch (choice.step) {
    case trackNavigation::Step::Nothing:
      return;
    case trackNavigation::Step::Unload:
      playerModule::unloadTrack();
      return;
    case trackNavigation::Step::Load:
      loadRow(view, list, choice.row, wasPlaying);
      return;
  }
}

}  // namespace

void moveNext(PlayerView& view) {
  const ListsView& list = listsView::current();
  const bool wasPlaying = boolPlaying;
  view.blankCurrentPlayIcon();
  follow(view, list, trackNavigation::next(listState(list), drawRow), wasPlaying);
}

void movePrev(PlayerView& view) {
  if (playerModule::playerReady && playerModule::player &&
      playerModule::player->CurrentTime() > 3.0) {
    playerModule::player->setCurrentTime(0.0);
    view.movePlayhead(0);
    return;
  }
  const ListsView& list = listsView::current();
  const bool wasPlaying = boolPlaying;
  view.blankCurrentPlayIcon();
  follow(view, list, trackNavigation::previous(listState(list)), wasPlaying);
}

void checkLoadTrack(PlayerView& view) {
  // A second pass runs once row 0 has been selected, as the first found none.
  for (int pass = 0; pass < 2; ++pass) {
    if (!strCurrentPlayID.isEmpty() && playerModule::player && playerModule::playerReady) {
      modReusableMethods::debug(
          QStringLiteral("Something is already loaded - no need to load new track"));
      return;
    }
    modReusableMethods::debug(QStringLiteral("Nothing loaded - calculating what to load"));
    ListsView& list = listsView::current();
    if (list.trackCount() == 0) {
      playerModule::unloadTrack();
      return;
    }
    const int selected = list.selectedTrack();
    if (selected < 0 && pass == 0) {
      list.selectTrack(0);
      continue;
    }
    view.blankCurrentPlayIcon();
    loadRow(view, list, selected < 0 ? 0 : selected, false);
    return;
  }
}

}  // namespace general
