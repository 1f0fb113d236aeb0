// The waveform views in the main window: a generated track loaded as the track list loads
// it, then what the window's views, zoom controls, loop and marker operations and marker
// menu do with it.
#include "LoopKeys.h"
#include "WindowTrack.h"
#include "platform/media/AUPlayerMBS.h"
#include "sidebar/SettingsPane.h"
#include "waveform/labelMarker.h"
#include "waveform/waveGeometry.h"

#include <QCoreApplication>
#include <QWidget>

void PrintTo(const QString& text, std::ostream* os) { *os << text.toStdString(); }

namespace {

class WaveformWindow : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(track.load(), QString()); }
  static QImage grab(fw::Control& c) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return c.widget()->grab().toImage();
  }
  WindowTrack track;
  frmNewMain& w = WindowTrack::window();
};

TEST_F(WaveformWindow, ALoadedTrackShowsItsStoredMarkersAndLoops) {
  EXPECT_EQ(general::arrayMarkerLabels, QStringList({"Intro", "Verse", "Solo"}));
  EXPECT_EQ(general::arrayMarkerLocs, QStringList({"10", "25", "47.5"}));
  // Stored markers have no caption tag, but their entries keep the lists in line.
  ASSERT_EQ(general::arrayMarkers.size(), 3u);
  EXPECT_EQ(general::arrayMarkers[0], nullptr);
  EXPECT_EQ(w.SettingsSidebar.labIn(0).Text(), "00:00:06.000");
  EXPECT_EQ(w.SettingsSidebar.labOut(2).Text(), "00:00:41.000");
  EXPECT_TRUE(w.canPlayhead.Visible());

  // Loop 1 lies over the overview's waveform, loop 2 (unset) nowhere.
  general::intLastWidth = 0;
  const QImage overview = grab(w.canWaveform);
  const QColor inLoop = overview.pixelColor(static_cast<int>(w.timeToPosition(10)), 40);
  const QColor outside = overview.pixelColor(static_cast<int>(w.timeToPosition(25)), 40);
  EXPECT_GT(inLoop.red(), inLoop.blue() + 60) << inLoop.name().toStdString();
  EXPECT_LT(std::abs(outside.red() - outside.blue()), 30) << outside.name().toStdString();

  // The helper's timers stay off through a load.
  EXPECT_EQ(w.tmrWaveWait.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_EQ(w.tmrWavePoll.RunMode(), fw::Timer::RunModes::Off);
  EXPECT_EQ(w.tmrWaveWait.Period(), 500);
  EXPECT_EQ(w.tmrWavePoll.Period(), 1000);

  // A hand-edited pair of different lengths loads, paired up to the shorter list.
  general::currentPlaylistDic->setValue("T.markerlabels", "A~B~C");
  general::currentPlaylistDic->setValue("T.markerlocs", "5~6");
  ASSERT_EQ(track.load(), QString());
  EXPECT_EQ(general::arrayMarkerLabels, QStringList({"A", "B"}));
  EXPECT_EQ(general::arrayMarkers.size(), 2u);
  grab(w.canWaveform);
}

TEST_F(WaveformWindow, ZoomButtonsAndTheScrollBarMoveTheDetailView) {
  const int overview = w.canWaveform.Width();
  w.butZoomIn.Click();
  EXPECT_EQ(w.canWaveformDetails.Width(), waveGeometry::kMaxDetailWidth);
  EXPECT_EQ(w.scrWave.Maximum(), waveGeometry::kMaxDetailWidth - overview);
  w.scrWave.setValue(700);
  EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left() - 700);
  // The detail playhead follows the canvas: the player is at 0.
  EXPECT_EQ(w.canPlayheadDetails.Left(), w.canWaveformDetails.Left());
  w.butZoomOut.Click();
  EXPECT_EQ(w.canWaveformDetails.Width(), overview);
  EXPECT_EQ(w.scrWave.Maximum(), 0);
  EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left());
}

