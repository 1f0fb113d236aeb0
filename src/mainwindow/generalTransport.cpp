#include "mainwindow/generalTransport.h"

#include "library/trackFields.h"

#include "app/general.h"
#include "app/pictures.h"
#include "app/timecode.h"
#include "audio/core/PlayerView.h"
#include "audio/core/SettingsSidebarView.h"
#include "audio/core/Waveform.h"
#include "audio/core/playerModule.h"
#include "library/listsView.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Random.h"
#include "waveform/markerList.h"

#include <algorithm>

namespace general {

namespace {

// A stored adjustment ("70%", "-3") as the whole number it begins with.
int64_t storedNumber(const QString& text) { return static_cast<int64_t>(leadingNumber(text)); }

// The same, held within what the sidebar's controls take (they clamp further).
int storedInt(const QString& text) {
  return static_cast<int>(std::clamp<int64_t>(storedNumber(text), -100000, 100000));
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
  const fw::Dictionary& dic = *currentPlaylistDic;
  using trackFields::Field;
  // A stored entry as text. Tracks from any writer of the playlist carry
  // every entry; one that lacks it gets what an imported track starts with.
  const auto stored = [&](Field field, const QString& fallback) {
    return dic.Lookup(trackFields::trackKey(id, field), fallback).toString();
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

  playerModule::intSemi = storedNumber(stored(Field::semi, QStringLiteral("0")));
  playerModule::intCent = storedNumber(stored(Field::cent, QStringLiteral("0")));
  playerModule::intTempo = storedNumber(stored(Field::tempo, QStringLiteral("100%")));
  playerModule::intVolume = storedNumber(stored(Field::volume, QStringLiteral("50%")));
  playerModule::intPan = storedNumber(stored(Field::balance, QStringLiteral("50%")));
  // The sidebar shows them kept within its ranges.
  pane.setsemiValue(storedInt(stored(Field::semi, QStringLiteral("0"))));
  pane.setcentValue(storedInt(stored(Field::cent, QStringLiteral("0"))));
  pane.settempoValue(storedInt(stored(Field::tempo, QStringLiteral("100%"))));
  pane.setVolumeValue(storedInt(stored(Field::volume, QStringLiteral("50%"))));
  pane.setBalanceValue(storedInt(stored(Field::balance, QStringLiteral("50%"))));

  // Ten band positions, or a flat equaliser when the text does not hold
  // exactly ten; the stored text itself is kept either way. The sliders keep
  // each band within 0 … 2400.
  const QString flat = QStringLiteral("1200,1200,1200,1200,1200");
  const QString eqText = stored(Field::bass, flat) + QLatin1Char(',') + stored(Field::treble, flat);
  const QStringList parts = eqText.split(QLatin1Char(','));
  std::array<int, 10> eq;
  eq.fill(1200);
  if (parts.size() == 10) {
    for (size_t i = 0; i < eq.size(); ++i) eq[i] = storedInt(parts[static_cast<qsizetype>(i)]);
  }
  pane.setEQ(eq);
  playerModule::strEQ = eqText;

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
  const markerList::Stored markers = markerList::readStored(dic, id);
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

void moveNext(PlayerView& view) {
  fw::ListBox& list = listsView::current().trackList();
  const bool wasPlaying = boolPlaying;
  view.blankCurrentPlayIcon();
  const int rows = list.RowCount();
  int next = -1;
  if (intCurrentPlay < 0 && list.ListIndex() < 0) {
    next = 0;
  } else if (boolRandom && rows > 0) {
    next = static_cast<int>(fw::Random().InRange(0, rows - 1));
  } else {
    next = static_cast<int>(intCurrentPlay) + 1;
    if (next >= rows) {
      if (intRepeat == 1 && rows > 0) {
        next = 0;
      } else {
        playerModule::unloadTrack();
        return;
      }
    }
  }
  if (next >= rows) {
    playerModule::unloadTrack();
    return;
  }
  intCurrentPlay = next;
  strCurrentPlayID = list.CellTag(next, 0).toString();
  playerModule::playerReady = false;
  if (!playerModule::loadTrack(strCurrentPlayID)) {
    playerModule::unloadTrack();
    return;
  }
  view.markPlaying(next);
  if (wasPlaying) playerModule::playTrack();
}

}  // namespace general
