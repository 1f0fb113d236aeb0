#include "platform/media/PictureGlobalsMBS.h"

#include "platform/framework/Memory.h"
#include "platform/framework/RuntimeException.h"
#include "platform/media/WorkerThreads.h"

#include <QCoreApplication>

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media::PictureGlobalsMBS {

namespace {

int workerCount(qint64 work) {
  // Below a few million values a thread costs more than it saves.
  if (work < 4'000'000) return 1;
  const unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw, 1u, 8u));
}

// Calls fn(part, parts, a, b) for `workers` consecutive parts [a, b) of [0, items), side by
// side on the worker threads and this one.
template <typename Fn>
void runParts(int items, int workers, Fn fn) {
  if (workers <= 1 || items < workers) {
    fn(0, 1, 0, items);
    return;
  }
  WorkerJob job(workers, [&](int w) {
    fn(w, workers, static_cast<int>(static_cast<qint64>(items) * w / workers),
       static_cast<int>(static_cast<qint64>(items) * (w + 1) / workers));
  });
  job.join();
}

// Calls fn(a, b) for `workers` consecutive parts of [0, items), side by side on the worker
// threads and this one.
template <typename Fn>
void runSplit(int items, int workers, Fn fn) {
  runParts(items, workers, [&](int, int, int a, int b) { fn(a, b); });
}

constexpr size_t kHugePage = size_t{2} << 20;

// The memory of a picture of ours.
struct Room {
  void* data = nullptr;
  size_t bytes = 0;
};

// The memory of pictures let go, kept for the next pictures: a track's waveform pictures go
// when the next track loads, and that load draws pictures of the same sizes straight away.
// Fresh memory costs a page fault for every page first written (on a virtual machine more
// than drawing the picture), memory kept costs none. Only a few rooms, none larger than a
// waveform picture, are kept; they go with the memory the program gives back once idle
// (fw::KeptUntilIdle).
constexpr size_t kKeptRooms = 4;
constexpr size_t kLargestKeptRoom = size_t{4} << 20;
void freeRoom(Room& room) { std::free(room.data); }
fw::KeptUntilIdle<Room>& keptRooms() {
  static auto& kept = fw::KeptUntilIdle<Room>::make(&freeRoom, kKeptRooms);
  return kept;
}

// A kept room of `bytes` or a little more (no more than a quarter), or none.
Room takeKeptRoom(size_t bytes) {
  return keptRooms()
      .take([bytes](const Room& room) {
        return room.bytes >= bytes && room.bytes - bytes <= bytes / 4;
      })
      .value_or(Room{});
}

// The cleanup of a picture over a room: the room is kept (see above) in place of the one
// kept longest, or freed.
void releaseRoom(void* info) {
  const std::unique_ptr<Room> room(static_cast<Room*>(info));
  if (room->bytes > kLargestKeptRoom) {
    std::free(room->data);
    return;
  }
  keptRooms().keep(*room);
  // The room goes once the program is idle; not at exit, where a picture may go after the
  // application and the statics.
  if (QCoreApplication::instance()) fw::ReleaseFreeMemoryWhenIdle();
}

// A picture of `format` over memory of our own, a kept room where there is one: aligned to
// and advised for huge pages when it is large. Contents are undefined.
QImage newPicture(int width, int height, size_t bytesPerLine, QImage::Format format) {
  if (width < 1 || height < 1) {
    throw fw::RuntimeException(QStringLiteral("Picture size must be at least 1 × 1"));
  }
  const size_t bytes = bytesPerLine * static_cast<size_t>(height);
  auto room = std::make_unique<Room>(takeKeptRoom(bytes));
  if (!room->data) {
    if (bytes >= 2 * kHugePage) {
      const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      room->data = std::aligned_alloc(kHugePage, rounded);
      room->bytes = rounded;
      if (room->data) madvise(room->data, rounded, MADV_HUGEPAGE);  // a hint; failure is harmless
    } else {
      room->data = std::malloc(bytes);
      room->bytes = bytes;
    }
  }
  if (!room->data) {
    throw fw::RuntimeException(QStringLiteral("Out of memory for the picture"), 103);
  }
  QImage picture(static_cast<uchar*>(room->data), width, height,
                 static_cast<qsizetype>(bytesPerLine), format, releaseRoom, room.get());
  if (picture.isNull()) {
    std::free(room->data);
    throw fw::RuntimeException(QStringLiteral("Out of memory for the picture"), 103);
  }
  room.release();  // the picture's now
  return picture;
}

