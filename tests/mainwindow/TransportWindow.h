#pragma once
// The real main window with a generated playlist of tracks in its track list (each a tone
// of its own pitch, 8 seconds unless asked otherwise), played to the offline output: the position
// moves only when a test sets it.
#include "app/general.h"
#include "audio/core/frmPlayer.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "platform/media/AUPlayerMBS.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Fixtures.h"

class TransportWindow {
 public:
  static constexpr double kSeconds = 8;

  explicit TransportWindow(int tracks = 3, double seconds = kSeconds) {
    qputenv("CANTAVO_AUDIO", "offline");
    window().tmrInit.setRunMode(fw::Timer::RunModes::Off);
    const QString package = mDir.filePath("list.cvpp");
    QDir().mkpath(package + "/Media");
    general::currentPlaylistFile = fw::FolderItem(package + "/index.xml");
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
    fw::Dictionary& dic = *general::currentPlaylistDic;
    fw::ListBox& list = window().lstNewPlaylist;
    list.DeleteAllRows();
    for (int i = 0; i < tracks; ++i) {
      const QString id = QStringLiteral("t%1").arg(i);
      const QString made =
          fixtures::makeTone(package + "/Media/" + id + ".wav", seconds, 220 + 110 * i);
      if (!made.isEmpty()) mMade = made;
      dic.setValue(id, QStringLiteral("Track %1").arg(i));
      dic.setValue(id + ".bookmark", "");
      dic.setValue(id + ".path", id + ".wav");
      dic.setValue(id + ".artist", "");
      dic.setValue(id + ".album", "");
      list.AddRow(QStringLiteral("Track %1").arg(i));
      list.setCellTag(list.LastIndex(), 0, id);
    }
    general::intRepeat = 0;
    general::boolRandom = false;
    window().showRepeatState();
  }
  ~TransportWindow() {
    window().hideCountdown();
    playerModule::unloadTrack();
    general::strCurrentPlayID.clear();
    general::intRepeat = 0;
    general::boolRandom = false;
    general::currentPlaylistDic.reset();
    general::boolDirty = false;
    window().lstNewPlaylist.DeleteAllRows();
  }

  static frmNewMain& window() { return frmNewMain::instance(); }

  // Empty when the tracks were made.
  QString made() const { return mMade; }

  // Loads row `row` as the track list's double-click does, and plays it or leaves it cued.
  bool loadRow(int row, bool play) {
    general::intCurrentPlay = row;
    general::strCurrentPlayID = window().lstNewPlaylist.CellTag(row, 0).toString();
    if (!playerModule::loadTrack(general::strCurrentPlayID)) return false;
    window().markPlaying(row);
    if (play) playerModule::playTrack();
    return true;
  }

  static double position() {
    return playerModule::player ? playerModule::player->CurrentTime() : -1;
  }

 private:
  QTemporaryDir mDir;
  QString mMade;
};
