// The loaded track's adjustments kept in step: the settings sidebar's change events reach
// the player and are written back into the track's row and the playlist dictionary; the
// loop panels' commands and edge nudges; the sections' reset menus.
#include "app/general.h"
#include "app/timecode.h"
#include "app/trackEntry.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/MenuItem.h"
#include "waveform/abLoops.h"

#include <cmath>

namespace {

using trackFields::Field;

// Volume, tempo and balance as "75%"; semitones and cents as "+3", "0", "-2".
QString percentText(int64_t v) { return QString::number(v) + QLatin1Char('%'); }
QString signedText(int64_t v) {
  return v > 0 ? QLatin1Char('+') + QString::number(v) : QString::number(v);
}

}  // namespace

void frmNewMain::bindAdjustments() {
  SettingsPane& pane = SettingsSidebar;
  const auto value = [this](int64_t& store, int (SettingsPane::*read)() const) {
    return [this, &store, read] {
      store = (SettingsSidebar.*read)();
      updateCurrentSettings();
      playerModule::setSettings();
    };
  };
  pane.volumeChanged = value(playerModule::intVolume, &SettingsPane::VolumeValue);
  pane.balanceChanged = value(playerModule::intPan, &SettingsPane::BalanceValue);
  pane.pitchChanged = value(playerModule::intSemi, &SettingsPane::semiValue);
  pane.centChanged = value(playerModule::intCent, &SettingsPane::centValue);
  pane.tempoChanged = value(playerModule::intTempo, &SettingsPane::tempoValue);
  pane.eqChanged = [this] { SettingsSidebar_eqChanged(); };
  // Switches and the stop-band filter act on the player only.
  pane.ItemEnabledChanged = [] { playerModule::setSettings(); };
  pane.FilterChanged = [] { playerModule::setSettings(); };

  pane.SettingsGenClicked = [this] { settingsMenu(QStringLiteral("all")); };
  pane.SettingsEQClicked = [this] { settingsMenu(QStringLiteral("eq")); };
  pane.SettingsTempoClicked = [this] { settingsMenu(QStringLiteral("tempo")); };
  pane.SettingsPitchClicked = [this] { settingsMenu(QStringLiteral("pitch")); };

  pane.markInClicked = [this](int i) { markIn(i, -1); };
  pane.markOutClicked = [this](int i) { markOut(i, -1); };
  pane.playLoopClicked = [this](int i) { startPlayLoop(i); };
  pane.loopSettingsClicked = [this](int i) {
    settingsMenu(QStringLiteral("loop") + QString::number(i));
  };
  pane.markInMinusClicked = [this](int i) { nudgeLoopEdge(i, false, -1); };
  pane.markInPlusClicked = [this](int i) { nudgeLoopEdge(i, false, +1); };
  pane.markOutMinusClicked = [this](int i) { nudgeLoopEdge(i, true, -1); };
  pane.markOutPlusClicked = [this](int i) { nudgeLoopEdge(i, true, +1); };
}

int64_t frmNewMain::getRowFromID(const QString& id) const { return rowOfTrack(id); }

// ---- write-back -------------------------------------------------------------------

void frmNewMain::SettingsSidebar_eqChanged() {
  QStringList bands;
  for (const int band : SettingsSidebar.getEQ10()) bands << QString::number(band);
  playerModule::strEQ = bands.join(QLatin1Char(','));
  // The preset dropdown names the preset the bands now match, or "Manual".
  SettingsSidebar.checkCurrentPreset();
  updateCurrentSettings();
  playerModule::setSettings();
}

