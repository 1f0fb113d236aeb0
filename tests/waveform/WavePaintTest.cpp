// Painting of the waveform views, read back by pixels from pictures painted off-screen, and
// the views on a window: a playhead's move repaints only the strips it left and entered, and
// the scaled detail picture is made once per size.
#include "Contrast.h"
#include "WaveHost.h"
#include "app/general.h"
#include "app/pictures.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Picture.h"
#include "waveform/labelMarker.h"
#include "waveform/waveGeometry.h"
#include "waveform/wavePainter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

using wavePainter::Scene;

QColor px(fw::Picture& p, int x, int y) { return p.Pixel(x, y).toRgb(); }

std::array<QColor, 5> fills() {
  return {QColor(0xC3, 0, 0), QColor(0x20, 0x51, 0xB6), QColor(0x3A, 0xA2, 0x24),
          QColor(0xF6, 0xCF, 0x2E), QColor(0xEC, 0x78, 0x24)};
}
std::array<QColor, 5> borders() {
  return {QColor(0x87, 0x01, 0x0B), QColor(0x0F, 0x29, 0x60), QColor(0x28, 0x7A, 0x1A),
          QColor(0x92, 0x7B, 0x1C), QColor(0xB2, 0x5A, 0x1C)};
}

// A waveform picture: black, so that its blit shows against the white background.
std::shared_ptr<fw::Picture> solid(int w, int h, QColor colour) {
  auto p = std::make_shared<fw::Picture>(w, h);
  p->mutableImage().fill(colour);
  return p;
}

Scene scene(double length, bool dark = false) {
  Scene s;
  s.trackLength = length;
  s.dark = dark;
  s.overlays = true;
  s.loopFill = fills();
  s.loopBorder = borders();
  return s;
}

// The contrast ratio of two colours, from their relative luminance (1 to 21): what tells
// whether a picture reads on a ground.
double contrast(QColor a, QColor b) { return fixtures::contrast(a.rgb(), b.rgb()); }