// An opaque picture (see newPicture). Contents are undefined.
QImage newUninitialised(int width, int height) {
  return newPicture(width, height, static_cast<size_t>(std::max(width, 0)) * 4,
                    QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

SamplePeaks::SamplePeaks(const float* samples, qint64 sampleCount)
    : SamplePeaks(samples, sampleCount, {}) {}

SamplePeaks::SamplePeaks(const float* samples, qint64 sampleCount, std::vector<BlockPeak>&& blocks)
    : mdata(samples), mcount(sampleCount), mblocks(std::move(blocks)) {
  if (sampleCount < 0 || (sampleCount > 0 && samples == nullptr)) {
    throw fw::RuntimeException(QStringLiteral("Invalid sample block"));
  }
  const qint64 whole = sampleCount / kPeakBlock;
  if (static_cast<qint64>(mblocks.size()) == whole) return;
  mblocks.resize(static_cast<size_t>(whole));
  BlockPeak* out = mblocks.data();
  const auto items = static_cast<int>(std::min<qint64>(whole, INT_MAX));
  runSplit(items, workerCount(sampleCount), [&](int a, int b) {
    for (qint64 j = a; j < b; ++j) out[j] = peaksOf(samples + j * kPeakBlock, kPeakBlock);
  });
  for (qint64 j = items; j < whole; ++j) out[j] = peaksOf(samples + j * kPeakBlock, kPeakBlock);
}

SamplePeaks::~SamplePeaks() { keepPeakRoom(std::move(mblocks)); }

SamplePeaks::Span SamplePeaks::span(qint64 begin, qint64 end) const {
  if (end <= begin) return {0.0f, 0.0f};
  const float first = mdata[begin];
  // A scan that starts on a NaN keeps it to the end: the stretch counts as silence.
  if (!(first == first)) return {0.0f, 0.0f};
  Span span{first, first};
  const auto scan = [&](qint64 from, qint64 to) {
#if defined(__SSE2__)
    // Four at a time; minps keeps the running value for a NaN, as the scan does.
    if (to - from >= 8) {
      __m128 low = _mm_set1_ps(span.low);
      __m128 high = _mm_set1_ps(span.high);
      for (; from + 4 <= to; from += 4) {
        const __m128 v = _mm_loadu_ps(mdata + from);
        low = _mm_min_ps(v, low);
        high = _mm_max_ps(v, high);
      }
      alignas(16) float lows[4];
      alignas(16) float highs[4];
      _mm_store_ps(lows, low);
      _mm_store_ps(highs, high);
      for (int i = 0; i < 4; ++i) mergePeaks(span, {lows[i], highs[i]});
    }
#endif
    for (; from < to; ++from) mergePeaks(span, {mdata[from], mdata[from]});
  };
  const qint64 from = begin + 1;
  const qint64 firstBlock = (from + kPeakBlock - 1) / kPeakBlock;
  const qint64 endBlock = end / kPeakBlock;
  if (firstBlock >= endBlock) {
    scan(from, end);
    return span;
  }
  scan(from, firstBlock * kPeakBlock);
  for (qint64 j = firstBlock; j < endBlock; ++j) mergePeaks(span, mblocks[static_cast<size_t>(j)]);
  scan(endBlock * kPeakBlock, end);
  return span;
}

QImage NewPictureMBS(int width, int height, quint32 colour) {
  QImage picture = newUninitialised(width, height);
  const quint32 value = 0xFF000000u | colour;
  const qsizetype stride = picture.bytesPerLine();
  uchar* bits = picture.bits();
  runSplit(height, workerCount(static_cast<qint64>(width) * height), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      quint32* row = reinterpret_cast<quint32*>(bits + stride * y);
      std::fill(row, row + width, value);
    }
  });
  return picture;
}

