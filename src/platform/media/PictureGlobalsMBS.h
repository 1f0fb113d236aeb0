#pragma once

#include "platform/media/BlockPeaks.h"

#include <QImage>
#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <vector>

namespace media {

// Sample rendering of the plugin kit: turns a block of samples into a
// waveform picture. Runs on the calling thread and blocks until the picture
// is complete; it may use worker threads inside for the large pictures.
namespace PictureGlobalsMBS {

// The smallest and largest value of every stretch of kPeakBlock values of a block of
// samples, made in one pass over the block (on several threads when it is large), or taken
// from the decode that wrote the samples. The columns of any picture of the block are read
// from it and a few values at their ends, so that two pictures of one track cost one pass
// over its samples at most, not one each. Refers to the samples: they must outlive it.
class SamplePeaks {
 public:
  using Span = BlockPeak;

  // `sampleCount` 32-bit float values. Throws fw::RuntimeException for a negative count
  // or missing samples.
  SamplePeaks(const float* samples, qint64 sampleCount);
  // The same, with the peaks of the samples' whole blocks made already (BlockPeakBuilder);
  // made again when there are not as many as the samples have.
  SamplePeaks(const float* samples, qint64 sampleCount, std::vector<BlockPeak>&& blocks);
  // Keeps the blocks' room for the next decode (keepPeakRoom).
  ~SamplePeaks();
  SamplePeaks(const SamplePeaks&) = delete;
  SamplePeaks& operator=(const SamplePeaks&) = delete;

  qint64 count() const { return mcount; }
  // The smallest and largest value of [begin, end), as a scan from `begin` on finds them:
  // {0, 0} for an empty stretch and for one whose first value is NaN; other NaNs are
  // passed over.
  Span span(qint64 begin, qint64 end) const;

 private:
  const float* mdata = nullptr;
  qint64 mcount = 0;
  // Of each whole block (see BlockPeak).
  std::vector<BlockPeak> mblocks;
};

// Renders `sampleCount` samples (every value of the block, in order; with
// interleaved channels each channel's value is one sample) into a new picture
// of exactly `width` × `height` pixels, filled with `backColor`,
// each column holding the span from the smallest to the largest sample of
// its share of the block, drawn in `foreColor` (`outLineColor` where
// `outlineWidth` is above 0: the top and bottom pixel of each span).
//
// `bits` is the sample format: -32 for 32-bit floats (the only one the
// program renders); any other value throws fw::RuntimeException.
// `autoScale` scales the largest magnitude of the block to the full half
// height; without it ±1.0 is full scale and louder samples are clipped.
// `smooth` is accepted for the kit's signature; the columns are drawn
// without antialiasing so that the picture keeps exactly two colours, which
// keeps the waveform cache files small.
//
// The picture is an ordinary QImage: callers may paint on it afterwards.
// Colours are 0xRRGGBB. A width or height below 1 throws fw::RuntimeException.
QImage RenderSamplesMBS(const void* samples, qint64 sampleCount, int smooth, int width, int height,
                        int outlineWidth, quint32 backColor, quint32 foreColor,
                        quint32 outLineColor, int bits, bool autoScale);

// RenderSamplesMBS without an outline, as a two-colour picture at one bit per pixel:
// QImage::Format_Mono, its colour table {backColor, foreColor} (opaque), 0 bits the
// background. The same pixels as RenderSamplesMBS gives, in a 32nd of the memory, made
// without a full-colour picture on the way.
QImage RenderSamplesTwoColourMBS(const void* samples, qint64 sampleCount, int width, int height,
                                 quint32 backColor, quint32 foreColor, int bits, bool autoScale);

// RenderSamplesMBS and RenderSamplesTwoColourMBS from the peaks of the samples: the same
// pictures. `bits` is implied (32-bit floats).
QImage RenderSamplesMBS(const SamplePeaks& peaks, int width, int height, int outlineWidth,
                        quint32 backColor, quint32 foreColor, quint32 outLineColor, bool autoScale);
QImage RenderSamplesTwoColourMBS(const SamplePeaks& peaks, int width, int height, quint32 backColor,
                                 quint32 foreColor, bool autoScale);
// Told of each band of rows [y0, y1) of a picture once it is drawn, on the thread that drew
// it: band `band` of `bands`, drawn side by side on the worker threads (one band, the whole
// picture, where it is too small to split). Row y starts at bits + y * bytesPerLine. The
// band's rows are its own to change and read until it returns; the other rows may still be
// being drawn.
using RowsDrawn =
    std::function<void(uchar* bits, qsizetype bytesPerLine, int band, int bands, int y0, int y1)>;
// RenderSamplesTwoColourMBS, `drawn` called for every band of rows.
QImage RenderSamplesTwoColourMBS(const SamplePeaks& peaks, int width, int height, quint32 backColor,
                                 quint32 foreColor, bool autoScale, const RowsDrawn& drawn);

// A new picture of `width` × `height` filled with `colour` (0xRRGGBB).
// Large pictures get memory that the system may back with huge pages and are
// filled by several threads: on a virtual machine the first touch of fresh
// memory costs more than the drawing itself. The picture is an ordinary
// QImage (paintable; a copy detaches into ordinary memory). Throws
// fw::RuntimeException when the size is below 1 × 1 or memory runs out.
QImage NewPictureMBS(int width, int height, quint32 colour);

// Expands a 1-bit picture (Format_Mono, two-entry colour table) into a new
// picture of the same size and colours, the way NewPictureMBS does.
//
// Every picture made here is opaque and in Format_ARGB32_Premultiplied, the
// format fw::Picture keeps, so wrapping one in a fw::Picture shares the
// pixels instead of converting 56 MB of them.
QImage ExpandMonoMBS(const QImage& mono);

}  // namespace PictureGlobalsMBS
}  // namespace media
