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
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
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
// (fw::KeptUntilIdle); never more than there are parts of a picture.
constexpr size_t kKeptDeflaters = 8;

void endDeflater(z_stream*& z) {
  deflateEnd(z);
  delete z;
}

fw::KeptUntilIdle<z_stream*>& keptDeflaters() {
  static auto& kept = fw::KeptUntilIdle<z_stream*>::make(&endDeflater, kKeptDeflaters);
  return kept;
}

// Gives a stream back to be kept (reset for its next use), or ends it.
struct KeptDeflater {
  void operator()(z_stream* z) const {
    if (deflateReset(z) == Z_OK) {
      keptDeflaters().keep(z);
    } else {
      endDeflater(z);
    }
  }
};

// A stream ready for a new deflate: a kept one, or a new one. Null when zlib fails.
std::unique_ptr<z_stream, KeptDeflater> takeDeflater() {
  if (const auto kept = keptDeflaters().take()) {
    return std::unique_ptr<z_stream, KeptDeflater>(*kept);
  }
  auto* z = new z_stream{};
  if (deflateInit2(z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete z;
    return nullptr;
  }
  return std::unique_ptr<z_stream, KeptDeflater>(z);
}

// Deflates all of `z`'s input with `flush` into `out`, which holds the z->total_out bytes
// written so far, growing `out` whenever its room runs out. False when zlib fails.
bool deflateInto(z_stream& z, int flush, QByteArray& out) {
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
    z.avail_out = static_cast<uInt>(static_cast<uLong>(out.size()) - z.total_out);
    const int rc = deflate(&z, flush);
    if (rc == Z_STREAM_END) return flush == Z_FINISH && z.avail_in == 0;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    // Room left over: the input is all taken and, for a flush, all of it written out.
    if (z.avail_out != 0) return flush != Z_FINISH && z.avail_in == 0;
    if (out.size() > 0x3FFFFFFF) return false;
    out.resize(out.size() * 2);
  }
}

// The rows of a 1-bit picture as a PNG file stores them, compressed: rows are taken in parts,
// each compressed on its own at zlib's fastest level and ended on a byte boundary (a full
// flush), so that the parts joined in order make one deflate stream (the way parallel gzip
// tools do it) and can be compressed side by side. Each row is stored after its filter byte:
// filtered Up (each byte less the byte above it) wherever the row above may be read, else
// None. A waveform's rows differ from the row above only where a column's span begins or
// ends, so filtered Up nearly every byte becomes 0, which zlib compresses faster and into
// less than the rows themselves (and inflates faster when the file is read).
struct DeflatedRows {
  QByteArray deflated;
  uLong adler = 0;  // of the rows as stored (filter bytes and filtered rows)
  int rows = 0;
  bool ok = false;
};