QImage ExpandMonoMBS(const QImage& mono) {
  if (mono.format() != QImage::Format_Mono) {
    throw fw::RuntimeException(QStringLiteral("Not a two-colour picture"));
  }
  const QVector<QRgb> table = mono.colorTable();
  const quint32 zero = 0xFF000000u | (table.size() > 0 ? table[0] : 0u);
  const quint32 one = 0xFF000000u | (table.size() > 1 ? table[1] : 0xFFFFFFu);
  const int width = mono.width();
  QImage picture = newUninitialised(width, mono.height());
  const qsizetype stride = picture.bytesPerLine();
  uchar* bits = picture.bits();
  runSplit(mono.height(), workerCount(static_cast<qint64>(width) * mono.height()),
           [&](int y0, int y1) {
             for (int y = y0; y < y1; ++y) {
               const uchar* in = mono.constScanLine(y);
               quint32* row = reinterpret_cast<quint32*>(bits + stride * y);
               for (int x = 0; x < width; ++x) {
                 row[x] = (in[x >> 3] & (0x80u >> (x & 7))) ? one : zero;
               }
             }
           });
  return picture;
}

namespace {

// The rows each column's span covers: from top[x] to bottom[x], both included.
void columnRows(const SamplePeaks& peaks, int width, int height, bool autoScale,
                std::vector<int>& top, std::vector<int>& bottom) {
  if (width < 1 || height < 1) {
    throw fw::RuntimeException(QStringLiteral("Picture size must be at least 1 × 1"));
  }
  // Column x covers the samples [x·n/w, (x+1)·n/w); a column that gets no sample (fewer
  // samples than columns) is silent.
  const qint64 count = peaks.count();
  std::vector<SamplePeaks::Span> spans(static_cast<size_t>(width));
  runSplit(width, workerCount(count), [&](int x0, int x1) {
    for (int x = x0; x < x1; ++x) {
      spans[static_cast<size_t>(x)] = peaks.span(count * x / width, count * (x + 1) / width);
    }
  });

  float peak = 1.0f;
  if (autoScale) {
    float m = 0.0f;
    for (const SamplePeaks::Span& s : spans) m = std::max({m, std::fabs(s.low), std::fabs(s.high)});
    peak = (m > 0.0f && std::isfinite(m)) ? m : 1.0f;
  }

  // Sample value v lands on row mid − v/peak·mid: +peak at the top row,
  // silence on the centre row (the row of the centre line the waveform
  // module draws), −peak at the bottom.
  const int mid = height / 2;
  const float scale = static_cast<float>(mid) / peak;
  const auto toRow = [&](float v) {
    const float y = std::nearbyint(static_cast<float>(mid) - v * scale);
    if (!(y >= 0.0f)) return 0;
    if (y > static_cast<float>(height - 1)) return height - 1;
    return static_cast<int>(y);
  };
  top.resize(static_cast<size_t>(width));
  bottom.resize(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    top[static_cast<size_t>(x)] = toRow(spans[static_cast<size_t>(x)].high);
    bottom[static_cast<size_t>(x)] = toRow(spans[static_cast<size_t>(x)].low);
  }
}

// The checks of a render from samples.
void checkSamples(const void* samples, qint64 sampleCount, int width, int height, int bits) {
  if (width < 1 || height < 1) {
    throw fw::RuntimeException(QStringLiteral("Picture size must be at least 1 × 1"));
  }
  if (bits != -32) {
    throw fw::RuntimeException(QStringLiteral("Unsupported sample format"));
  }
  if (sampleCount < 0 || (sampleCount > 0 && samples == nullptr)) {
    throw fw::RuntimeException(QStringLiteral("Invalid sample block"));
  }
}

}  // namespace

QImage RenderSamplesMBS(const void* samples, qint64 sampleCount, int /*smooth*/, int width,
                        int height, int outlineWidth, quint32 backColor, quint32 foreColor,
                        quint32 outLineColor, int bits, bool autoScale) {
  checkSamples(samples, sampleCount, width, height, bits);
  return RenderSamplesMBS(SamplePeaks(static_cast<const float*>(samples), sampleCount), width,
                          height, outlineWidth, backColor, foreColor, outLineColor, autoScale);
}

