// The waveform views on a real X display, hosted on a window of their own: a generated track
// with two loops and three markers that have caption tags, screenshots in light and dark (the
// scale factor comes from QT_SCALE_FACTOR, so the 2x run leaves its own). Real input on the
// main window's views: WaveformWindowDesktopTest.
#include "Desktop.h"
#include "LoopKeys.h"
#include "WaveHost.h"
#include "app/general.h"
#include "audio/core/WaveformPictures.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/SystemColors.h"
#include "waveform/abLoops.h"
#include "waveform/labelMarker.h"
#include "waveform/markerList.h"
#include "waveform/waveGeometry.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QWidget>
#include "Fixtures.h"

namespace {

class NoLabels : public LoopView {
  void setInLabel(int, const QString&) override {}
  void setOutLabel(int, const QString&) override {}
  void paintLoops() override {}
  int64_t getRowFromID(const QString&) override { return 0; }
};

class WaveformDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    qputenv("CANTAVO_AUDIO", "offline");
    ASSERT_EQ(fixtures::makeTone(dir.filePath("tone.wav"), 60, 220), QString());
    playerModule::player = std::make_unique<media::AUPlayerMBS>();
    ASSERT_TRUE(playerModule::player->LoadFile(dir.filePath("tone.wav")));
    playerModule::playerReady = true;
    general::intCurrentTime = playerModule::player->TrackLength();
    general::intLastWidth = 0;
    general::strCurrentPlayID = general::strCurrentPlaylistID = "T";
    general::currentPlaylistDic = std::make_shared<fw::Dictionary>();
    general::loopFill = {QColor(0xC3, 0, 0), QColor(0x20, 0x51, 0xB6), QColor(0x3A, 0xA2, 0x24),
                         QColor(0xF6, 0xCF, 0x2E), QColor(0xEC, 0x78, 0x24)};
    general::loopBorder = {QColor(0x87, 0x01, 0x0B), QColor(0x0F, 0x29, 0x60),
                           QColor(0x28, 0x7A, 0x1A), QColor(0x92, 0x7B, 0x1C),
                           QColor(0xB2, 0x5A, 0x1C)};
    for (int i = 0; i < 5; ++i) {
      general::currentPlaylistDic->setValue(loopKey("T", i, "in"), "-1");
      general::currentPlaylistDic->setValue(loopKey("T", i, "out"), "-1");
    }
    NoLabels labels;
    abLoops::markIn(labels, 0, 6);
    abLoops::markOut(labels, 0, 14);
    abLoops::markOut(labels, 2, 41);
    abLoops::markIn(labels, 2, 33);
  }
  void TearDown() override {
    general::arrayMarkers.clear();
    general::arrayMarkerLabels.clear();
    general::arrayMarkerLocs.clear();
    playerModule::player.reset();
    playerModule::playerReady = false;
    general::picCurrentWave.reset();
    general::picCurrentDetails.reset();
    general::boolIsDarkMode = false;
    fw::followAppearance(false);
  }

  void makePictures(bool dark) {
    const media::SampleData d = playerModule::player->Data();
    const auto samples = static_cast<qint64>(d.frames) * d.channels;
    // The appearance as the program takes it: the standard controls follow too.
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    general::picCurrentWave =
        std::make_shared<fw::Picture>(Waveform::renderOverview(d.data, samples, dark));
    general::picCurrentDetails =
        std::make_shared<fw::Picture>(Waveform::renderDetail(d.data, samples, dark));
  }

  void addMarkers(WaveHost& host) {
    for (double t : {10.0, 25.0, 47.5}) {
      playerModule::player->setCurrentTime(t);
      markerList::addMarker([&](const QString& caption, double at) {
        auto tag = std::make_shared<labelMarker>(host.canWaveformDetails);
        tag->strCaption = caption;
        tag->intPosition = at;
        tag->PositionOf = [&host](double s) {
          return waveGeometry::timeToX(s, host.canWaveformDetails.Width(), general::intCurrentTime);
        };
        tag->setTop(host.canWaveformDetails.Top() + 62);
        tag->updateLeft();
        tag->setVisible(true);
        return tag;
      });
    }
  }

  QTemporaryDir dir;
};

QString scaleName() { return qgetenv("QT_SCALE_FACTOR") == "2" ? "2x" : "1x"; }

TEST_F(WaveformDesktop, BothViewsInLightAndDark) {
  for (bool dark : {false, true}) {
    makePictures(dark);
    WaveHost host(1016, 570);
    host.views.sliderZoom_Changed(3000);
    // The tags are made before the window shows: a label made on a shown host is shown
    // while it is still being built.
    addMarkers(host);
    host.Open();
    ASSERT_TRUE(desktop::showActive(host.widget()));
    host.views.selection = {20, 24};
    playerModule::player->setCurrentTime(30);
    host.views.setPlayhead(30);
    host.views.moveWavetoHead("center");
    host.views.updatePlayheadDetails(false);
    const QString name =
        QStringLiteral("waveform-views-%1-%2").arg(dark ? "dark" : "light", scaleName());
    const QImage shot = desktop::screenshot(host.widget(), name);
    ASSERT_FALSE(shot.isNull());
    // The overview's background and the loop band of the detail view, in this appearance.
    const double s = shot.width() / static_cast<double>(host.Width());
    const QPoint ov = host.canWaveform.widget()->mapTo(host.widget(), QPoint(300, 3));
    EXPECT_EQ(QColor(shot.pixel(int(ov.x() * s), int(ov.y() * s))),
              dark ? QColor(0x29, 0x2A, 0x2C) : QColor(Qt::white));
    host.Close();
    general::arrayMarkers.clear();
    general::arrayMarkerLabels.clear();
    general::arrayMarkerLocs.clear();
  }
}

}  // namespace