// Compresses rows [first, end) of the picture whose row y starts at bits + y * stride and
// holds `rowBytes` bytes; the last part of the picture ends the stream. Row `first` is
// filtered Up only when `aboveReady` (its row above may be read), the others always.
void deflateRows(const uchar* bits, qsizetype stride, size_t rowBytes, int first, int end,
                 bool aboveReady, bool last, DeflatedRows& out) {
  out = DeflatedRows{};
  out.rows = end - first;
  const size_t raw = rowBytes + 1;  // the filter byte first
  const auto bytes = static_cast<uLong>(raw * static_cast<size_t>(end - first));
  const std::unique_ptr<z_stream, KeptDeflater> z = takeDeflater();
  if (!z || end <= first) return;
  // Room for what a waveform's rows give (some kilobytes a part), grown for other pictures:
  // room for the most they could give would cost a fresh stretch of heap every time.
  constexpr uLong kFirstRoom = 64 * 1024;
  out.deflated.resize(
      static_cast<qsizetype>(std::min(deflateBound(z.get(), bytes) + 64, kFirstRoom)));
  // The rows go in a few at a time through a buffer on the stack, each after its filter
  // byte, without a copy of the whole part.
  std::array<uchar, 16384> staged;
  const size_t rowsStaged = std::max<size_t>(staged.size() / raw, 1);
  std::vector<uchar> wide(rowsStaged * raw > staged.size() ? raw : 0);
  uchar* const stage = wide.empty() ? staged.data() : wide.data();
  uLong adler = adler32(0, nullptr, 0);
  bool ok = true;
  int y = first;
  while (ok && y < end) {
    const int rowsNow = std::min(end - y, static_cast<int>(rowsStaged));
    uchar* at = stage;
    for (const int stop = y + rowsNow; y < stop; ++y, at += raw) {
      const uchar* row = bits + stride * y;
      if (y == 0 || (y == first && !aboveReady)) {
        at[0] = 0;  // None
        std::memcpy(at + 1, row, rowBytes);
        continue;
      }
      const uchar* above = row - stride;
      at[0] = 2;  // Up
      for (size_t i = 0; i < rowBytes; ++i) at[1 + i] = static_cast<uchar>(row[i] - above[i]);
    }
    const auto length = static_cast<uInt>(at - stage);
    adler = adler32(adler, stage, length);
    z->next_in = stage;
    z->avail_in = length;
    // The last part ends the stream; the others end on a byte boundary, nothing pending.
    const int flush = y < end ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
    ok = deflateInto(*z, flush, out.deflated);
  }
  out.adler = adler;
  out.deflated.resize(static_cast<qsizetype>(z->total_out));
  out.ok = ok;
}

// Whether `picture` is of the kind twoColourPng stores.
bool storableTwoColour(const QImage& picture) {
  return picture.format() == QImage::Format_Mono && picture.colorCount() == 2 &&
         qAlpha(picture.color(0)) == 0xFF && qAlpha(picture.color(1)) == 0xFF &&
         picture.width() > 0 && picture.height() > 0;
}

// A 1-bit picture (QImage::Format_Mono: the leftmost pixel in a byte's highest bit, as in
// PNG) with an opaque colour table of two, as a PNG file: colour type 3 (a palette of the
// two colours), one bit per pixel, its rows compressed in `parts` (in order, every row of the
// picture in one of them; see DeflatedRows). Empty when a part failed.
QByteArray twoColourPngOf(const QImage& picture, const std::vector<DeflatedRows>& parts) {
  const int width = picture.width();
  const int height = picture.height();
  const auto rowBytes = static_cast<size_t>((width + 7) / 8);
  const size_t raw = rowBytes + 1;
  size_t deflatedBytes = 0;
  int rows = 0;
  for (const DeflatedRows& part : parts) {
    if (!part.ok) return {};
    deflatedBytes += static_cast<size_t>(part.deflated.size());
    rows += part.rows;
  }
  if (parts.empty() || rows != height) return {};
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
  // Bit depth, palette, deflate, a filter type chosen for each row, not interlaced.
  const uchar kinds[5] = {1, 3, 0, 0, 0};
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
  uLong adler = parts.front().adler;
  for (size_t part = 0; part < parts.size(); ++part) {
    const DeflatedRows& p = parts[part];
    std::memcpy(at, p.deflated.constData(), static_cast<size_t>(p.deflated.size()));
    at += p.deflated.size();
    if (part > 0) adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(raw) * p.rows);
  }
  put32(at, static_cast<uint32_t>(adler));
  chunkCrc(idat, zlibBytes);
  uchar* iend = idat + 12 + zlibBytes;
  put32(iend, 0);
  std::memcpy(iend + 4, "IEND", 4);
  chunkCrc(iend, 0);
  return file;
}

