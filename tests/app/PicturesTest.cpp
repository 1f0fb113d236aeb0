#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "app/picturePixels.h"
#include "app/pictures.h"

namespace {

TEST(Pictures, AccessorsShareOneObjectAndPairsDoubleInSize) {
  const auto a = pictures::pause();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pictures::pause(), a) << "the same object on every call";

  const std::pair<pictures::PicturePtr (*)(), pictures::PicturePtr (*)()> pairs[] = {
      {pictures::playNew, pictures::playX2},
      {pictures::ff, pictures::ffx2},
      {pictures::rew, pictures::rewx2},
      {pictures::loopNew, pictures::loopX2},
      {pictures::tick, pictures::tickX2},
      {pictures::settings, pictures::settingsX2},
      {pictures::icon_128x128, pictures::icon_128x128x2},
      {pictures::loopplay1, pictures::loopplayX21},
      {pictures::export1, pictures::exportX21},
      {pictures::export_, pictures::exportX2},
      {pictures::blanksettings, pictures::blanksettingsX2},
      {pictures::playheadNew, pictures::playheadNewX2},
  };
  for (const auto& [one, two] : pairs) {
    const auto p1 = one();
    const auto p2 = two();
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p2->Width(), 2 * p1->Width());
    EXPECT_EQ(p2->Height(), 2 * p1->Height());
  }
  EXPECT_EQ(pictures::playing()->Width(), 14);
  EXPECT_EQ(pictures::playing()->Height(), 12);
  EXPECT_EQ(pictures::playingX2()->Width(), 28);
  EXPECT_EQ(pictures::playheadNew()->Width(), 17);
  EXPECT_EQ(pictures::playheadNew()->Height(), 20);
  EXPECT_NE(pictures::sidebarback(), nullptr);
  EXPECT_NE(pictures::markerlabmid(), nullptr);
}

TEST(Pictures, FiftyNineFilesAreCompiledIn) {
  pictures::playNew();  // registers the resource
  int count = 0;
  for (QDirIterator it(":/pictures"); it.hasNext(); it.next()) ++count;
  EXPECT_EQ(count, 59);
  EXPECT_TRUE(QFile::exists(pictures::resourcePath("icon_128x128@2x.png")));
  EXPECT_TRUE(QFile::exists(pictures::resourcePath("sidebarback.jpg")));
}

// The pictures are compiled in as pixels: each is exactly its file decoded
// into the form a picture keeps (size, pixel ratio, every pixel), and the
// accessors hand out those pixels.
TEST(Pictures, CompiledInPixelsAreTheFilesDecoded) {
  pictures::playNew();  // registers the resource
  int count = 0;
  for (QDirIterator it(":/pictures"); it.hasNext();) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    const QImage file = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(file.isNull());
    const picturePixels::Picture* p =
        picturePixels::find(QFileInfo(path).fileName().toUtf8().constData());
    ASSERT_NE(p, nullptr);
    const QImage packed(p->bits, p->width, p->height, p->bytesPerLine,
                        static_cast<QImage::Format>(p->format));
    EXPECT_EQ(packed.format(), file.format());
    EXPECT_EQ(p->colourCount, file.colorTable().size());
    EXPECT_EQ(p->devicePixelRatio, file.devicePixelRatio());
    EXPECT_TRUE(packed == file);
    ++count;
  }
  EXPECT_EQ(count, 59);
  EXPECT_EQ(picturePixels::find("no-such-picture.png"), nullptr);
  const QImage sidebar = QImage(pictures::resourcePath("sidebarback.jpg"))
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  EXPECT_TRUE(pictures::sidebarback()->image() == sidebar);
  EXPECT_EQ(pictures::icon_128x128x2()->image().devicePixelRatio(), 2.0);
}

// The program's icon on a dark and on a light desktop panel: on each, a good part of it
// stands out from the panel (a dark disc alone vanished on a dark panel), and the note in
// its middle stands out from the disc around it. Screenshots of both are left to look at.
TEST(Pictures, TheIconReadsOnDarkAndLightPanels) {
  const QColor panels[] = {QColor(0x20, 0x20, 0x20), QColor(0x30, 0x30, 0x38),
                           QColor(0xF0, 0xF0, 0xF0), QColor(0xFF, 0xFF, 0xFF)};
  for (const auto& icon : {pictures::icon_128x128(), pictures::icon_128x128x2()}) {
    ASSERT_NE(icon, nullptr);
    const QImage picture = icon->image();
    const int w = picture.width();
    const int h = picture.height();
    for (const QColor& panel : panels) {
      SCOPED_TRACE((panel.name() + QString(" at %1").arg(w)).toStdString());
      QImage shown(w, h, QImage::Format_RGB32);
      shown.fill(panel);
      {
        QPainter p(&shown);
        p.drawImage(QRectF(0, 0, w, h), picture, QRectF(0, 0, w, h));
      }
      const auto differs = [](const QColor& a, const QColor& b) {
        return std::abs(a.lightness() - b.lightness()) >= 80;
      };
      int standing = 0;
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) standing += differs(shown.pixelColor(x, y), panel) ? 1 : 0;
      }
      // The disc covers about two thirds of the square.
      EXPECT_GE(standing, w * h / 10) << "the icon hardly shows on this panel";
      // The note's stem against the disc beside it, and its head.
      const QColor stem = shown.pixelColor(w * 485 / 1000, h * 45 / 100);
      const QColor disc = shown.pixelColor(w * 30 / 100, h * 35 / 100);
      const QColor head = shown.pixelColor(w * 40 / 100, h * 655 / 1000);
      EXPECT_TRUE(differs(stem, disc)) << qPrintable(stem.name() + " on " + disc.name());
      EXPECT_TRUE(differs(head, disc)) << qPrintable(head.name() + " on " + disc.name());
      if (w == 128) {
        QDir().mkpath(CANTAVO_TEST_OUTPUT_DIR "/screens");
        shown.save(
            QString(CANTAVO_TEST_OUTPUT_DIR "/screens/icon-on-%1.png").arg(panel.name().mid(1)));
      }
    }
  }
}

}  // namespace
