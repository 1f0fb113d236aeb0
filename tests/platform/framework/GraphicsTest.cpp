#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

#include <gtest/gtest.h>

namespace {

bool painted(const fw::Picture& p, int x, int y) { return qAlpha(p.image().pixel(x, y)) > 0; }

}  // namespace

TEST(Graphics, RectangleOutlinesCoverExactlyTheirWidth) {
  fw::Picture pic(20, 20);
  fw::Graphics& g = pic.Graphics();
  g.setForeColor(Qt::red);
  g.DrawRect(2, 3, 10, 5);
  // Columns 2 … 11, rows 3 … 7; inside untouched.
  EXPECT_TRUE(painted(pic, 2, 3));
  EXPECT_TRUE(painted(pic, 11, 7));
  EXPECT_FALSE(painted(pic, 12, 3));
  EXPECT_FALSE(painted(pic, 2, 8));
  EXPECT_FALSE(painted(pic, 5, 5));
  EXPECT_EQ(QColor(pic.image().pixel(11, 5)), QColor(Qt::red));

  g.setPenSize(2);
  g.DrawRect(0, 10, 8, 8);
  EXPECT_TRUE(painted(pic, 1, 12));
  EXPECT_FALSE(painted(pic, 2, 12));
  EXPECT_TRUE(painted(pic, 6, 12));
}

TEST(Graphics, FillsAndLinesIncludeTheirLastPixel) {
  fw::Picture pic(20, 20);
  fw::Graphics& g = pic.Graphics();
  g.setForeColor(Qt::blue);
  g.FillRect(0, 0, 4, 4);
  EXPECT_TRUE(painted(pic, 3, 3));
  EXPECT_FALSE(painted(pic, 4, 3));
  g.DrawLine(5, 10, 14, 10);
  EXPECT_TRUE(painted(pic, 5, 10));
  EXPECT_TRUE(painted(pic, 14, 10));
  EXPECT_FALSE(painted(pic, 15, 10));
  EXPECT_FALSE(painted(pic, 10, 11));
}

TEST(Graphics, RoundRectangleArcsAreDiameters) {
  fw::Picture pic(40, 40);
  fw::Graphics& g = pic.Graphics();
  g.setForeColor(Qt::black);
  // Arc diameter 20 on a 20 x 20 square: a circle, so the corner stays empty.
  g.FillRoundRect(0, 0, 20, 20, 20, 20);
  EXPECT_FALSE(painted(pic, 1, 1));
  EXPECT_TRUE(painted(pic, 10, 10));
  EXPECT_TRUE(painted(pic, 10, 0));
  // Arc diameter 8 (radius 4): pixel (21, 21) lies inside the arc; with a
  // radius of 8 it would not. The corner pixel stays (mostly) empty.
  g.FillRoundRect(20, 20, 20, 20, 8, 8);
  EXPECT_GT(qAlpha(pic.image().pixel(21, 21)), 128);
  EXPECT_LT(qAlpha(pic.image().pixel(20, 20)), 128);
}

TEST(Graphics, StateSurvivesReadingThePicture) {
  fw::Picture pic(10, 10);
  pic.Graphics().setForeColor(Qt::green);
  pic.Graphics().FillRect(0, 0, 2, 2);
  EXPECT_TRUE(painted(pic, 1, 1));  // flushes the painter
  pic.Graphics().setTransparency(50);
  pic.Graphics().FillRect(5, 5, 2, 2);
  EXPECT_NEAR(qAlpha(pic.image().pixel(5, 5)), 128, 2);
  EXPECT_EQ(QColor(pic.image().pixel(1, 1)), QColor(Qt::green));

  fw::Picture target(10, 10);
  target.Graphics().DrawPicture(pic, 2, 2);
  EXPECT_TRUE(painted(target, 3, 3));
  EXPECT_FALSE(painted(target, 1, 1));
  EXPECT_GT(target.Graphics().StringWidth("Cantavo"), 10);
}

// A two-colour picture keeps its 1-bit pixels until drawn on; its scaled copies are
// those Qt's fast scaling makes of the same picture in full colour, to the pixel, at the
// sizes the waveform views ask for (down, up, odd, tiny).
TEST(Graphics, TwoColourPicturesScaleAsFullColourOnes) {
  QImage mono(1000, 140, QImage::Format_Mono);
  mono.setColorTable({0xFFFFFFFFu, 0xFF8495A6u});
  quint32 seed = 12345;
  for (int y = 0; y < mono.height(); ++y) {
    uchar* line = mono.scanLine(y);
    for (qsizetype i = 0; i < mono.bytesPerLine(); ++i) {
      seed = seed * 1103515245u + 12345u;
      line[i] = static_cast<uchar>(seed >> 16);
    }
  }
  const auto two = fw::Picture::TwoColour(mono);
  EXPECT_EQ(two->image().format(), QImage::Format_Mono);
  const fw::Picture full(mono);
  const QSize sizes[] = {{100, 15},   {101, 15}, {500, 13}, {985, 30},   {1000, 140},
                         {2000, 280}, {333, 7},  {17, 3},   {1234, 123}, {1, 1}};
  for (const QSize& s : sizes) {
    EXPECT_EQ(two->Scaled(s.width(), s.height())->image(),
              full.Scaled(s.width(), s.height())->image())
        << s.width() << "x" << s.height();
  }
  // Drawn on, it is an ordinary picture with the same pixels.
  EXPECT_EQ(two->Pixel(3, 4), full.Pixel(3, 4));
  two->Graphics().DrawLine(0, 0, 0, 0);
  EXPECT_EQ(two->image().format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(two->image().pixel(5, 5), full.image().pixel(5, 5));
}
