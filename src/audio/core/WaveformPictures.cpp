#include "audio/core/WaveformPictures.h"

#include "platform/framework/Graphics.h"
#include "platform/media/PictureGlobalsMBS.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

namespace Waveform {

namespace {

constexpr quint32 kLightBack = 0xFFFFFF;
constexpr quint32 kDarkBack = 0x292A2C;
constexpr quint32 kOverviewLight = 0xC3C3C3;
constexpr quint32 kOverviewDark = 0x26446C;
constexpr quint32 kDetailColour = 0x8495A6;
constexpr quint32 kPlaceholderLine = 0xC3C3C3;

// A one-pixel line across the picture at row `centre`.
void drawCentreLine(QImage& picture, int centre, quint32 colour) {
  fw::Graphics g(&picture, picture.width(), picture.height());
  g.setForeColor(QColor::fromRgb(colour));
  g.DrawLine(0, centre, picture.width(), centre);
}

QImage placeholder(int width, int height, int centre) {
  QImage picture = media::PictureGlobalsMBS::NewPictureMBS(width, height, kLightBack);
  drawCentreLine(picture, centre, kPlaceholderLine);
  return picture;
}

// Packs a 32-bit picture of at most two colours into a 1-bit picture with
// the same colours. Returns a null image when a third colour turns up.
QImage packTwoColours(const QImage& source) {
  const int w = source.width();
  const int h = source.height();
  // Only opaque pixels can go into a colour table without losing anything.
  const quint32 first = reinterpret_cast<const quint32*>(source.constScanLine(0))[0];
  if ((first >> 24) != 0xFFu) return {};
  quint32 second = first;
  bool haveSecond = false;
  QImage packed(w, h, QImage::Format_Mono);
  if (packed.isNull()) return {};
  for (int y = 0; y < h; ++y) {
    const quint32* in = reinterpret_cast<const quint32*>(source.constScanLine(y));
    uchar* out = packed.scanLine(y);
    for (int x0 = 0; x0 < w; x0 += 8) {
      uchar byte = 0;
      const int n = std::min(8, w - x0);
      for (int i = 0; i < n; ++i) {
        const quint32 c = in[x0 + i];
        if (c == first) continue;
        if (!haveSecond) {
          if ((c >> 24) != 0xFFu) return {};
          second = c;
          haveSecond = true;
        } else if (c != second) {
          return {};
        }
        byte |= static_cast<uchar>(0x80u >> i);
      }
      out[x0 / 8] = byte;
    }
  }
  packed.setColorTable({first, second});
  return packed;
}

}  // namespace

QString overviewCacheName(const QString& stub, bool dark) {
  return stub + (dark ? QStringLiteral("-dm.peaks") : QStringLiteral(".peaks"));
}

QString detailCacheName(const QString& stub, bool dark) {
  return stub + (dark ? QStringLiteral("-dm.details") : QStringLiteral(".details"));
}

QImage drawEmptyImage() { return placeholder(kOverviewWidth, kOverviewHeight, kOverviewCentre); }

QImage drawEmptyDetailsImage() { return placeholder(kDetailWidth, kDetailHeight, kDetailCentre); }

QImage renderOverview(const float* samples, qint64 sampleCount, bool dark) {
  return renderOverview(media::PictureGlobalsMBS::SamplePeaks(samples, sampleCount), dark);
}

QImage renderOverview(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark) {
  const quint32 back = dark ? kDarkBack : kLightBack;
  const quint32 fore = dark ? kOverviewDark : kOverviewLight;
  QImage picture = media::PictureGlobalsMBS::RenderSamplesMBS(
      peaks, kOverviewWidth, kOverviewHeight, 0, back, fore, fore, true);
  drawCentreLine(picture, kOverviewCentre, fore);
  return picture;
}

QImage renderDetail(const float* samples, qint64 sampleCount, bool dark) {
  const quint32 back = dark ? kDarkBack : kLightBack;
  QImage picture = media::PictureGlobalsMBS::RenderSamplesMBS(samples, sampleCount, 1, kDetailWidth,
                                                              kDetailHeight, 0, back, kDetailColour,
                                                              kDetailColour, -32, true);
  drawCentreLine(picture, kDetailCentre, kDetailColour);
  return picture;
}

QImage renderDetailTwoColour(const float* samples, qint64 sampleCount, bool dark) {
  return renderDetailTwoColour(media::PictureGlobalsMBS::SamplePeaks(samples, sampleCount), dark);
}

QImage renderDetailTwoColour(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark) {
  QImage picture = media::PictureGlobalsMBS::RenderSamplesTwoColourMBS(
      peaks, kDetailWidth, kDetailHeight, dark ? kDarkBack : kLightBack, kDetailColour, true);
  // The centre line, in the waveform's colour.
  uchar* centre = picture.scanLine(kDetailCentre);
  std::fill(centre, centre + picture.bytesPerLine(), uchar{0xFF});
  return picture;
}

QImage drawEmptyDetailsTwoColour() {
  QImage picture(kDetailWidth, kDetailHeight, QImage::Format_Mono);
  picture.setColorTable({0xFF000000u | kLightBack, 0xFF000000u | kPlaceholderLine});
  picture.fill(0);
  uchar* centre = picture.scanLine(kDetailCentre);
  std::fill(centre, centre + picture.bytesPerLine(), uchar{0xFF});
  return picture;
}

bool writeCachePicture(const QImage& picture, const QString& path) {
  if (picture.isNull()) return false;
  const QImage::Format f = picture.format();
  const bool packable = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied;
  QImage stored = packable ? packTwoColours(picture) : QImage();
  if (stored.isNull()) stored = picture;
  // Written beside its final name under a hidden temporary one and renamed into place:
  // nothing ever reads a part-written file under the real name. The data is not forced to
  // the disk first: a cache file left damaged by a system crash reads as nothing and is
  // rendered again, which costs less than a sync on every first load.
  const QFileInfo target(path);
  QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                      QStringLiteral(".XXXXXX"));
  if (!file.open()) return false;
  QImageWriter writer(&file, "png");
  // Light compression: the 1-bit rows are long runs, which compress well
  // even at the fastest level.
  writer.setCompression(1);
  if (!writer.write(stored) || !file.flush()) return false;
  if (std::rename(QFile::encodeName(file.fileName()).constData(),
                  QFile::encodeName(path).constData()) != 0) {
    return false;
  }
  file.setAutoRemove(false);
  return true;
}

QImage readCachePicture(const QString& path, const QSize& expected) {
  QImageReader reader(path, "png");
  if (reader.size() != expected) return {};
  QImage picture = reader.read();
  if (picture.isNull() || picture.size() != expected) return {};
  if (picture.format() == QImage::Format_Mono)
    return media::PictureGlobalsMBS::ExpandMonoMBS(picture);
  return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage readCachePictureTwoColour(const QString& path, const QSize& expected) {
  QImageReader reader(path, "png");
  if (reader.size() != expected) return {};
  QImage picture = reader.read();
  if (picture.isNull() || picture.size() != expected) return {};
  if (picture.format() != QImage::Format_Mono) {
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  QList<QRgb> table = picture.colorTable();
  table.resize(2, 0xFFFFFFu);
  for (QRgb& c : table) c |= 0xFF000000u;
  picture.setColorTable(table);
  return picture;
}

}  // namespace Waveform
