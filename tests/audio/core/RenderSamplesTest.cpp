#include "platform/framework/Memory.h"
#include "platform/framework/RuntimeException.h"
#include "platform/media/PictureGlobalsMBS.h"

#include <gtest/gtest.h>
#include <QPainter>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using media::PictureGlobalsMBS::RenderSamplesMBS;

namespace {

constexpr quint32 kBack = 0x292A2C;
constexpr quint32 kFore = 0x8495A6;

QImage render(const std::vector<float>& s, int w, int h, bool autoScale = true) {
  return RenderSamplesMBS(s.data(), static_cast<qint64>(s.size()), 1, w, h, 0, kBack, kFore, kFore,
                          -32, autoScale);
}

// Rows of column x drawn in the waveform colour, as [first, last]; {-1,-1} when none.
std::pair<int, int> span(const QImage& img, int x) {
  int first = -1, last = -1;
  for (int y = 0; y < img.height(); ++y) {
    if ((img.pixel(x, y) & 0xFFFFFF) == kFore) {
      if (first < 0) first = y;
      last = y;
    }
  }
  return {first, last};
}

}  // namespace

TEST(RenderSamples, ExactSizeBackgroundAndTwoColours) {
  std::vector<float> s(4000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(static_cast<float>(i) * 0.05f);
  const QImage img = render(s, 300, 31);
  ASSERT_EQ(img.size(), QSize(300, 31));
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, kBack);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const quint32 c = img.pixel(x, y) & 0xFFFFFF;
      ASSERT_TRUE(c == kBack || c == kFore) << x << "," << y;
    }
}

TEST(RenderSamples, ColumnsHoldMinToMaxAutoScaled) {
  // Four columns of 100 samples each: silence, a quiet span, the loudest
  // span (autoscale makes it full height), and a one-sided positive span.
  std::vector<float> s(400, 0.0f);
  s[150] = 0.1f;
  s[160] = -0.1f;
  s[250] = 0.4f;
  s[260] = -0.4f;
  s[350] = 0.2f;
  const QImage img = render(s, 4, 101);  // centre row 50
  EXPECT_EQ(span(img, 0), std::make_pair(50, 50));
  EXPECT_EQ(span(img, 1), std::make_pair(38, 62));  // 0.1/0.4 of 50 rows ≈ 12.5
  EXPECT_EQ(span(img, 2), std::make_pair(0, 100));
  EXPECT_EQ(span(img, 3), std::make_pair(25, 50));

  // Without autoscale 1.0 is full scale.
  const QImage fixed = render(s, 4, 101, false);
  EXPECT_EQ(span(fixed, 2), std::make_pair(30, 70));
}

TEST(RenderSamples, EdgeBlocks) {
  // Fewer samples than columns: every column is still drawn, silent ones on the centre row.
  const QImage few = render({1.0f, -1.0f}, 10, 11);
  for (int x = 0; x < 10; ++x) EXPECT_NE(span(few, x).first, -1) << x;
  EXPECT_EQ(span(few, 4), std::make_pair(0, 0));
  EXPECT_EQ(span(few, 9), std::make_pair(10, 10));
  EXPECT_EQ(span(few, 0), std::make_pair(5, 5));

  // An empty block gives a flat line; NaN and infinity do not poison the scale.
  const QImage empty = RenderSamplesMBS(nullptr, 0, 1, 5, 9, 0, kBack, kFore, kFore, -32, true);
  EXPECT_EQ(span(empty, 2), std::make_pair(4, 4));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const QImage odd = render({nan, nan, 0.5f, -0.5f}, 2, 11);
  EXPECT_EQ(span(odd, 0), std::make_pair(5, 5));
  EXPECT_EQ(span(odd, 1), std::make_pair(0, 10));
}

TEST(RenderSamples, LargePictureMatchesSingleColumns) {
  // The detail size goes through the threaded path; a ramp per column lets
  // every column be checked against its expected span.
  const int w = 10000, h = 1400;
  std::vector<float> s(static_cast<size_t>(w) * 400);
  for (size_t i = 0; i < s.size(); ++i) {
    const int col = static_cast<int>(i / 400);
    s[i] = (i % 2 ? 1.0f : -1.0f) * static_cast<float>(col % 7) / 6.0f;
  }
  const QImage img = render(s, w, h);
  ASSERT_EQ(img.size(), QSize(w, h));
  for (int x : {0, 1, 6, 4999, 9998, 9999}) {
    const int k = x % 7;
    const int half = static_cast<int>(std::nearbyint(700.0f * static_cast<float>(k) / 6.0f));
    EXPECT_EQ(span(img, x), std::make_pair(std::max(700 - half, 0), std::min(700 + half, h - 1)))
        << x;
  }
}

