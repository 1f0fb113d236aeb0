#include "audio/core/WaveformPictures.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Memory.h"
#include "platform/media/PictureGlobalsMBS.h"
#include "platform/media/WorkerThreads.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Raw deflate streams (no zlib header of their own) at zlib's fastest level, made for a
// picture file and kept for the next: each holds a quarter of a megabyte that, made afresh,
// costs a page fault per page it writes. The streams are kept until the program is idle
// (fw::ReleaseWhenIdle); never more than there are parts of a picture.
constexpr size_t kKeptDeflaters = 8;
std::mutex keptDeflatersMutex;
// Never destroyed: a picture may be written at exit, after the statics.
std::vector<z_stream*>& keptDeflaters() {
  static auto* kept = new std::vector<z_stream*>;
  return *kept;
}

void endDeflater(z_stream* z) {
  deflateEnd(z);
  delete z;
}

void dropKeptDeflaters() {
  std::vector<z_stream*> gone;
  {
    const std::lock_guard<std::mutex> lock(keptDeflatersMutex);
    gone.swap(keptDeflaters());
  }
  for (z_stream* z : gone) endDeflater(z);
}

// Gives a stream back to be kept (reset for its next use), or ends it.
struct KeptDeflater {
  void operator()(z_stream* z) const {
    if (deflateReset(z) == Z_OK) {
      const std::lock_guard<std::mutex> lock(keptDeflatersMutex);
      if (keptDeflaters().size() < kKeptDeflaters) {
        keptDeflaters().push_back(z);
        return;
      }
    }
    endDeflater(z);
  }
};