QImage RenderSamplesMBS(const SamplePeaks& peaks, int width, int height, int outlineWidth,
                        quint32 backColor, quint32 foreColor, quint32 outLineColor,
                        bool autoScale) {
  std::vector<int> top;
  std::vector<int> bottom;
  columnRows(peaks, width, height, autoScale, top, bottom);
  QImage picture = newUninitialised(width, height);

  const quint32 back = 0xFF000000u | backColor;
  const quint32 fore = 0xFF000000u | foreColor;
  const quint32 outline = 0xFF000000u | (outlineWidth > 0 ? outLineColor : foreColor);
  const int edge = std::max(outlineWidth, 0);

  // Row by row, so every write is sequential; each pixel is decided by its
  // column's span, which keeps the loop free of branches the compiler
  // cannot turn into selects.
  const qsizetype stride = picture.bytesPerLine();
  uchar* bitsPtr = picture.bits();
  const int* topPtr = top.data();
  const int* bottomPtr = bottom.data();
  runSplit(height, workerCount(static_cast<qint64>(width) * height), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      quint32* row = reinterpret_cast<quint32*>(bitsPtr + stride * y);
      if (edge == 0) {
        for (int x = 0; x < width; ++x) {
          row[x] = (topPtr[x] <= y && y <= bottomPtr[x]) ? fore : back;
        }
      } else {
        for (int x = 0; x < width; ++x) {
          const int t = topPtr[x];
          const int b = bottomPtr[x];
          quint32 c = back;
          if (t <= y && y <= b) c = (y < t + edge || y > b - edge) ? outline : fore;
          row[x] = c;
        }
      }
    }
  });
  return picture;
}

QImage RenderSamplesTwoColourMBS(const void* samples, qint64 sampleCount, int width, int height,
                                 quint32 backColor, quint32 foreColor, int bits, bool autoScale) {
  checkSamples(samples, sampleCount, width, height, bits);
  return RenderSamplesTwoColourMBS(SamplePeaks(static_cast<const float*>(samples), sampleCount),
                                   width, height, backColor, foreColor, autoScale);
}

#if defined(__SSE2__)
namespace {

// The rows of a two-colour picture, sixteen columns a step: a column's bit is set in the
// rows from its top to its bottom. The lanes hold each byte's columns last first, so that
// the mask of a step's compares is the step's two bytes as they are stored.
void fillTwoColourRows(const std::vector<int>& top, const std::vector<int>& bottom, int width,
                       int height, uchar* bits, qsizetype stride, int workers,
                       const RowsDrawn& drawn) {
  const int groups = (width + 7) / 8;
  const int steps = (groups + 1) / 2;
  // Columns past the picture's edge cover no row.
  std::vector<int16_t> tops(static_cast<size_t>(steps) * 16, INT16_MAX);
  std::vector<int16_t> bottoms(static_cast<size_t>(steps) * 16, -1);
  for (int x = 0; x < width; ++x) {
    const auto lane = static_cast<size_t>((x / 16) * 16 + ((x / 8) % 2) * 8 + (7 - x % 8));
    tops[lane] = static_cast<int16_t>(top[static_cast<size_t>(x)]);
    bottoms[lane] = static_cast<int16_t>(bottom[static_cast<size_t>(x)]);
  }
  runParts(height, workers, [&](int band, int bands, int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      uchar* row = bits + stride * y;
      const __m128i at = _mm_set1_epi16(static_cast<int16_t>(y));
      for (int step = 0; step < steps; ++step) {
        const auto* t = reinterpret_cast<const __m128i*>(tops.data() + step * 16);
        const auto* b = reinterpret_cast<const __m128i*>(bottoms.data() + step * 16);
        // All ones in the lanes whose column does not reach this row.
        const __m128i out0 = _mm_or_si128(_mm_cmpgt_epi16(_mm_loadu_si128(t), at),
                                          _mm_cmpgt_epi16(at, _mm_loadu_si128(b)));
        const __m128i out1 = _mm_or_si128(_mm_cmpgt_epi16(_mm_loadu_si128(t + 1), at),
                                          _mm_cmpgt_epi16(at, _mm_loadu_si128(b + 1)));
        const unsigned on = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(out0, out1)));
        row[2 * step] = static_cast<uchar>(on & 0xFFu);
        if (2 * step + 1 < groups) {
          row[2 * step + 1] = static_cast<uchar>((on >> 8) & 0xFFu);
        }
      }
      std::fill(row + groups, row + stride, uchar{0});
    }
    if (drawn) drawn(bits, stride, band, bands, y0, y1);
  });
}

}  // namespace
#endif