bool near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(WavePaint, OverviewLayersInLightAndDark) {
  for (bool dark : {false, true}) {
    const wavePainter::Colours c = wavePainter::colours(dark);
    fw::Picture pic(617, 50);
    wavePainter::ScaledPicture cache;
    Scene s = scene(60, dark);
    s.picture = solid(3000, 31, QColor(0x10, 0x20, 0x30));
    s.loops[0] = wavePainter::Loop{10, 20};
    s.markerTimes = {45};
    wavePainter::paintOverview(pic.Graphics(), s, cache);
    SCOPED_TRACE(dark ? "dark" : "light");
    EXPECT_EQ(px(pic, 300, 3), c.background);
    EXPECT_EQ(px(pic, 0, 30), c.edge);
    EXPECT_EQ(px(pic, 616, 30), c.edge);
    EXPECT_EQ(px(pic, 300, 18), c.ruler);
    // The 60 s tick at x = 7 + 60 × 603 / 60 … long from y 9; a 5 s tick short from y 14.
    const int tick5 = static_cast<int>(7 + 5 * 603.0 / 60);
    EXPECT_EQ(px(pic, tick5, 15), c.ruler);
    EXPECT_EQ(px(pic, tick5, 11), c.background);
    // The picture fills x 8 … W − 8, rows 19 … 49.
    EXPECT_EQ(px(pic, 8, 19), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(px(pic, 609, 49), QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(px(pic, 7, 30), c.background);
    // Loop 1 (10–20 s): border opaque, fill at half opacity over the picture.
    const int inX = static_cast<int>(waveGeometry::timeToX(10, 617, 60));
    const int outX = static_cast<int>(waveGeometry::timeToX(20, 617, 60));
    EXPECT_EQ(px(pic, (inX + outX) / 2, 19), borders()[0]);
    const QColor mixed = px(pic, (inX + outX) / 2, 34);
    EXPECT_TRUE(near(mixed, QColor((0xC3 + 0x10) / 2, 0x20 / 2, 0x30 / 2)))
        << mixed.name().toStdString();
    // The marker icon stands on the ruler line at 45 s.
    const auto icon = pictures::markersmall();
    ASSERT_TRUE(icon);
    const int mx = static_cast<int>(waveGeometry::timeToX(45, 617, 60));
    bool drawn = false;
    for (int y = 18 - icon->Height(); y < 18; ++y)
      drawn |= px(pic, mx, y) != c.background && px(pic, mx, y) != c.ruler;
    EXPECT_TRUE(drawn);
    // It reads on the overview's ground in either appearance.
    EXPECT_GE(contrast(px(pic, mx, 18 - icon->Height() + 2), c.background), 3.0);
  }
}

TEST(WavePaint, DetailBandsRulerAndLoopWidth) {
  fw::Picture detail(617, 200), overview(617, 50);
  wavePainter::ScaledPicture a, b;
  Scene s = scene(60);
  s.loops[2] = wavePainter::Loop{12, 30};
  wavePainter::paintDetail(detail.Graphics(), s, a);
  wavePainter::paintOverview(overview.Graphics(), s, b);
  // Ruler band rows blend FCFCFC (row 0) to E4E4E4 (row 29), cut to whole numbers.
  EXPECT_EQ(px(detail, 340, 0), QColor(0xFC, 0xFC, 0xFC));
  EXPECT_EQ(px(detail, 340, 29), QColor(0xE4, 0xE4, 0xE4));
  const int row15 = (0xFC * 14 + 0xE4 * 15) / 29;
  EXPECT_EQ(px(detail, 340, 15), QColor(row15, row15, row15));
  EXPECT_EQ(px(detail, 5, 30), QColor(0xC3, 0xC3, 0xC3));
  EXPECT_EQ(px(detail, 5, 45), QColor(0xF2, 0xF2, 0xF2));
  EXPECT_EQ(px(detail, 5, 62), QColor(0xC3, 0xC3, 0xC3));
  // Loop 3 in the band (rows 31 … 61); one pixel narrower than on the overview.
  const auto widthAt = [](fw::Picture& p, int y, QColor border) {
    int first = -1, last = -1;
    for (int x = 0; x < p.Width(); ++x) {
      if (px(p, x, y) == border) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return last - first + 1;
  };
  const int detailWidth = widthAt(detail, 31, borders()[2]);
  EXPECT_GT(detailWidth, 100);
  EXPECT_EQ(widthAt(overview, 19, borders()[2]), detailWidth + 1);
  fw::Picture dark(617, 200);
  wavePainter::paintDetail(dark.Graphics(), scene(60, true), a);
  EXPECT_EQ(px(dark, 340, 10), QColor(0, 0, 0));
  EXPECT_EQ(px(dark, 5, 30), QColor(0xB7, 0xB8, 0xBB));
  EXPECT_EQ(px(dark, 5, 62), QColor(0, 0, 0));
  EXPECT_EQ(px(dark, 5, 45), QColor(0x1E, 0x20, 0x22));
}

// The labels of a ruler band (rows 0 to `bottom`): the runs of columns with ink, that is
// with a pixel unlike the most common colour of its row. The outermost columns, where the
// overview draws its border, are left out.
std::vector<std::pair<int, int>> labelSpans(fw::Picture& p, int bottom) {
  const int right = p.Width() - 2;
  std::vector<bool> ink(static_cast<size_t>(p.Width()), false);
  for (int y = 0; y <= bottom; ++y) {
    std::map<QRgb, int> counts;
    for (int x = 1; x <= right; ++x) ++counts[p.Pixel(x, y).rgb()];
    const QColor ground = std::max_element(counts.begin(), counts.end(), [](auto a, auto b) {
                            return a.second < b.second;
                          })->first;
    for (int x = 1; x <= right; ++x)
      if (!near(px(p, x, y), ground, 40)) ink[static_cast<size_t>(x)] = true;
  }
  std::vector<std::pair<int, int>> spans;
  for (int x = 1; x <= right; ++x) {
    if (!ink[static_cast<size_t>(x)]) continue;
    if (!spans.empty() && x - spans.back().second <= 6)
      spans.back().second = x;
    else
      spans.push_back({x, x});
  }
  return spans;
}

// The first label of either ruler stands at the left edge and the last at the right: both
// show whole, as wide as the labels between them ("00:00" as "01:00").
TEST(WavePaint, TheRulersShowTheirFirstAndLastLabelsWhole) {
  struct Case {
    const char* view;
    bool overview;
    int height, labelBottom, labels;
  };
  for (const Case& c : {Case{"overview", true, 50, 8, 3}, Case{"detail", false, 200, 12, 7}}) {
    SCOPED_TRACE(c.view);
    fw::Picture pic(617, c.height);
    wavePainter::ScaledPicture cache;
    // 120 s on the overview: labels at 0, 60 and 120 s; 60 s in the detail view: every 10 s.
    const Scene s = scene(c.overview ? 120 : 60);
    if (c.overview)
      wavePainter::paintOverview(pic.Graphics(), s, cache);
    else
      wavePainter::paintDetail(pic.Graphics(), s, cache);
    const auto spans = labelSpans(pic, c.labelBottom);
    ASSERT_EQ(spans.size(), static_cast<size_t>(c.labels));
    const int middle = spans[1].second - spans[1].first;
    EXPECT_GT(middle, 10);
    EXPECT_NEAR(spans.front().second - spans.front().first, middle, 1) << "the first label is cut";
    EXPECT_NEAR(spans.back().second - spans.back().first, middle, 1) << "the last label is cut";
  }
}

// A playhead's move repaints narrow columns apart: each view paints them as a whole paint
// does, and nothing between or beside them. Areas of many rectangles are painted within
// their bounding rectangle.
TEST(WavePaint, AreasArePaintedAsTheWholeViewAndNothingOutside) {
  Scene s = scene(60);
  s.picture = solid(3000, 400, QColor(0x10, 0x20, 0x30));
  s.loops[1] = wavePainter::Loop{10, 25};
  const QRegion columns =
      QRegion(120, 0, 1, 300) + QRegion(127, 0, 2, 300) + QRegion(400, 0, 3, 300);
  QRegion many;
  for (int x = 100; x < 300; x += 10) many += QRegion(x, 5 + x / 10, 2, 40);
  ASSERT_GT(many.rectCount(), 8);
  using Paint = void (*)(fw::Graphics&, const Scene&, wavePainter::ScaledPicture&, const QRegion&);
  for (const Paint paint : {Paint(&wavePainter::paintOverview), Paint(&wavePainter::paintDetail)}) {
    for (const QRegion& areas : {columns, many}) {
      const QRegion reach = areas.rectCount() > 8 ? QRegion(areas.boundingRect()) : areas;
      fw::Picture whole(617, 300), part(617, 300);
      wavePainter::ScaledPicture a, b;
      paint(whole.Graphics(), s, a, QRegion());
      const QColor untouched(0xFF, 0x00, 0xFF);
      part.mutableImage().fill(untouched);
      paint(part.Graphics(), s, b, areas);
      for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 617; ++x) {
          const QColor want = reach.contains(QPoint(x, y)) ? px(whole, x, y) : untouched;
          ASSERT_EQ(px(part, x, y), want) << x << "," << y << " of " << areas.rectCount();
        }
      }
    }
  }
}

TEST(WavePaint, NoTicksLoopsOrMarkersWithoutALengthOrOverlays) {
  for (double length : {0.0, std::numeric_limits<double>::quiet_NaN()}) {
    fw::Picture pic(617, 50);
    wavePainter::ScaledPicture cache;
    Scene s = scene(length);
    s.overlays = false;
    s.picture = solid(3000, 31, Qt::black);
    wavePainter::paintOverview(pic.Graphics(), s, cache);
    for (int x = 1; x < 616; ++x) ASSERT_EQ(px(pic, x, 12), QColor(Qt::white)) << x;
    EXPECT_EQ(px(pic, 300, 18), QColor(0xC3, 0xC3, 0xC3));
    EXPECT_EQ(px(pic, 300, 30), QColor(Qt::black));
  }
  // A loaded track while its settings are filled in: the scene has no overlays.
  general::intCurrentTime = 60;
  playerModule::playerReady = true;
  general::strCurrentPlayID = "x";
  general::boolPopulating = true;
  EXPECT_FALSE(wavePainter::overviewScene(1).overlays);
  general::boolPopulating = false;
  general::intCurrentTime = 0;
  EXPECT_FALSE(wavePainter::overviewScene(1).overlays);
  playerModule::playerReady = false;
  general::strCurrentPlayID.clear();
}

TEST(WavePaint, PlayheadUsesTheLargePictureAtDoubleScale) {
  fw::Picture one(17, 20), two(17, 20);
  wavePainter::paintPlayhead(one.Graphics(), 1);
  wavePainter::paintPlayhead(two.Graphics(), 2);
  EXPECT_NE(one.image(), QImage());
  int opaque = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 17; ++x) opaque += two.Pixel(x, y).alpha() > 0 ? 1 : 0;
  EXPECT_GT(opaque, 20);
}