TEST(RenderSamples, PictureIsDrawableAfterwards) {
  QImage img = render({0.0f}, 20, 31);
  QPainter p(&img);
  p.setPen(QColor(0xC3C3C3));
  p.drawLine(0, 15, 20, 15);
  p.end();
  EXPECT_EQ(img.pixel(10, 15) & 0xFFFFFF, 0xC3C3C3u);
}

TEST(RenderSamples, RejectsBadArguments) {
  const float one = 1.0f;
  EXPECT_THROW(RenderSamplesMBS(&one, 1, 1, 0, 10, 0, kBack, kFore, kFore, -32, true),
               fw::RuntimeException);
  EXPECT_THROW(RenderSamplesMBS(&one, 1, 1, 10, 10, 0, kBack, kFore, kFore, 16, true),
               fw::RuntimeException);
  EXPECT_THROW(RenderSamplesMBS(nullptr, 5, 1, 10, 10, 0, kBack, kFore, kFore, -32, true),
               fw::RuntimeException);
}

// The two-colour render gives RenderSamplesMBS's pixels without an outline, at widths
// that fill the last byte of a row and at widths that leave part of it, tall and flat.
TEST(RenderSamples, TwoColourMatchesTheFullColourPicture) {
  std::vector<float> s(50000);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = 0.6f * std::sin(static_cast<float>(i) * 0.003f) * std::sin(static_cast<float>(i) * 0.2f);
  }
  const QSize sizes[] = {{1, 1}, {7, 5}, {8, 31}, {13, 40}, {100, 1}, {1001, 140}};
  for (const QSize& z : sizes) {
    for (const bool autoScale : {false, true}) {
      const QImage two = media::PictureGlobalsMBS::RenderSamplesTwoColourMBS(
          s.data(), static_cast<qint64>(s.size()), z.width(), z.height(), 0xFFFFFF, 0x8495A6, -32,
          autoScale);
      const QImage full = media::PictureGlobalsMBS::RenderSamplesMBS(
          s.data(), static_cast<qint64>(s.size()), 1, z.width(), z.height(), 0, 0xFFFFFF, 0x8495A6,
          0x8495A6, -32, autoScale);
      EXPECT_EQ(two.convertToFormat(QImage::Format_ARGB32_Premultiplied), full)
          << z.width() << "x" << z.height();
    }
  }
}