QImage RenderSamplesTwoColourMBS(const SamplePeaks& peaks, int width, int height, quint32 backColor,
                                 quint32 foreColor, bool autoScale) {
  return RenderSamplesTwoColourMBS(peaks, width, height, backColor, foreColor, autoScale, {});
}

QImage RenderSamplesTwoColourMBS(const SamplePeaks& peaks, int width, int height, quint32 backColor,
                                 quint32 foreColor, bool autoScale, const RowsDrawn& drawn) {
  std::vector<int> top;
  std::vector<int> bottom;
  columnRows(peaks, width, height, autoScale, top, bottom);
  // Rows of whole 32-bit words, as QImage makes them; every byte is written below.
  QImage picture =
      newPicture(width, height, (static_cast<size_t>(width) + 31) / 32 * 4, QImage::Format_Mono);
  picture.setColorTable({0xFF000000u | backColor, 0xFF000000u | foreColor});
  // Each byte holds eight columns. A group of eight whose spans all cover a row is
  // one full byte there, and one none of whose spans reach it an empty byte: only
  // the rows near the groups' span ends are decided column by column.
  const int groups = (width + 7) / 8;
  struct Group {
    int lo = INT_MAX, hi = -1;          // rows some column of the group covers
    int fullLo = -1, fullHi = INT_MAX;  // rows every column covers (none when partial)
  };
  std::vector<Group> spans(static_cast<size_t>(groups));
  for (int x = 0; x < width; ++x) {
    Group& g = spans[static_cast<size_t>(x / 8)];
    const int t = top[static_cast<size_t>(x)];
    const int b = bottom[static_cast<size_t>(x)];
    g.lo = std::min(g.lo, t);
    g.hi = std::max(g.hi, b);
    g.fullLo = std::max(g.fullLo, t);
    g.fullHi = std::min(g.fullHi, b);
  }
  if (width % 8 != 0) {
    spans.back().fullLo = INT_MAX;  // its missing columns stay background
  }
  const qsizetype stride = picture.bytesPerLine();
  uchar* bitsPtr = picture.bits();
#if defined(__SSE2__)
  if (height <= INT16_MAX) {
    fillTwoColourRows(top, bottom, width, height, bitsPtr, stride,
                      workerCount(static_cast<qint64>(width) * height), drawn);
    return picture;
  }
#endif
  runParts(height, workerCount(static_cast<qint64>(width) * height),
           [&](int band, int bands, int y0, int y1) {
             for (int y = y0; y < y1; ++y) {
               uchar* row = bitsPtr + stride * y;
               std::fill(row, row + stride, uchar{0});
               for (int g = 0; g < groups; ++g) {
                 const Group& span = spans[static_cast<size_t>(g)];
                 if (y < span.lo || y > span.hi) {
                   continue;
                 }
                 if (y >= span.fullLo && y <= span.fullHi) {
                   row[g] = 0xFF;
                   continue;
                 }
                 unsigned byte = 0;
                 const int x0 = g * 8;
                 for (int x = x0; x < std::min(x0 + 8, width); ++x) {
                   const bool on =
                       top[static_cast<size_t>(x)] <= y && y <= bottom[static_cast<size_t>(x)];
                   byte |= static_cast<unsigned>(on) << (7 - (x - x0));
                 }
                 row[g] = static_cast<uchar>(byte);
               }
             }
             if (drawn) drawn(bitsPtr, stride, band, bands, y0, y1);
           });
  return picture;
}

}  // namespace media::PictureGlobalsMBS