// The handles stand on the overview's ground and on the detail view's ruler band: in the
// light, white and the band's light grey; in the dark, the views' ground and the black band.
TEST(WavePaint, PlayheadHandlesReadOnEveryGroundTheyStandOn) {
  for (const QColor ground : {QColor(0xFF, 0xFF, 0xFF), QColor(0xE4, 0xE4, 0xE4),
                              QColor(0x29, 0x2A, 0x2C), QColor(0, 0, 0)}) {
    for (const double scale : {1.0, 2.0}) {
      SCOPED_TRACE(ground.name().toStdString() + (scale == 1 ? " 1x" : " 2x"));
      fw::Picture handle(17, 20);
      handle.mutableImage().fill(ground);
      wavePainter::paintPlayhead(handle.Graphics(), scale);
      EXPECT_GE(contrast(px(handle, 8, 6), ground), 3.0) << px(handle, 8, 6).name().toStdString();
    }
  }
}

TEST(WavePaint, TheScaledPictureIsMadeOncePerPictureSizeAndScale) {
  wavePainter::ScaledPicture cache;
  auto picture = solid(10000, 1400, Qt::black);
  EXPECT_EQ(cache.get(nullptr, 600, 300, 1), nullptr);
  const fw::Picture* first = cache.get(picture, 600, 300, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Width(), 600);
  cache.get(picture, 600, 300, 1);
  EXPECT_EQ(cache.renders(), 1);
  EXPECT_EQ(cache.get(picture, 600, 300, 1.5)->Width(), 1200);  // any scale but 1 is 2
  cache.get(picture, 800, 300, 2);
  cache.get(solid(10000, 1400, Qt::black), 800, 300, 2);
  EXPECT_EQ(cache.renders(), 4);
  EXPECT_EQ(cache.get(picture, 0, 300, 1), nullptr);
}