// The peaks of a stretch, read from the blocks' peaks and the values at its ends, are those
// a scan of the stretch value by value finds: a NaN first gives silence, other NaNs are
// passed over, infinities count. The blocks may come from runs that wrote the samples in
// parts joined anywhere.
TEST(RenderSamples, PeaksOfAStretchAreThoseOfAScan) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  std::vector<float> s(5000);
  for (float& v : s) v = value(random);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const size_t i : {0, 63, 64, 200, 1000, 1001, 4095}) s[i] = nan;
  s[700] = inf;
  s[3000] = -inf;
  for (size_t i = 1280; i < 1344; ++i) s[i] = nan;  // a whole block without a number
  const auto scan = [&](qint64 begin, qint64 end) {
    if (end <= begin || std::isnan(s[static_cast<size_t>(begin)])) return std::make_pair(0.f, 0.f);
    float low = s[static_cast<size_t>(begin)], high = low;
    for (qint64 i = begin + 1; i < end; ++i) {
      const float v = s[static_cast<size_t>(i)];
      low = v < low ? v : low;
      high = v > high ? v : high;
    }
    return std::make_pair(low, high);
  };
  const auto n = static_cast<qint64>(s.size());
  // Blocks made in runs joined at 0, 100, 1290 and 3333, the last run written in pieces.
  media::BlockPeakBuilder builder(n);
  const qint64 joins[] = {0, 100, 1290, 3333, n};
  for (size_t r = 0; r + 1 < std::size(joins); ++r) {
    for (qint64 at = joins[r]; at < joins[r + 1]; at += 37) {
      builder.add(s.data(), joins[r], at, std::min(at + 37, joins[r + 1]));
    }
  }
  for (const qint64 join : joins) builder.rejoin(s.data(), join);
  // The same from the two channels apart, as a decode writes frames, in pieces of 37 frames.
  std::vector<float> left, right;
  for (size_t i = 0; i < s.size(); i += 2) {
    left.push_back(s[i]);
    right.push_back(s[i + 1]);
  }
  media::BlockPeakBuilder frameBuilder(n);
  const qint64 frameJoins[] = {0, 100, 1290, 3334, n};
  for (size_t r = 0; r + 1 < std::size(frameJoins); ++r) {
    for (qint64 at = frameJoins[r]; at < frameJoins[r + 1]; at += 74) {
      const qint64 frames = (std::min(at + 74, frameJoins[r + 1]) - at) / 2;
      frameBuilder.addFrames(left.data() + at / 2, right.data() + at / 2, frameJoins[r], at,
                             frames);
    }
  }
  for (const qint64 join : frameJoins) frameBuilder.rejoin(s.data(), join);
  const media::PictureGlobalsMBS::SamplePeaks made(s.data(), n);
  const media::PictureGlobalsMBS::SamplePeaks given(s.data(), n, builder.take(n));
  const media::PictureGlobalsMBS::SamplePeaks givenFrames(s.data(), n, frameBuilder.take(n));
  std::uniform_int_distribution<qint64> place(0, n);
  for (int i = 0; i < 3000; ++i) {
    qint64 a = place(random), b = place(random);
    if (i % 3 == 0) b = std::min(n, a + i % 200);
    if (a > b) std::swap(a, b);
    const auto want = scan(a, b);
    for (const auto* peaks : {&made, &given, &givenFrames}) {
      const auto got = peaks->span(a, b);
      ASSERT_EQ(std::make_pair(got.low, got.high), want) << a << ".." << b;
    }
  }
}

// A picture is drawn in the memory of one of the same size let go before it: the quiet
// picture drawn after a loud one shows nothing of it, in full colour and in two colours, at
// a width that ends inside a byte and at the waveforms' sizes.
TEST(RenderSamples, PictureInTheMemoryOfTheLastShowsNothingOfIt) {
  std::vector<float> loud(40000);
  for (size_t i = 0; i < loud.size(); ++i) loud[i] = i % 2 ? 1.0f : -1.0f;
  const std::vector<float> quiet(40000, 0.0f);
  const std::pair<QSize, bool> cases[] = {
      {{1001, 140}, false}, {{3000, 31}, false}, {{1001, 140}, true}, {{10000, 1400}, true}};
  for (const auto& c : cases) {
    {
      const QSize z = c.first;  // named, not bound: the drawing lambda below uses both
      const bool twoColour = c.second;
      SCOPED_TRACE(std::to_string(z.width()) + "x" + std::to_string(z.height()) +
                   (twoColour ? " two colours" : " full colour"));
      const auto draw = [&](const std::vector<float>& s) {
        return twoColour ? media::PictureGlobalsMBS::RenderSamplesTwoColourMBS(
                               s.data(), static_cast<qint64>(s.size()), z.width(), z.height(),
                               kBack, kFore, -32, false)
                         : render(s, z.width(), z.height(), false);
      };
      fw::ReleaseFreeMemory();  // no memory kept from the pictures before
      const uchar* loudBits = nullptr;
      {
        const QImage picture = draw(loud);
        loudBits = picture.constBits();
        ASSERT_EQ(span(picture, 0), std::make_pair(0, z.height() - 1));
      }
      const QImage picture = draw(quiet);
      EXPECT_EQ(picture.constBits(), loudBits);  // the same memory, drawn over
      // Silence: the centre row alone, in every column. Read in the picture's own format: a
      // conversion of the largest would hand its rows to Qt's thread pool, which the
      // thread checker cannot see into.
      const QImage& pixels = picture;
      int wrong = 0;
      for (int y = 0; y < z.height(); ++y) {
        for (int x = 0; x < z.width(); ++x) {
          const bool fore = (pixels.pixel(x, y) & 0xFFFFFF) == kFore;
          wrong += fore != (y == z.height() / 2);
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}