void frmNewMain::updateCurrentSettings() {
  const QString& current = general::strCurrentPlayID;
  if (!current.isEmpty()) general::intCurrentPlay = getRowFromID(current);
  // While another track loads, the sidebar shows the settings of the track still heard,
  // whose they are.
  const bool heardWhileLoading = playerModule::loadInProgress() && playerModule::player;
  const QString& id = heardWhileLoading ? general::strCurrentPlaylistID : current;
  // Only the loaded track's own row takes the values: not while a load fills the sidebar,
  // not while no track is current (the sidebar's first events come before any load), and
  // not after the row or the track's entries left the playlist.
  const int64_t row = heardWhileLoading ? getRowFromID(id) : general::intCurrentPlay;
  if (general::boolPopulating || id.isEmpty()) return;
  if (!heardWhileLoading && !playerModule::playerReady) return;
  if (row < 0 || row >= lstNewPlaylist.RowCount()) return;
  if (!heardWhileLoading && !playerModule::isLoaded(id)) return;
  if (!general::currentPlaylistDic || !general::currentPlaylistDic->HasKey(id)) return;
  TrackEntry track(*general::currentPlaylistDic, general::strCurrentPlaylistID);

  // A track without its equaliser entries (a document from elsewhere) takes them here.
  const QString stored = track.text(Field::bass) + QLatin1Char(',') + track.text(Field::treble);
  if (playerModule::strEQ != stored) {
    const QStringList parts = playerModule::strEQ.split(QLatin1Char(','));
    track.setValue(Field::bass, parts.mid(0, 5).join(QLatin1Char(',')));
    track.setValue(Field::treble, parts.mid(5, 5).join(QLatin1Char(',')));
    general::boolDirty = true;
  }

  struct Column {
    int64_t value;
    int column;
    Field field;
    QString (*text)(int64_t);
  };
  const Column columns[] = {
      {playerModule::intVolume, 6, Field::volume, percentText},
      {playerModule::intTempo, 7, Field::tempo, percentText},
      {playerModule::intSemi, 8, Field::semi, signedText},
      {playerModule::intCent, 9, Field::cent, signedText},
      {playerModule::intPan, 10, Field::balance, percentText},
  };
  const int r = static_cast<int>(row);
  for (const Column& c : columns) {
    if (static_cast<double>(c.value) == general::leadingNumber(lstNewPlaylist.Cell(r, c.column)))
      continue;
    lstNewPlaylist.setCell(r, c.column, c.text(c.value));
    track.setValue(c.field, qint64(c.value));
    general::boolDirty = true;
  }
}

// ---- loop edge nudges ---------------------------------------------------------------

void frmNewMain::nudgeLoopEdge(int index, bool outEdge, int direction) {
  const auto redraw = [this] { SettingsSidebar.Refresh(); };
  if (!playerModule::playerReady || index < 0 || index >= abLoops::kLoops) {
    redraw();
    return;
  }
  const QString& id = general::strCurrentPlayID;
  if (!id.isEmpty()) general::intCurrentPlay = getRowFromID(id);
  // A loaded track whose entries were cut or deleted keeps no loop edits.
  if (!abLoops::inPlaylist(id)) {
    redraw();
    return;
  }
  TrackEntry track(*general::currentPlaylistDic, general::strCurrentPlaylistID);
  using trackFields::LoopPart;
  const Field inField = trackFields::loopField(index, LoopPart::in);
  const Field outField = trackFields::loopField(index, LoopPart::out);
  const Field edge = outEdge ? outField : inField;
  const QVariant now = track.value(edge);
  if (!abLoops::unset(now)) {
    QVariant moved = abLoops::seconds(now) + 0.001 * direction;
    const double length = general::intCurrentTime;
    if (direction < 0 && moved.toDouble() < 0) moved = 0.0;
    if (direction > 0 && moved.toDouble() > length) moved = length;
    // Neither edge passes the other: the out edge stops at the in edge, the in edge at
    // the out edge (an unset other edge sets no bound).
    if (outEdge && direction < 0) {
      const QVariant in = track.value(inField);
      if (!abLoops::unset(in) && moved.toDouble() < abLoops::seconds(in)) moved = in;
    }
    if (!outEdge && direction > 0) {
      const QVariant out = track.value(outField);
      if (!abLoops::unset(out) && moved.toDouble() > abLoops::seconds(out)) moved = out;
    }
    track.setValue(edge, moved);
    const QString label = general::getTimecode(abLoops::seconds(moved));
    if (outEdge) {
      SettingsSidebar.setOutLabel(index, label);
    } else {
      SettingsSidebar.setInLabel(index, label);
    }
  }
  paintLoops();
  general::boolDirty = true;
  if (playerModule::intCurrentLoop == index) {
    playerModule::intLoopIn = abLoops::seconds(track.value(inField));
    playerModule::intLoopOut = abLoops::seconds(track.value(outField));
    playerModule::updateLoop(index);
  }
  redraw();
}