// The PNG file of a picture of the kind storableTwoColour takes (see twoColourPngOf), its
// rows compressed in parts side by side on the worker threads. Empty when the picture is not
// of that kind or zlib fails.
QByteArray twoColourPng(const QImage& picture) {
  if (!storableTwoColour(picture)) return {};
  const int height = picture.height();
  const int parts = std::clamp(height / 64, 1, 8);
  const auto firstRow = [&](int part) { return static_cast<int>(int64_t{height} * part / parts); };
  std::vector<DeflatedRows> done(static_cast<size_t>(parts));
  const auto rowBytes = static_cast<size_t>((picture.width() + 7) / 8);
  media::WorkerJob job(parts, [&](int part) {
    deflateRows(picture.constBits(), picture.bytesPerLine(), rowBytes, firstRow(part),
                firstRow(part + 1), true, part + 1 == parts, done[static_cast<size_t>(part)]);
  });
  job.join();
  fw::ReleaseFreeMemoryWhenIdle();  // the streams kept go once the program is idle
  return twoColourPngOf(picture, done);
}

// Writes a file at `path` through `write` into a hidden temporary file beside it, renamed
// into place once complete (see writeCachePicture).
bool writeInPlace(const QString& path, const std::function<bool(QFile&)>& write) {
  // Written beside its final name under a hidden temporary one and renamed into place:
  // nothing ever reads a part-written file under the real name. The data is not forced to
  // the disk first: a cache file left damaged by a system crash (empty, or blocks of zeros
  // where its data never arrived) fails the PNG's checksums, reads as nothing and is
  // rendered again, which costs less than a sync on every first load.
  const QFileInfo target(path);
  QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                      QStringLiteral(".XXXXXX"));
  if (!file.open()) return false;
  if (!write(file) || !file.flush()) return false;
  if (std::rename(QFile::encodeName(file.fileName()).constData(),
                  QFile::encodeName(path).constData()) != 0) {
    return false;
  }
  file.setAutoRemove(false);
  return true;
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

QImage renderDetailTwoColourStored(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark,
                                   const QString& path, bool& stored) {
  // Each band compressed as soon as it is drawn, while its rows are still in the cache.
  constexpr int kMostBands = 64;
  std::vector<DeflatedRows> parts(kMostBands);
  std::atomic<int> bandCount{0};
  const auto rowBytes = static_cast<size_t>((kDetailWidth + 7) / 8);
  QImage picture = media::PictureGlobalsMBS::RenderSamplesTwoColourMBS(
      peaks, kDetailWidth, kDetailHeight, dark ? kDarkBack : kLightBack, kDetailColour, true,
      [&](uchar* bits, qsizetype bytesPerLine, int band, int bands, int y0, int y1) {
        // The centre line, in the waveform's colour.
        if (y0 <= kDetailCentre && kDetailCentre < y1) {
          uchar* centre = bits + bytesPerLine * kDetailCentre;
          std::fill(centre, centre + bytesPerLine, uchar{0xFF});
        }
        bandCount.store(bands);
        if (band < kMostBands) {
          // The row above a band's first may still be being drawn: that row is stored as is.
          deflateRows(bits, bytesPerLine, rowBytes, y0, y1, false, band + 1 == bands,
                      parts[static_cast<size_t>(band)]);
        }
      });
  fw::ReleaseFreeMemoryWhenIdle();  // the streams kept go once the program is idle
  const int bands = bandCount.load();
  QByteArray png;
  if (bands > 0 && bands <= kMostBands && storableTwoColour(picture)) {
    parts.resize(static_cast<size_t>(bands));
    png = twoColourPngOf(picture, parts);
  }
  // Bands that could not be joined into a file: the picture is stored whole.
  stored = png.isEmpty()
               ? writeCachePicture(picture, path)
               : writeInPlace(path, [&](QFile& file) { return file.write(png) == png.size(); });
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
  const QByteArray png = twoColourPng(stored);
  return writeInPlace(path, [&](QFile& file) {
    if (!png.isEmpty()) return file.write(png) == png.size();
    QImageWriter writer(&file, "png");
    writer.setCompression(1);
    return writer.write(stored);
  });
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