// A stream ready for a new deflate: a kept one, or a new one. Null when zlib fails.
std::unique_ptr<z_stream, KeptDeflater> takeDeflater() {
  static const bool registered = [] {
    fw::ReleaseWhenIdle(&dropKeptDeflaters);
    return true;
  }();
  (void)registered;
  {
    const std::lock_guard<std::mutex> lock(keptDeflatersMutex);
    if (!keptDeflaters().empty()) {
      z_stream* z = keptDeflaters().back();
      keptDeflaters().pop_back();
      return std::unique_ptr<z_stream, KeptDeflater>(z);
    }
  }
  auto* z = new z_stream{};
  if (deflateInit2(z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete z;
    return nullptr;
  }
  return std::unique_ptr<z_stream, KeptDeflater>(z);
}

// A 1-bit picture (QImage::Format_Mono: the leftmost pixel in a byte's highest bit, as in
// PNG) with an opaque colour table of two, as a PNG file: colour type 3 (a palette of the
// two colours), one bit per pixel, each row unfiltered. The rows are compressed in parts
// side by side on the worker threads, each part on its own at zlib's fastest level and
// ended on a byte boundary (a full flush), so that the parts joined in order make one
// deflate stream (the way parallel gzip tools do it): about as fast as storing the rows,
// at a twentieth of the size on disk. Empty when the picture is not of that kind or zlib
// fails.
QByteArray twoColourPng(const QImage& picture) {
  if (picture.format() != QImage::Format_Mono || picture.colorCount() != 2 ||
      qAlpha(picture.color(0)) != 0xFF || qAlpha(picture.color(1)) != 0xFF) {
    return {};
  }
  const int width = picture.width();
  const int height = picture.height();
  if (width <= 0 || height <= 0) return {};
  const auto rowBytes = static_cast<size_t>((width + 7) / 8);
  const size_t raw = rowBytes + 1;  // the filter byte first

  // Each part: its rows (filter byte 0, then the row) deflated, and their Adler-32.
  const int parts = std::clamp(height / 64, 1, 8);
  const auto firstRow = [&](int part) { return static_cast<int>(int64_t{height} * part / parts); };
  struct Part {
    QByteArray deflated;
    uLong adler = 0;
    bool ok = false;
  };
  std::vector<Part> done(static_cast<size_t>(parts));
  media::WorkerJob job(parts, [&](int part) {
    Part& out = done[static_cast<size_t>(part)];
    const int first = firstRow(part);
    const int end = firstRow(part + 1);
    const auto bytes = static_cast<uLong>(raw * static_cast<size_t>(end - first));
    const std::unique_ptr<z_stream, KeptDeflater> z = takeDeflater();
    if (!z) return;
    out.deflated.resize(static_cast<qsizetype>(deflateBound(z.get(), bytes) + 64));
    z->next_out = reinterpret_cast<Bytef*>(out.deflated.data());
    z->avail_out = static_cast<uInt>(out.deflated.size());
    // The rows go in a few at a time through a buffer on the stack, each after its filter
    // byte (0, none), without a copy of the whole part.
    std::array<uchar, 16384> staged;
    const size_t rowsStaged = std::max<size_t>(staged.size() / raw, 1);
    std::vector<uchar> wide(rowsStaged * raw > staged.size() ? raw : 0);
    uchar* const stage = wide.empty() ? staged.data() : wide.data();
    uLong adler = adler32(0, nullptr, 0);
    int rc = Z_OK;
    int y = first;
    do {
      const int last = std::min(end, y + static_cast<int>(rowsStaged));
      uchar* at = stage;
      for (; y < last; ++y, at += raw) {
        at[0] = 0;
        std::memcpy(at + 1, picture.constScanLine(y), rowBytes);
      }
      const auto length = static_cast<uInt>(at - stage);
      adler = adler32(adler, stage, length);
      z->next_in = stage;
      z->avail_in = length;
      // The last part ends the stream; the others end on a byte boundary, nothing pending.
      const int flush = y < end ? Z_NO_FLUSH : part + 1 == parts ? Z_FINISH : Z_FULL_FLUSH;
      rc = deflate(z.get(), flush);
      if (rc == Z_OK && z->avail_in != 0) rc = Z_BUF_ERROR;  // no room left for the output
      if (rc == Z_STREAM_END && y < end) rc = Z_STREAM_ERROR;
    } while (y < end && rc == Z_OK);
    out.adler = adler;
    const bool complete = part + 1 == parts ? rc == Z_STREAM_END : rc == Z_OK && z->avail_out > 0;
    out.deflated.resize(static_cast<qsizetype>(z->total_out));
    out.ok = complete && z->avail_in == 0;
  });
  job.join();
  fw::ReleaseFreeMemoryWhenIdle();  // the streams kept go once the program is idle
  size_t deflatedBytes = 0;
  for (const Part& part : done) {
    if (!part.ok) return {};
    deflatedBytes += static_cast<size_t>(part.deflated.size());
  }
  const size_t zlibBytes = 2 + deflatedBytes + 4;
  if (zlibBytes > 0x7FFFFFFF) return {};  // more than a chunk holds

  const size_t headerBytes = 8 + 25 + 18;  // signature, IHDR, PLTE
  QByteArray file(static_cast<qsizetype>(headerBytes + 12 + zlibBytes + 12), Qt::Uninitialized);
  auto* out = reinterpret_cast<uchar*>(file.data());
  const auto put32 = [](uchar* at, uint32_t value) {
    at[0] = static_cast<uchar>(value >> 24);
    at[1] = static_cast<uchar>(value >> 16);
    at[2] = static_cast<uchar>(value >> 8);
    at[3] = static_cast<uchar>(value);
  };
  // A chunk of `length` bytes at `at`: its length, type and (once its data is in) CRC.
  const auto chunkCrc = [&](uchar* at, size_t length) {
    put32(at + 8 + length, static_cast<uint32_t>(crc32(0, at + 4, static_cast<uInt>(4 + length))));
  };
  std::memcpy(out, "\x89PNG\r\n\x1a\n", 8);
  uchar* ihdr = out + 8;
  put32(ihdr, 13);
  std::memcpy(ihdr + 4, "IHDR", 4);
  put32(ihdr + 8, static_cast<uint32_t>(width));
  put32(ihdr + 12, static_cast<uint32_t>(height));
  const uchar kinds[5] = {1, 3, 0, 0, 0};  // bit depth, palette, deflate, no filter, not interlaced
  std::memcpy(ihdr + 16, kinds, 5);
  chunkCrc(ihdr, 13);
  uchar* plte = ihdr + 25;
  put32(plte, 6);
  std::memcpy(plte + 4, "PLTE", 4);
  for (int i = 0; i < 2; ++i) {
    const QRgb c = picture.color(i);
    plte[8 + 3 * i] = static_cast<uchar>(qRed(c));
    plte[9 + 3 * i] = static_cast<uchar>(qGreen(c));
    plte[10 + 3 * i] = static_cast<uchar>(qBlue(c));
  }
  chunkCrc(plte, 6);
  uchar* idat = out + headerBytes;
  put32(idat, static_cast<uint32_t>(zlibBytes));
  std::memcpy(idat + 4, "IDAT", 4);
  uchar* zlibStream = idat + 8;
  zlibStream[0] = 0x78;  // deflate, 32 KB window; with the next byte a multiple of 31
  zlibStream[1] = 0x01;
  uchar* at = zlibStream + 2;
  uLong adler = done[0].adler;
  for (int part = 0; part < parts; ++part) {
    const Part& p = done[static_cast<size_t>(part)];
    std::memcpy(at, p.deflated.constData(), static_cast<size_t>(p.deflated.size()));
    at += p.deflated.size();
    if (part > 0) {
      adler = adler32_combine(adler, p.adler,
                              static_cast<z_off_t>(raw) * (firstRow(part + 1) - firstRow(part)));
    }
  }
  put32(at, static_cast<uint32_t>(adler));
  chunkCrc(idat, zlibBytes);
  uchar* iend = idat + 12 + zlibBytes;
  put32(iend, 0);
  std::memcpy(iend + 4, "IEND", 4);
  chunkCrc(iend, 0);
  return file;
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
  const QByteArray png = twoColourPng(stored);
  if (!png.isEmpty()) {
    if (file.write(png) != png.size() || !file.flush()) return false;
  } else {
    QImageWriter writer(&file, "png");
    writer.setCompression(1);
    if (!writer.write(stored) || !file.flush()) return false;
  }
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
