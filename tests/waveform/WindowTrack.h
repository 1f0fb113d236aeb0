#pragma once
// A generated track loaded into the real main window: a playlist package with a 60-second
// tone in its Media folder, the track's dictionary entries with two loops (6–14 s and
// 33–41 s) and three stored markers (Intro 10 s, Verse 25 s, Solo 47.5 s), its row in the
// track list, and the load the track list would make.
#include "LoopKeys.h"
#include "app/general.h"
#include "audio/core/playerModule.h"
#include "mainwindow/frmNewMain.h"
#include "platform/framework/Dictionary.h"
#include "waveform/abLoops.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include "Fixtures.h"

class WindowTrack {
 public:
  static constexpr double kSeconds = 60;

  WindowTrack() {
    qputenv("CANTAVO_AUDIO", "offline");
    window().tmrInit.setRunMode(fw::Timer::RunModes::Off);
    const QString package = mDir.filePath("list.cvpp");
    QDir().mkpath(package + "/Media");
    mMade = fixtures::makeTone(package + "/Media/tone.wav", kSeconds, 220);
    general::currentPlaylistFile = fw::FolderItem(package + "/index.xml");
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
    fw::Dictionary& dic = *general::currentPlaylistDic;
    dic.setValue("T", "Tone");
    dic.setValue("T.bookmark", "");
    dic.setValue("T.path", "tone.wav");
    dic.setValue("T.artist", "");
    dic.setValue("T.album", "");
    const double loops[5][2] = {{6, 14}, {-1, -1}, {33, 41}, {-1, -1}, {-1, -1}};
    for (int i = 0; i < 5; ++i) {
      dic.setValue(loopKey("T", i, "in"), QString::number(loops[i][0]));
      dic.setValue(loopKey("T", i, "out"), QString::number(loops[i][1]));
    }
    dic.setValue("T.markerlabels", "Intro~Verse~Solo");
    dic.setValue("T.markerlocs", "10~25~47.5");
    fw::ListBox& list = window().lstNewPlaylist;
    list.DeleteAllRows();
    list.AddRow("Tone");
    list.setCellTag(0, 0, "T");
  }
  ~WindowTrack() {
    playerModule::unloadTrack();
    general::strCurrentPlayID.clear();
    general::currentPlaylistDic.reset();
    general::boolDirty = false;
  }

  static frmNewMain& window() { return frmNewMain::instance(); }

  // Loads the track as the track list does; empty text when it loaded.
  QString load() {
    if (!mMade.isEmpty()) return mMade;
    general::strCurrentPlayID = "T";
    general::intCurrentPlay = 0;
    return playerModule::loadTrack("T") ? QString() : QStringLiteral("the track did not load");
  }

 private:
  QTemporaryDir mDir;
  QString mMade;
};