TEST_F(WaveformWindow, LoopOperationsShowInTheSidebarAndTheSelectionCopiesIntoALoop) {
  w.clearLoop(0);
  EXPECT_EQ(w.SettingsSidebar.labIn(0).Text(), "--:--:--.---");
  EXPECT_EQ(general::currentPlaylistDic->Value(loopKey("T", 0, "in")).toInt(), -1);
  w.markOut(1, 20);
  w.markIn(1, 12.5);
  EXPECT_EQ(w.SettingsSidebar.labIn(1).Text(), "00:00:12.500");
  EXPECT_EQ(w.SettingsSidebar.labOut(1).Text(), "00:00:20.000");
  EXPECT_TRUE(general::boolDirty);

  w.updateSelectMenu();
  EXPECT_FALSE(w.SelectionMenu()->FindItem("SelectionCopyTo")->Enabled());
  w.waveViews.selection = {5, 9};
  w.updateSelectMenu();
  EXPECT_TRUE(w.SelectionMenu()->FindItem("SelectionCopyTo")->Enabled());
  w.copyToLoop(3);
  EXPECT_EQ(w.SettingsSidebar.labIn(3).Text(), "00:00:05.000");
  EXPECT_EQ(w.SettingsSidebar.labOut(3).Text(), "00:00:09.000");
}

TEST_F(WaveformWindow, AddedMarkersGetATagOnTheDetailViewAndToggleOff) {
  playerModule::player->setCurrentTime(30);
  w.addMarker();
  ASSERT_EQ(general::arrayMarkers.size(), 4u);
  labelMarker* tag = general::arrayMarkers[3].get();
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->Parent(), &w.canWaveformDetails);
  EXPECT_EQ(tag->Top(), w.canWaveformDetails.Top() + 62);
  EXPECT_EQ(tag->Left(),
            w.canWaveformDetails.Left() +
                static_cast<int>(w.timeToPositionDetails(30) - tag->intTotalWidth() / 2 + 1));
  EXPECT_EQ(general::currentPlaylistDic->Value("T.markerlabels").toString(), "Intro~Verse~Solo~4");
  EXPECT_EQ(general::currentPlaylistDic->Value("T.markerlocs").toString(), "10~25~47.5~30");

  // An edited caption is stored in the marker's own entry.
  tag->editCaption();
  tag->txtCaption.setText("Bridge");
  tag->txtCaption_KeyDown("\r");
  EXPECT_EQ(general::currentPlaylistDic->Value("T.markerlabels").toString(),
            "Intro~Verse~Solo~Bridge");

  // The toggle at the same position removes exactly that marker.
  playerModule::player->setCurrentTime(30.003);
  w.addMarker();
  EXPECT_EQ(general::arrayMarkerLabels, QStringList({"Intro", "Verse", "Solo"}));
  EXPECT_EQ(general::arrayMarkers.size(), 3u);

  w.deleteAllMarkers();
  EXPECT_EQ(general::currentPlaylistDic->Value("T.markerlocs").toString(), "");
  EXPECT_TRUE(general::arrayMarkers.empty());

  // A tag still on the detail view when the window goes is closed with it.
  playerModule::player->setCurrentTime(20);
  w.addMarker();
  w.Close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(general::arrayMarkers.size(), 1u);
  EXPECT_EQ(general::arrayMarkers[0], nullptr);
}

TEST_F(WaveformWindow, TheMarkerMenuListsMarkersByTimeAndItsItemsSeek) {
  general::currentPlaylistDic->setValue("T.markerlabels", "Late~Early");
  general::currentPlaylistDic->setValue("T.markerlocs", "40~12");
  ASSERT_EQ(track.load(), QString());
  std::unique_ptr<fw::MenuItem> menu = w.markerContextMenu(-1, -1, true);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (int i = 0; i < menu->Count(); ++i) texts << menu->Item(i)->Text();
  EXPECT_EQ(texts, QStringList({"Start of Track", "-", "1: Early", "2: Late"}));

  ASSERT_TRUE(menu->Item(3)->Action());
  EXPECT_NEAR(playerModule::player->CurrentTime(), 40, 0.01);
  EXPECT_EQ(w.canPlayhead.Left(),
            static_cast<int>(waveGeometry::overviewHandleLeft(
                40, w.canWaveform.Left(), w.canWaveform.Width(), general::intCurrentTime)));
  ASSERT_TRUE(menu->Item(0)->Action());
  EXPECT_NEAR(playerModule::player->CurrentTime(), 0, 0.01);

  playerModule::unloadTrack();
  EXPECT_EQ(w.markerContextMenu(-1, -1, true), nullptr);
}

}  // namespace