TEST(WaveViews, APlayheadMoveRepaintsOnlyTheStripsItLeftAndEntered) {
  general::intCurrentTime = 120;
  general::intLastWidth = 0;
  general::picCurrentWave = solid(3000, 31, Qt::black);
  general::picCurrentDetails = solid(10000, 1400, Qt::black);
  WaveHost host;
  std::vector<QRegion> painted;
  host.canWaveformDetails.onPaintAreas = [&](fw::Graphics& g, const QRegion& areas) {
    painted.push_back(areas);
    host.views.canWaveformDetails_Paint(g, areas);
  };
  host.Open();
  host.Show();
  host.views.sliderZoom_Changed(5000);
  EXPECT_EQ(host.canWaveformDetails.Width(), 5000);
  EXPECT_EQ(host.scrWave.Maximum(), 5000 - host.canWaveform.Width());
  host.views.moveWavetoHead("play");
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  const int renders = host.views.detailPicture().renders();
  EXPECT_GE(renders, 1);
  painted.clear();
  // Place the detail playhead at a new spot and let the window repaint.
  host.views.updatePlayheadDetails(false);
  host.canPlayheadDetails.setLeft(host.canPlayheadDetails.Left() + 40);
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  ASSERT_FALSE(painted.empty());
  for (const QRegion& r : painted) EXPECT_LE(r.boundingRect().width(), 80) << r.boundingRect().x();
  EXPECT_EQ(host.views.detailPicture().renders(), renders);
  host.Close();
  general::picCurrentWave.reset();
  general::picCurrentDetails.reset();
}

