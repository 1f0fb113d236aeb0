// The waveform views of the real main window on an X display: a generated track with two
// loops and three stored markers loaded as the track list loads it, screenshots of the
// window and of its waveform area in light and dark, and real input: a click in the
// overview's ruler seeks there, a drag on the detail view seeks to where it ends, a
// horizontal wheel scrolls the detail view (a vertical one does not, unless Shift is held),
// and the marker menu pops up and jumps to the chosen marker.
#include "Desktop.h"
#include "WindowTrack.h"
#include "platform/framework/SystemColors.h"
#include "platform/media/AUPlayerMBS.h"
#include "waveform/waveGeometry.h"

#include <QWidget>

namespace {

class WaveformWindowDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!desktop::available()) GTEST_SKIP() << "needs an X display";
    track = std::make_unique<WindowTrack>();
  }
  void TearDown() override {
    track.reset();
    general::boolIsDarkMode = false;
    fw::followAppearance(false);
  }

  // Loads the track and shows the window with the detail view zoomed to `zoom` and the
  // play position at `seconds`.
  frmNewMain& showLoaded(int zoom, double seconds) {
    frmNewMain& w = WindowTrack::window();
    EXPECT_EQ(track->load(), QString());
    EXPECT_TRUE(desktop::showActive(w.widget()));
    w.sliderZoom.setValue(zoom);
    playerModule::player->setCurrentTime(seconds);
    w.setPlayhead(seconds);
    w.moveWavetoHead("center");
    w.updatePlayheadDetails(false);
    return w;
  }

  std::unique_ptr<WindowTrack> track;
};

TEST_F(WaveformWindowDesktop, TheWaveformAreaInLightAndDark) {
  for (bool dark : {false, true}) {
    // The appearance as the program takes it: the standard controls follow, the palettes
    // follow general::boolIsDarkMode.
    fw::followAppearance(dark);
    general::boolIsDarkMode = dark;
    frmNewMain& w = WindowTrack::window();
    w.setTheme(0);
    showLoaded(3000, 30);
    const QString look = dark ? "dark" : "light";
    const QImage shot = desktop::screenshot(w.widget(), "main-window-waveform-" + look);
    ASSERT_FALSE(shot.isNull());
    const double s = shot.width() / static_cast<double>(w.Width());
    const QRect area(w.canWaveform.Left() - 4, w.PagePanel1.Top(), w.canWaveform.Width() + 8,
                     w.canWaveform.Top() + w.canWaveform.Height() + 4 - w.PagePanel1.Top());
    const QRect scaled(int(area.x() * s), int(area.y() * s), int(area.width() * s),
                       int(area.height() * s));
    shot.copy(scaled).save(desktop::screensFolder() + "/main-window-waveform-area-" + look +
                           ".png");
    // The overview's background above its ruler line, and loop 1 over the overview's
    // waveform (its fill at half strength over the picture).
    const auto at = [&](const fw::Control& c, QPointF p) {
      const QPoint g = c.widget()->mapTo(w.widget(), p.toPoint());
      return QColor(shot.pixel(int(g.x() * s), int(g.y() * s)));
    };
    EXPECT_EQ(at(w.canWaveform, {300, 3}), dark ? QColor(0x29, 0x2A, 0x2C) : QColor(Qt::white));
    const QColor loop = at(w.canWaveform, {w.timeToPosition(10), 45});
    EXPECT_GT(loop.red(), loop.blue() + 60) << loop.name().toStdString();
    // The detail view's scroll bar wears the appearance, as the standard controls do.
    const int bar = at(w.scrWave, {w.scrWave.Width() / 2.0, 7}).lightness();
    if (dark) {
      EXPECT_LT(bar, 110);
    } else {
      EXPECT_GT(bar, 200);
    }
  }
}

TEST_F(WaveformWindowDesktop, RealClicksDragsWheelAndTheMarkerMenuSeekAndScroll) {
  frmNewMain& w = showLoaded(4000, 0);
  const int W = w.canWaveform.Width();
  const double T = general::intCurrentTime;

  // A click in the overview's ruler strip: the handle centred under the pointer.
  desktop::click(desktop::globalPos(w.canWaveform.widget(), QPoint(400, 10)));
  const double wantClick = (400 - 8.5 - 1) / ((W - 14) / T);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return std::abs(playerModule::player->CurrentTime() - wantClick) < 0.05; }));
  EXPECT_EQ(w.canPlayhead.Left(), w.canWaveform.Left() + static_cast<int>(400 - 8.5));
  // Below the strip a click seeks nothing.
  desktop::click(desktop::globalPos(w.canWaveform.widget(), QPoint(100, 35)));
  EXPECT_NEAR(playerModule::player->CurrentTime(), wantClick, 0.05);

  // A drag on the detail view seeks to where the pointer ends, and the playhead is there.
  QWidget* detail = w.canWaveformDetails.widget();
  const int visibleLeft = w.canWaveform.Left() - w.canWaveformDetails.Left();
  desktop::drag(desktop::globalPos(detail, QPoint(visibleLeft + 200, 150)),
                desktop::globalPos(detail, QPoint(visibleLeft + 260, 150)));
  const int endX = w.canWaveform.Left() - w.canWaveformDetails.Left() + 260;
  const double dragged = playerModule::player->CurrentTime();
  EXPECT_NEAR(dragged, waveGeometry::detailTime(endX, 4000, T), T / 4000 * 40);
  EXPECT_FALSE(w.waveViews.boolDragDetails);
  EXPECT_NEAR(w.canPlayheadDetails.Left() - w.canWaveformDetails.Left(), (4000 - 17) / T * dragged,
              1.0);

  // Horizontal wheel notches scroll the detail view, vertical ones do not.
  w.scrWave.setValue(1000);
  const QPoint centre = desktop::centreOf(detail->parentWidget());
  desktop::wheel(centre, -3);
  EXPECT_EQ(w.scrWave.Value(), 1000);
  desktop::xdo({"click", "--repeat", "3", "7"});
  ASSERT_TRUE(desktop::waitUntil([&] { return w.scrWave.Value() > 1000; }));
  EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left() - w.scrWave.Value());
  // Shift turns the vertical wheel sideways: down scrolls right, up scrolls left.
  const int sideways = w.scrWave.Value();
  desktop::keyDown("shift");
  desktop::wheel(centre, -2);
  desktop::keyUp("shift");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return w.scrWave.Value() == sideways + 2 * waveformViews::kWheelPoints; }));
  desktop::keyDown("shift");
  desktop::wheel(centre, 1);
  desktop::keyUp("shift");
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return w.scrWave.Value() == sideways + waveformViews::kWheelPoints; }));
  EXPECT_EQ(w.canWaveformDetails.Left(), w.canWaveform.Left() - w.scrWave.Value());
  desktop::screenshot(w.widget(), "main-window-waveform-after-input");

  // The marker menu at the pointer: Start of Track, a separator, then the markers by time;
  // choosing "3: Solo" jumps to 47.5 s.
  desktop::chooseFromNextPopup(4, "main-window-marker-menu");
  EXPECT_EQ(w.markerContextMenu(-1, -1, false), nullptr);
  ASSERT_TRUE(desktop::waitUntil(
      [&] { return std::abs(playerModule::player->CurrentTime() - 47.5) < 0.01; }));
  EXPECT_EQ(w.canPlayhead.Left(),
            static_cast<int>(waveGeometry::overviewHandleLeft(47.5, w.canWaveform.Left(), W, T)));
}

}  // namespace
