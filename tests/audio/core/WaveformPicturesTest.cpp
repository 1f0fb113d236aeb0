#include "audio/core/WaveformPictures.h"

#include "Fixtures.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<float> tone(size_t n) {
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i)
    s[i] = 0.3f * std::sin(static_cast<float>(i) * 0.01f) * (i % 2 ? 1.0f : -1.0f);
  return s;
}

quint32 rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }

}  // namespace

TEST(WaveformPictures, CacheNamesFollowAppearance) {
  EXPECT_EQ(Waveform::overviewCacheName("ab12", false), "ab12.peaks");
  EXPECT_EQ(Waveform::detailCacheName("ab12", false), "ab12.details");
  EXPECT_EQ(Waveform::overviewCacheName("ab12", true), "ab12-dm.peaks");
  EXPECT_EQ(Waveform::detailCacheName("ab12", true), "ab12-dm.details");
}

TEST(WaveformPictures, PlaceholdersAndRenderedColours) {
  const QImage empty = Waveform::drawEmptyImage();
  ASSERT_EQ(empty.size(), QSize(3000, 31));
  EXPECT_EQ(rgb(empty, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(rgb(empty, 2999, 15), 0xC3C3C3u);
  const QImage emptyDetails = Waveform::drawEmptyDetailsImage();
  ASSERT_EQ(emptyDetails.size(), QSize(10000, 1400));
  EXPECT_EQ(rgb(emptyDetails, 5000, 700), 0xC3C3C3u);
  EXPECT_EQ(rgb(emptyDetails, 5000, 699), 0xFFFFFFu);

  const std::vector<float> s = tone(200000);
  struct Case {
    bool dark;
    quint32 back, overview;
  } cases[] = {{false, 0xFFFFFF, 0xC3C3C3}, {true, 0x292A2C, 0x26446C}};
  for (const auto& c : cases) {
    const QImage ov = Waveform::renderOverview(s.data(), static_cast<qint64>(s.size()), c.dark);
    ASSERT_EQ(ov.size(), QSize(3000, 31));
    EXPECT_EQ(rgb(ov, 10, 0), c.back);
    EXPECT_EQ(rgb(ov, 0, 15), c.overview);  // centre line across the whole width
    EXPECT_EQ(rgb(ov, 2999, 15), c.overview);
    const QImage det = Waveform::renderDetail(s.data(), static_cast<qint64>(s.size()), c.dark);
    ASSERT_EQ(det.size(), QSize(10000, 1400));
    EXPECT_EQ(rgb(det, 10, 0), c.back);
    EXPECT_EQ(rgb(det, 9999, 700), 0x8495A6u);
  }
}

TEST(WaveformPictures, CacheRoundTripKeepsSizeAndColours) {
  QTemporaryDir dir;
  const std::vector<float> s = tone(500000);
  const QImage det = Waveform::renderDetail(s.data(), static_cast<qint64>(s.size()), true);
  const QString path = dir.filePath("x-dm.details");
  ASSERT_TRUE(Waveform::writeCachePicture(det, path));
  // Only the final name is left behind: the temporary file was renamed.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"x-dm.details"});
  const QImage back = Waveform::readCachePicture(path, det.size());
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back, det);
  // The format fw::Picture keeps, so wrapping the picture copies nothing.
  EXPECT_EQ(back.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(det.format(), QImage::Format_ARGB32_Premultiplied);

  // A picture of more than two colours is stored in full.
  QImage many(4, 2, QImage::Format_RGB32);
  many.fill(Qt::red);
  many.setPixel(1, 1, 0xFF00FF00);
  many.setPixel(2, 1, 0xFF0000FF);
  ASSERT_TRUE(Waveform::writeCachePicture(many, dir.filePath("m.peaks")));
  EXPECT_EQ(Waveform::readCachePicture(dir.filePath("m.peaks"), QSize(4, 2)),
            many.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  // So is a two-colour picture with see-through pixels.
  QImage seeThrough(4, 2, QImage::Format_ARGB32_Premultiplied);
  seeThrough.fill(Qt::transparent);
  seeThrough.setPixel(1, 1, 0xFF0000FF);
  ASSERT_TRUE(Waveform::writeCachePicture(seeThrough, dir.filePath("s.peaks")));
  EXPECT_EQ(Waveform::readCachePicture(dir.filePath("s.peaks"), QSize(4, 2)), seeThrough);
}

// Two-colour pictures are stored as 1-bit PNG files that read back pixel for pixel in their
// two colours, whatever their size: widths that end inside a byte, a single row, rows split
// among threads, the detail picture's size.
TEST(WaveformPictures, TwoColourPicturesReadBackUnchanged) {
  QTemporaryDir dir;
  quint32 random = 12345;
  const QSize sizes[] = {{1, 1}, {7, 3}, {13, 200}, {64, 1}, {3000, 31}, {10000, 1400}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
    QImage picture(size, QImage::Format_Mono);
    picture.setColorTable({0xFF292A2Cu, 0xFF8495A6u});
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        random = random * 1103515245u + 12345u;
        picture.setPixel(x, y, (random >> 16) & 1u);
      }
    }
    const QString path = dir.filePath("p.details");
    ASSERT_TRUE(Waveform::writeCachePicture(picture, path));
    const QImage back = Waveform::readCachePictureTwoColour(path, size);
    ASSERT_EQ(back.format(), QImage::Format_Mono);
    EXPECT_EQ(back.colorTable(), picture.colorTable());
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y) {
      for (int x = 0; x < size.width(); ++x) {
        wrong += back.pixelIndex(x, y) != picture.pixelIndex(x, y);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A waveform's picture (a band around the centre line whose height changes column by
// column) reads back unchanged and is stored compressed: a small part of its bytes.
TEST(WaveformPictures, TwoColourWaveformIsStoredCompressed) {
  QTemporaryDir dir;
  const QSize size(10000, 1400);
  QImage picture(size, QImage::Format_Mono);
  picture.setColorTable({0xFFFFFFFFu, 0xFF3366CCu});
  picture.fill(0);
  for (int x = 0; x < size.width(); ++x) {
    const int half =
        static_cast<int>(600 * std::abs(std::sin(x * 0.013)) * (0.5 + 0.5 * std::sin(x * 0.0007)));
    for (int y = 700 - half; y <= 700 + half; ++y) picture.setPixel(x, y, 1);
  }
  const QString path = dir.filePath("w.details");
  ASSERT_TRUE(Waveform::writeCachePicture(picture, path));
  EXPECT_LT(QFileInfo(path).size(), picture.sizeInBytes() / 10);
  const QImage back = Waveform::readCachePictureTwoColour(path, size);
  ASSERT_EQ(back.format(), QImage::Format_Mono);
  EXPECT_EQ(back.colorTable(), picture.colorTable());
  int wrong = 0;
  for (int y = 0; y < size.height(); ++y) {
    for (int x = 0; x < size.width(); ++x)
      wrong += back.pixelIndex(x, y) != picture.pixelIndex(x, y);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(WaveformPictures, DamagedOrWrongSizedCacheReadsAsNothing) {
  QTemporaryDir dir;
  fixtures::writeFile(dir.filePath("j.peaks"), "\x89PNG\r\n\x1a\n garbage");
  EXPECT_TRUE(Waveform::readCachePicture(dir.filePath("j.peaks"), QSize(3000, 31)).isNull());
  EXPECT_TRUE(Waveform::readCachePicture(dir.filePath("missing.peaks"), QSize(3000, 31)).isNull());

  ASSERT_TRUE(Waveform::writeCachePicture(Waveform::drawEmptyImage(), dir.filePath("small.peaks")));
  EXPECT_TRUE(Waveform::readCachePicture(dir.filePath("small.peaks"), QSize(10000, 1400)).isNull());
  EXPECT_FALSE(Waveform::readCachePicture(dir.filePath("small.peaks"), QSize(3000, 31)).isNull());

  // Truncated file: the header promises the right size but the rows are cut off.
  const std::vector<float> s = tone(100000);
  ASSERT_TRUE(Waveform::writeCachePicture(Waveform::renderOverview(s.data(), 100000, false),
                                          dir.filePath("t.peaks")));
  QFile t(dir.filePath("t.peaks"));
  ASSERT_TRUE(t.open(QIODevice::ReadWrite));
  t.resize(t.size() / 2);
  t.close();
  EXPECT_TRUE(Waveform::readCachePicture(t.fileName(), QSize(3000, 31)).isNull());

  // Writing into a folder that does not exist fails cleanly.
  EXPECT_FALSE(
      Waveform::writeCachePicture(Waveform::drawEmptyImage(), dir.filePath("no/such/x.peaks")));
}

// The cache's files are renamed into place without a flush: after a power loss a file may
// have its name but not (all of) its blocks, which read back as zeros or not at all. Each
// such file reads as nothing (and is drawn again), or as the picture written when every
// row survived: never as another picture.
TEST(WaveformPictures, ACacheFileWhoseBlocksNeverReachedTheDiskReadsAsNothingOrWhole) {
  QTemporaryDir dir;
  // Loudness that changes from column to column: files of many blocks.
  std::vector<float> s(4000000);
  uint32_t seed = 1;
  for (size_t i = 0; i < s.size(); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float loudness = static_cast<float>(i / 1000 % 97) / 97.0f;
    s[i] = loudness * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  const auto n = static_cast<qint64>(s.size());
  const QImage overview = Waveform::renderOverview(s.data(), n, false);
  const QImage detail = Waveform::renderDetailTwoColour(s.data(), n, false);
  for (const bool isDetail : {false, true}) {
    const QImage& picture = isDetail ? detail : overview;
    const QString path = dir.filePath(isDetail ? "x.details" : "x.peaks");
    const auto read = [&] {
      return isDetail ? Waveform::readCachePictureTwoColour(path, picture.size())
                      : Waveform::readCachePicture(path, picture.size());
    };
    ASSERT_TRUE(Waveform::writeCachePicture(picture, path));
    const QByteArray whole = fixtures::readFile(path);
    const qsizetype block = 512;  // a sector: what a disk writes whole or not at all
    ASSERT_GT(whole.size(), 3 * block);
    const qsizetype last = (whole.size() - 1) / block * block;
    const qsizetype middle = whole.size() / 2 / block * block;
    const auto zeros = [](qsizetype size) { return QByteArray(size, '\0'); };
    const struct {
      const char* shape;
      QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"all zeros", zeros(whole.size())},
        {"the first block only", whole.left(block) + zeros(whole.size() - block)},
        {"all but the last block", whole.left(last) + zeros(whole.size() - last)},
        {"a middle block lost", whole.left(middle) + zeros(block) + whole.mid(middle + block)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(isDetail ? "detail, " : "overview, ") + c.shape);
      ASSERT_TRUE(fixtures::writeFile(path, c.bytes));
      const QImage back = read();
      if (!back.isNull()) {
        EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32),
                  picture.convertToFormat(QImage::Format_ARGB32));
      }
    }
  }
}

// A write over an older file replaces it whole, and neither a finished nor a failed write
// leaves its temporary file behind.
TEST(WaveformPictures, CacheWriteReplacesAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("x.peaks");
  const QDir::Filters everything = QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
  ASSERT_TRUE(Waveform::writeCachePicture(Waveform::drawEmptyImage(), path));
  const std::vector<float> s = tone(100000);
  const QImage overview = Waveform::renderOverview(s.data(), 100000, true);
  ASSERT_TRUE(Waveform::writeCachePicture(overview, path));
  EXPECT_EQ(Waveform::readCachePicture(path, overview.size()), overview);
  EXPECT_EQ(QDir(dir.path()).entryList(everything), QStringList{"x.peaks"});

  // A folder in the way of the name: the write fails and leaves only what was there.
  ASSERT_TRUE(QDir(dir.path()).mkdir("y.peaks"));
  EXPECT_FALSE(Waveform::writeCachePicture(overview, dir.filePath("y.peaks")));
  EXPECT_EQ(QDir(dir.path()).entryList(everything), (QStringList{"x.peaks", "y.peaks"}));
}

// The program keeps the detail picture and its placeholder at one bit per pixel: the
// same pixels as the full-colour pictures, in both appearances and on louder and
// quieter blocks, and a cache file written from it reads back as it was.
TEST(WaveformPictures, TwoColourDetailHasTheFullColourPixels) {
  const std::vector<float> quiet = tone(300000);
  std::vector<float> loud = tone(4000000);
  loud[12345] = 1.5f;  // a clipped peak: the scale follows it
  const std::vector<float>* blocks[] = {&quiet, &loud};
  for (const std::vector<float>* s : blocks) {
    for (const bool dark : {false, true}) {
      const auto n = static_cast<qint64>(s->size());
      const QImage mono = Waveform::renderDetailTwoColour(s->data(), n, dark);
      ASSERT_EQ(mono.format(), QImage::Format_Mono);
      EXPECT_EQ(mono.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                Waveform::renderDetail(s->data(), n, dark));
    }
  }
  EXPECT_EQ(
      Waveform::drawEmptyDetailsTwoColour().convertToFormat(QImage::Format_ARGB32_Premultiplied),
      Waveform::drawEmptyDetailsImage());

  QTemporaryDir dir;
  const QImage det =
      Waveform::renderDetailTwoColour(quiet.data(), static_cast<qint64>(quiet.size()), true);
  const QString path = dir.filePath("x-dm.details");
  ASSERT_TRUE(Waveform::writeCachePicture(det, path));
  const QImage back = Waveform::readCachePictureTwoColour(path, det.size());
  EXPECT_EQ(back.format(), QImage::Format_Mono);
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied),
            Waveform::readCachePicture(path, det.size()));
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32_Premultiplied),
            det.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  EXPECT_TRUE(Waveform::readCachePictureTwoColour(path, QSize(3000, 31)).isNull());
}

// A track's first load stores the detail picture band by band as the bands are drawn: the
// picture is the one renderDetailTwoColour draws, and its file reads back as it, compressed.
// A file that cannot be written leaves the picture drawn and says so.
TEST(WaveformPictures, DetailStoredAsItIsDrawnReadsBackAsDrawn) {
  QTemporaryDir dir;
  std::vector<float> s = tone(4000000);
  s[2222222] = 1.5f;
  const auto n = static_cast<qint64>(s.size());
  for (const bool dark : {false, true}) {
    const QString path = dir.filePath(dark ? "s-dm.details" : "s.details");
    bool stored = false;
    const QImage det = Waveform::renderDetailTwoColourStored(
        media::PictureGlobalsMBS::SamplePeaks(s.data(), n), dark, path, stored);
    ASSERT_TRUE(stored);
    const QImage drawn = Waveform::renderDetailTwoColour(s.data(), n, dark);
    EXPECT_EQ(det.convertToFormat(QImage::Format_ARGB32),
              drawn.convertToFormat(QImage::Format_ARGB32));
    EXPECT_LT(QFileInfo(path).size(), det.sizeInBytes() / 10);
    const QImage back = Waveform::readCachePictureTwoColour(path, det.size());
    ASSERT_EQ(back.format(), QImage::Format_Mono);
    EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32),
              drawn.convertToFormat(QImage::Format_ARGB32));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"s-dm.details", "s.details"}));

  bool stored = true;
  const QImage det =
      Waveform::renderDetailTwoColourStored(media::PictureGlobalsMBS::SamplePeaks(s.data(), n),
                                            false, dir.filePath("none/s.details"), stored);
  EXPECT_FALSE(stored);
  EXPECT_EQ(det.size(), QSize(10000, 1400));
}
