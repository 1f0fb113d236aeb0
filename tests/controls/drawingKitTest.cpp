// The shared drawing kit: the gradient painter's lines, the cache keys and
// the rules for keeping and forgetting looks.
#include "controls/drawingKit.h"
#include "renderTestSupport.h"

#include <gtest/gtest.h>

namespace {

QRgb pixel(const drawingKit::PicturePtr& picture, int x, int y) {
  return picture->image().pixel(x, y);
}

// Keeps the shared theme state the kit reads, starting in the light theme.
class ThemeState : public ThemeStateTest {
 protected:
  // The base fixture runs first, so the two values set here win over whatever it sets. With theme
  // 0 the looks saved below land in the lower eight cache slots.
  void SetUp() override {
    ThemeStateTest::SetUp();
    fw::gAppearance.theme = 0;
    fw::gAppearance.dark = false;
  }
};

TEST(bgGradient, TwoStopsRunFromStartToJustBeforeEndColour) {
  auto picture = drawingKit::bgGradient(3, 4, {{0.0, Qt::black}, {1.0, Qt::white}}, true);
  ASSERT_EQ(picture->Width(), 3);
  ASSERT_EQ(picture->Height(), 4);
  // Row y takes the colour y/4 of the way along, so the last row stops at three quarters (191) and
  // pure white is never drawn.
  const int expected[] = {0, 63, 127, 191};  // 63.75, 127.5, 191.25 truncated
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(pixel(picture, x, y), qRgb(expected[y], expected[y], expected[y])) << x << "," << y;
    }
  }
}

TEST(bgGradient, HorizontalRunsLeftToRight) {
  auto picture =
      drawingKit::bgGradient(4, 2, {{0.0, QColor(0, 0, 0)}, {1.0, QColor(200, 100, 40)}}, false);
  // Column x lies x/4 of the way along: column 2 is half of (200, 100, 40) and column 3 is three
  // quarters of it. The checks use both rows to show that the row does not matter.
  EXPECT_EQ(pixel(picture, 0, 1), qRgb(0, 0, 0));
  EXPECT_EQ(pixel(picture, 2, 0), qRgb(100, 50, 20));
  EXPECT_EQ(pixel(picture, 3, 1), qRgb(150, 75, 30));
}

TEST(bgGradient, SegmentsMeetOnTheTruncatedStopLine) {
  const QColor a(0, 0, 0), b(100, 100, 100), c(200, 0, 0);
  struct Case {
    double middle;
    int boundaryRow;
  } cases[] = {{0.5, 5}, {0.33, 3}};
  for (const Case& k : cases) {
    auto picture = drawingKit::bgGradient(2, 10, {{0.0, a}, {k.middle, b}, {1.0, c}}, true);
    EXPECT_EQ(pixel(picture, 0, 0), qRgb(0, 0, 0)) << k.middle;
    // The boundary row is drawn twice, both times in B.
    EXPECT_EQ(pixel(picture, 1, k.boundaryRow), qRgb(100, 100, 100)) << k.middle;
    // One row past the boundary belongs to the B → C segment.
    const int n = 10 - k.boundaryRow;
    // The second segment spreads over the n rows left, so its first step is 1/n. For the middle
    // stop 0.5, n is 5 and the row after the boundary is (120, 80, 80); for 0.33, n is 7 and it is
    // (114, 85, 85).
    const double r = 1.0 / n;
    EXPECT_EQ(pixel(picture, 0, k.boundaryRow + 1),
              qRgb(int(100 * (1 - r) + 200 * r), int(100 * (1 - r)), int(100 * (1 - r))))
        << k.middle;
  }
}

TEST(bgGradient, FirstStopPositionIsNotRead) {
  // A first stop at 0.5 still starts at row 0, so both pictures must match pixel for pixel.
  auto shifted = drawingKit::bgGradient(1, 4, {{0.5, Qt::black}, {1.0, Qt::white}}, true);
  auto plain = drawingKit::bgGradient(1, 4, {{0.0, Qt::black}, {1.0, Qt::white}}, true);
  EXPECT_EQ(shifted->image(), plain->image());
}

TEST(bgGradient, FewerThanTwoStopsOrNoSizeDrawNothing) {
  // Callers get a picture object even when there is nothing to draw, since the checks read pixels
  // from both results without a null test.
  auto one = drawingKit::bgGradient(3, 3, {{0.0, Qt::red}}, true);
  EXPECT_EQ(qAlpha(pixel(one, 1, 1)), 0);
  auto none = drawingKit::bgGradient(0, -2, {{0.0, Qt::red}, {1.0, Qt::blue}}, true);
  EXPECT_EQ(qAlpha(pixel(none, 0, 0)), 0);
}