// ---- reset menus -------------------------------------------------------------------

QStringList frmNewMain::settingsMenuItems(const QString& section) {
  const auto is = [&](const char* word) {
    return section.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  };
  const bool loop = section.left(4).compare(QLatin1String("loop"), Qt::CaseInsensitive) == 0;
  QStringList items;
  if (is("all") || is("eq"))
    items << "Reset EQ"
          << "Reset Balance"
          << "-";
  if (is("all") || is("pitch"))
    items << "Reset Semi-Tones"
          << "Reset Cents"
          << "-";
  if (is("all") || is("tempo")) {
    items << "Reset Tempo";
    if (is("all")) items << "-";
  }
  if (loop) items << "Clear Loop";
  if (is("all"))
    items << "Reset Volume"
          << "-";
  if (!is("tempo") && !loop) items << "Reset All";
  return items;
}

void frmNewMain::settingsMenu(const QString& section) {
  if (!playerModule::playerReady) return;
  fw::MenuItem root;
  for (const QString& caption : settingsMenuItems(section)) root.AddItem(caption);
  const fw::MenuItem* chosen = root.PopUp();
  if (chosen == nullptr) return;
  settingsMenuChosen(chosen->Text(), section);
}

void frmNewMain::settingsMenuChosen(const QString& action, const QString& section) {
  // The playlist counts as changed for every choice, also one that changes nothing.
  general::boolDirty = true;
  const bool keepsSection = action.compare(QLatin1String("Reset All"), Qt::CaseInsensitive) == 0 ||
                            action.compare(QLatin1String("Clear Loop"), Qt::CaseInsensitive) == 0;
  editAdjustments(action, keepsSection ? section : QString());
}

void frmNewMain::editAdjustments(const QString& action, const QString& section) {
  SettingsPane& pane = SettingsSidebar;
  const auto is = [](const QString& text, const char* word) {
    return text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  };
  const auto resetSemi = [&pane] {
    pane.setsemiValue(0);
    pane.setsemiValue(0);
  };
  if (is(action, "Reset EQ")) {
    pane.resetEQ();
  } else if (is(action, "Reset Balance")) {
    pane.setBalanceValue(50);
  } else if (is(action, "Reset Semi-Tones")) {
    resetSemi();
  } else if (is(action, "Reset Cents")) {
    pane.setcentValue(0);
  } else if (is(action, "Reset Tempo")) {
    pane.settempoValue(100);
  } else if (is(action, "Reset Volume")) {
    pane.setVolumeValue(50);
  } else if (is(action, "Reset All")) {
    if (is(section, "all")) {
      pane.setVolumeValue(50);
      pane.settempoValue(100);
      pane.setBalanceValue(50);
      pane.setcentValue(0);
      resetSemi();
      pane.resetEQ();
    } else if (is(section, "eq")) {
      pane.setBalanceValue(50);
      pane.resetEQ();
    } else if (is(section, "pitch")) {
      pane.setcentValue(0);
      resetSemi();
    }
  } else if (is(action, "Clear Loop")) {
    const QString last = section.right(1);
    bool ok = false;
    const int n = last.toInt(&ok);
    if (section.left(4).compare(QLatin1String("loop"), Qt::CaseInsensitive) == 0 && ok)
      clearLoop(n);
  }
}
