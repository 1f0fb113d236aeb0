#include "platform/media/PictureGlobalsMBS.h"

#include "platform/framework/RuntimeException.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace media::PictureGlobalsMBS {

namespace {

struct ColumnSpan {
  float low;
  float high;
};

// Smallest and largest sample of each column. Column x covers the samples
// [x·n/w, (x+1)·n/w); a column that gets no sample (fewer samples than
// columns) is silent.
void gatherColumns(const float* data, qint64 count, int width, std::vector<ColumnSpan>& spans,
                   int firstColumn, int endColumn) {
  for (int x = firstColumn; x < endColumn; ++x) {
    const qint64 begin = count * x / width;
    const qint64 end = count * (x + 1) / width;
    float low = 0.0f;
    float high = 0.0f;
    if (end > begin) {
      low = data[begin];
      high = data[begin];
      for (qint64 i = begin + 1; i < end; ++i) {
        const float v = data[i];
        low = v < low ? v : low;
        high = v > high ? v : high;
      }
    }
    // NaN samples (a damaged decode) count as silence.
    if (!(low == low)) low = 0.0f;
    if (!(high == high)) high = 0.0f;
    spans[static_cast<size_t>(x)] = {low, high};
  }
}

int workerCount(qint64 work) {
  // Below a few million values a thread costs more than it saves.
  if (work < 4'000'000) return 1;
  const unsigned hw = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(hw, 1u, 8u));
}

template <typename Fn>
void runSplit(int items, int workers, Fn fn) {
  if (workers <= 1 || items < workers) {
    fn(0, items);
    return;
  }
  std::vector<std::thread> threads;
  threads.reserve(static_cast<size_t>(workers - 1));
  for (int w = 1; w < workers; ++w) {
    const int a = static_cast<int>(static_cast<qint64>(items) * w / workers);
    const int b = static_cast<int>(static_cast<qint64>(items) * (w + 1) / workers);
    threads.emplace_back([=] { fn(a, b); });
  }
  fn(0, static_cast<int>(static_cast<qint64>(items) / workers));
  for (auto& t : threads) t.join();
}

}  // namespace

QImage RenderSamplesMBS(const void* samples, qint64 sampleCount, int /*smooth*/, int width,
                        int height, int outlineWidth, quint32 backColor, quint32 foreColor,
                        quint32 outLineColor, int bits, bool autoScale) {
  if (width < 1 || height < 1) {
    throw fw::RuntimeException(QStringLiteral("Picture size must be at least 1 × 1"));
  }
  if (bits != -32) {
    throw fw::RuntimeException(QStringLiteral("Unsupported sample format"));
  }
  if (sampleCount < 0 || (sampleCount > 0 && samples == nullptr)) {
    throw fw::RuntimeException(QStringLiteral("Invalid sample block"));
  }

  QImage picture(width, height, QImage::Format_RGB32);
  if (picture.isNull()) {
    throw fw::RuntimeException(QStringLiteral("Out of memory for the picture"), 103);
  }

  const float* data = static_cast<const float*>(samples);
  std::vector<ColumnSpan> spans(static_cast<size_t>(width));
  runSplit(width, workerCount(sampleCount), [&](int a, int b) {
    gatherColumns(data, sampleCount, width, spans, a, b);
  });

  float peak = 1.0f;
  if (autoScale) {
    float m = 0.0f;
    for (const ColumnSpan& s : spans) m = std::max({m, std::fabs(s.low), std::fabs(s.high)});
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
  std::vector<int> top(static_cast<size_t>(width));
  std::vector<int> bottom(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) {
    top[static_cast<size_t>(x)] = toRow(spans[static_cast<size_t>(x)].high);
    bottom[static_cast<size_t>(x)] = toRow(spans[static_cast<size_t>(x)].low);
  }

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

}  // namespace media::PictureGlobalsMBS