TEST(bgGradient, StopBeyondTheEndShowsOnlyTheInsidePart) {
  // Laid out over 8 lines, of which the picture shows 4.
  auto picture = drawingKit::bgGradient(1, 4, {{0.0, Qt::black}, {2.0, QColor(80, 80, 80)}}, true);
  // Row 3 of the 8 laid out is 80 * 3/8 = 30.
  EXPECT_EQ(pixel(picture, 0, 3), qRgb(30, 30, 30));
}

TEST(bgGradient, StopBehindThePreviousOneStartsTheNextSegmentEarlier) {
  // 0.8 then 0.5: the middle segment runs backwards (n = -3) and draws nothing; the
  // last one starts at row 5 and draws over rows the first one had drawn.
  auto picture = drawingKit::bgGradient(
      1, 10,
      {{0.0, Qt::black}, {0.8, Qt::white}, {0.5, QColor(255, 0, 0)}, {1.0, QColor(0, 0, 255)}},
      true);
  // The first segment spans rows 0 to 8, so row 4 is 255 * 4/8, cut to 127. Row 5 would be grey
  // from that segment too, but the later red one covers it. Row 8 is 3/5 of the way from red to
  // blue: 255 * 0.4 = 102 and 255 * 0.6 = 153.
  EXPECT_EQ(pixel(picture, 0, 4), qRgb(127, 127, 127));
  EXPECT_EQ(pixel(picture, 0, 5), qRgb(255, 0, 0));
  EXPECT_EQ(pixel(picture, 0, 8), qRgb(102, 0, 153));
}

TEST(drawingKitKeys, SixteenKeysMapToTheirSlots) {
  for (int theme = 0; theme <= 1; ++theme) {
    for (int focus = 0; focus <= 1; ++focus) {
      for (int scale = 1; scale <= 2; ++scale) {
        for (const char* state : {"n", "h"}) {
          // The key joins scale, theme, focus and state in that order. In the slot number focus
          // counts the other way round, so focus 1 gives the lower slot: "210h" is 8 + 4 + 2 + 1 =
          // 15.
          const QString key =
              drawingKit::cacheKey(float(scale), theme, focus, QString::fromLatin1(state));
          const int slot =
              8 * theme + 4 * (1 - focus) + 2 * (scale - 1) + (state[0] == 'h' ? 1 : 0);
          EXPECT_EQ(drawingKit::slotOfKey(key), slot) << key.toStdString();
        }
      }
    }
  }
  EXPECT_EQ(drawingKit::cacheKey(1.0f, 0, 1, "n"), QStringLiteral("101n"));
  EXPECT_EQ(drawingKit::slotOfKey("101n"), 0);
  EXPECT_EQ(drawingKit::slotOfKey("210h"), 15);
}

TEST(drawingKitKeys, OtherScalesThemesAndFocusHaveNoSlot) {
  // The factor goes into the key unrounded, so 1.5 followed by theme 0, focus 1 and "n" reads
  // "1.501n". It matches none of the sixteen known keys and gets -1.
  EXPECT_EQ(drawingKit::cacheKey(1.5f, 0, 1, "n"), QStringLiteral("1.501n"));
  EXPECT_EQ(drawingKit::slotOfKey(drawingKit::cacheKey(1.5f, 0, 1, "n")), -1);
  EXPECT_EQ(drawingKit::slotOfKey(drawingKit::cacheKey(3.0f, 0, 1, "n")), -1);
  EXPECT_EQ(drawingKit::slotOfKey(drawingKit::cacheKey(0.0f, 0, 1, "n")), -1);
  EXPECT_EQ(drawingKit::slotOfKey(drawingKit::cacheKey(1.0f, 2, 1, "n")), -1);
  EXPECT_EQ(drawingKit::slotOfKey(drawingKit::cacheKey(1.0f, 0, 2, "h")), -1);
  // Any factor but exactly 1 renders at double density.
  EXPECT_EQ(drawingKit::renderScale(1.0f), 1);
  for (float f : {2.0f, 1.5f, 3.0f, 0.0f}) EXPECT_EQ(drawingKit::renderScale(f), 2) << f;
}

using drawingKitCache = ThemeState;