TEST(WaveViews, ZoomScrollAndTheOverviewStrip) {
  general::intCurrentTime = 100;
  WaveHost host(700);
  host.Open();
  const int W = host.canWaveform.Width();
  host.views.sliderZoom_Changed(0);  // zoom out: the detail spans the overview's range
  EXPECT_EQ(host.canWaveformDetails.Width(), W);
  EXPECT_EQ(host.scrWave.Maximum(), 0);
  host.views.sliderZoom_Changed(99999);
  EXPECT_EQ(host.canWaveformDetails.Width(), 10000);
  host.scrWave.setValue(300);
  EXPECT_EQ(host.canWaveformDetails.Left(), host.canWaveform.Left() - 300);
  // While code brings the bar into step, its change does not move the canvas.
  host.views.boolUpdatingScroll = true;
  host.scrWave.setValue(10);
  EXPECT_EQ(host.canWaveformDetails.Left(), host.canWaveform.Left() - 300);
  host.views.boolUpdatingScroll = false;
  host.scrWave.setValue(300);
  // The wheel: horizontal scrolls, vertical does not; both are handled.
  EXPECT_TRUE(host.views.canWaveformDetails_MouseWheel(2, 0));
  EXPECT_EQ(host.scrWave.Value(), 300 + 2 * waveformViews::kWheelPoints);
  EXPECT_TRUE(host.views.canWaveformDetails_MouseWheel(0, 3));
  EXPECT_EQ(host.scrWave.Value(), 300 + 2 * waveformViews::kWheelPoints);
  // Presses outside the overview's ruler strip do not seek but are taken; release ends a drag.
  host.views.movePlayhead(host.canWaveform.Left() + 1);
  EXPECT_TRUE(host.views.canWaveform_MouseDown(300, 30));
  EXPECT_EQ(general::intCurrentPlayPosition, 0);
  general::boolDrag = true;
  host.views.canWaveform_MouseUp();
  EXPECT_FALSE(general::boolDrag);
  EXPECT_TRUE(host.views.canWaveform_MouseDown(300, 10));
  EXPECT_NEAR(general::intCurrentPlayPosition, (300 - 8.5 - 1) / ((W - 14) / 100.0), 1e-9);
  // Dragging the handle past either end leaves it there.
  host.views.canPlayhead_MouseDown(5, 5);
  host.views.canPlayhead_MouseDrag(-5000, 5);
  EXPECT_EQ(host.canPlayhead.Left(), host.canWaveform.Left() + 1);
  host.views.canPlayhead_MouseDrag(5000, 5);
  EXPECT_EQ(host.canPlayhead.Left(), host.canWaveform.Left() + W - 17);
  EXPECT_NEAR(general::intCurrentPlayPosition, 100 * (W - 18.0) / (W - 14.0), 1e-9);
  host.views.canPlayhead_MouseUp();
  // The detail view ignores presses without a track.
  EXPECT_FALSE(host.views.canWaveformDetails_MouseDown(100, 100));
  host.Close();
}

// A marker's caption tag on a canvas, read back by pixels: its pictures make one body from
// the left cap to the right cap around the caption's rows, with no gap under the pointer,
// whose tip stands at the middle of the caption's width; above and below the body the tag
// is clear; and the body reads on both appearances' grounds under its white caption.
TEST(MarkerTagLooks, ThePicturesFitTheTagsRegionsAndReadOnBothGrounds) {
  struct TagHost : fw::Window {
    TagHost() {
      setBounds(0, 0, 400, 160);
      canvas.setBounds(0, 0, 400, 160);
    }
    fw::Canvas canvas{*this};
  } host;
  labelMarker tag(host.canvas);
  tag.strCaption = QStringLiteral("Chorus");
  tag.setLeft(60);
  tag.setTop(62);
  host.Open();
  host.Show();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  // The tag alone, without the window's ground: its first paint sets its width.
  const auto render = [&] {
    QImage image(tag.Width(), tag.Height(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tag.widget()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  render();
  const QImage image = render();
  ASSERT_EQ(image.height(), 40);
  const int W = tag.Width() - 10;  // the padded caption's width + 10
  const auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };

  int white = 0;
  for (int x = 1; x < W - 1; ++x) {
    SCOPED_TRACE(x);
    // The caption's rows (12 to 28) and the rows around them lie on the body.
    for (int y = 8; y <= 32; ++y) ASSERT_EQ(alpha(x, y), 255) << "row " << y;
    // Clear below the body, and above it away from the pointer.
    for (int y = 36; y < 40; ++y) ASSERT_EQ(alpha(x, y), 0) << "row " << y;
    if (std::abs(x - W / 2) > 7) {
      ASSERT_EQ(alpha(x, 2), 0);
    }
    for (int y = 12; y <= 28; ++y) white += qGray(image.pixel(x, y)) > 200;
  }
  EXPECT_GT(white, 20);  // the caption's text
  // The pointer's tip at W / 2 from the tag's left edge.
  EXPECT_GT(alpha(W / 2, 1), 128);
  EXPECT_EQ(alpha(W / 2 - 6, 1), 0);
  EXPECT_EQ(alpha(W / 2 + 6, 1), 0);
  const QColor body = QColor(image.pixel(3, 31));
  EXPECT_GE(contrast(body, Qt::white), 4.5) << body.name().toStdString();
  EXPECT_GE(contrast(body, QColor(0x29, 0x2A, 0x2C)), 2.5) << body.name().toStdString();
  host.Close();
}

}  // namespace