TEST_F(drawingKitCache, StoresPerKeyAndReplaces) {
  drawingKit kit([] { return 1.0; });
  EXPECT_EQ(kit.loadImage("n"), nullptr);
  auto first = std::make_shared<fw::Picture>(2, 2);
  auto second = std::make_shared<fw::Picture>(2, 2);
  kit.saveImage(first, "n");
  EXPECT_EQ(kit.loadImage("n"), first);
  EXPECT_EQ(kit.loadImage("h"), nullptr);
  // Factor 1, theme 0, focus 1 and "n" make slot 0. Saving again under the same key replaces the
  // picture there.
  EXPECT_EQ(kit.picBackground()[0], first);
  kit.saveImage(second, "n");
  EXPECT_EQ(kit.loadImage("n"), second);

  // Scale and focus select other slots; both variants stay.
  kit.setScalingFactorOverride(2.0f);
  EXPECT_EQ(kit.loadImage("n"), nullptr);
  kit.saveImage(first, "n");
  EXPECT_EQ(kit.picBackground()[2], first);
  // Changing focus only selects another slot, so the look saved for focus 1 is found again once
  // focus returns.
  fw::gAppearance.focus = 0;
  EXPECT_EQ(kit.loadImage("n"), nullptr);
  fw::gAppearance.focus = 1;
  EXPECT_EQ(kit.loadImage("n"), first);
}

TEST_F(drawingKitCache, NothingIsKeptWhileThemeIsBeingSet) {
  drawingKit kit([] { return 1.0; });
  auto before = std::make_shared<fw::Picture>(2, 2);
  kit.saveImage(before, "h");
  // While this flag is false a save is dropped without an error: it neither replaces the look
  // under "h" nor fills the empty "n".
  fw::gAppearance.themeSet = false;
  kit.saveImage(std::make_shared<fw::Picture>(2, 2), "h");
  kit.saveImage(std::make_shared<fw::Picture>(2, 2), "n");
  EXPECT_EQ(kit.loadImage("h"), before);  // earlier looks still load
  EXPECT_EQ(kit.loadImage("n"), nullptr);
}

TEST_F(drawingKitCache, ScalesWithoutSlotNeverStore) {
  drawingKit kit([] { return 1.5; });
  kit.saveImage(std::make_shared<fw::Picture>(2, 2), "n");
  EXPECT_EQ(kit.loadImage("n"), nullptr);
  for (const auto& slot : kit.picBackground()) EXPECT_EQ(slot, nullptr);
  // With no source for the scale the factor is 0, which also has no slot, so such a kit would
  // cache nothing.
  drawingKit windowless({});
  EXPECT_EQ(windowless.ScalingFactor(), 0.0f);
}

TEST_F(drawingKitCache, ResetEmptiesEverySlot) {
  drawingKit kit([] { return 1.0; });
  kit.saveImage(std::make_shared<fw::Picture>(2, 2), "n");
  kit.saveImage(std::make_shared<fw::Picture>(2, 2), "h");
  kit.resetCache();
  for (const auto& slot : kit.picBackground()) EXPECT_EQ(slot, nullptr);
}

TEST_F(drawingKitCache, AppearanceSwitchForgetsLooksOfTheOldAppearance) {
  drawingKit kit([] { return 1.0; });
  auto light = std::make_shared<fw::Picture>(2, 2);
  kit.saveImage(light, "n");
  EXPECT_EQ(kit.loadImage("n"), light);
  // The dark flag is not part of the key and the theme number stays 0, so the same key would still
  // find the light look. The kit has to notice the switch itself and drop what it holds.
  fw::gAppearance.dark = true;  // the user switched to the dark appearance
  EXPECT_EQ(kit.loadImage("n"), nullptr);
  auto dark = std::make_shared<fw::Picture>(2, 2);
  kit.saveImage(dark, "n");
  EXPECT_EQ(kit.loadImage("n"), dark);
}

TEST(drawingKitTint, IconKeepsItsShapeInTheNewColour) {
  fw::Picture icon(4, 4);
  icon.Graphics().setForeColor(QColor(10, 20, 30));
  // The square covers pixels 1 and 2 in both directions, so (1, 2) is inside it, while (0, 0) and
  // (3, 3) must stay transparent after tinting.
  icon.Graphics().FillRect(1, 1, 2, 2);
  icon.Graphics().end();
  drawingKit::tintIcon(icon, QColor(0xE3, 0x12, 0x34));
  EXPECT_EQ(icon.image().pixel(1, 2), qRgb(0xE3, 0x12, 0x34));
  EXPECT_EQ(qAlpha(icon.image().pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(icon.image().pixel(3, 3)), 0);
}

}  // namespace
