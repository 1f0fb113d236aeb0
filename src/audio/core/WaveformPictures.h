#pragma once

#include "platform/media/PictureGlobalsMBS.h"

#include <QImage>
#include <QString>

// The pure parts of the waveform pictures: rendering the two pictures from
// the decoded samples, the placeholders, and storing and reading the cache
// files. Nothing here touches the windows or the module state, so the
// pictures can be built and checked without a player.
namespace Waveform {

inline constexpr int kOverviewWidth = 3000;
inline constexpr int kOverviewHeight = 31;
inline constexpr int kOverviewCentre = 15;
inline constexpr int kDetailWidth = 10000;
inline constexpr int kDetailHeight = 1400;
inline constexpr int kDetailCentre = 700;

// Cache file names for a content hash and an appearance: ".peaks" and
// ".details", with "-dm" before the suffix in the dark appearance.
QString overviewCacheName(const QString& stub, bool dark);
QString detailCacheName(const QString& stub, bool dark);

// The placeholders: white with a 0xC3C3C3 centre line.
QImage drawEmptyImage();
QImage drawEmptyDetailsImage();

// Renders the overview (3000 × 31) and the detail (10000 × 1400) picture of
// `sampleCount` 32-bit float samples, in the colours of the appearance, with
// their centre lines. Throws fw::RuntimeException on a bad block.
QImage renderOverview(const float* samples, qint64 sampleCount, bool dark);
QImage renderDetail(const float* samples, qint64 sampleCount, bool dark);

// The detail picture and its placeholder as the program keeps them: the same pixels at
// one bit per pixel (QImage::Format_Mono, colour table {background, waveform}), made
// without a full-colour picture on the way.
QImage renderDetailTwoColour(const float* samples, qint64 sampleCount, bool dark);
// renderOverview and renderDetailTwoColour from the peaks of the samples: both pictures of
// a track from one pass over its samples.
QImage renderOverview(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark);
QImage renderDetailTwoColour(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark);
QImage drawEmptyDetailsTwoColour();
// renderDetailTwoColour, the picture also stored at `path` as writeCachePicture stores it,
// `stored` telling whether it was: each band of rows the worker threads draw is compressed
// by the thread that drew it as soon as it is drawn, beside the bands still being drawn.
QImage renderDetailTwoColourStored(const media::PictureGlobalsMBS::SamplePeaks& peaks, bool dark,
                                   const QString& path, bool& stored);

// Writes a picture to `path` through a hidden temporary file beside it that is
// renamed into place only when complete, so a crash of the program or a full
// disk never leaves a truncated cache file under the real name (the data is not
// synced: what a system crash damages reads as nothing and is rendered again).
// Safe on any thread. Pictures of two colours (every
// waveform picture) are stored as 1-bit PNG, which is small and quick both
// ways; anything else as a full-colour PNG. Returns false on failure.
bool writeCachePicture(const QImage& picture, const QString& path);

// Reads a cache picture. Returns a null image when the file cannot be read
// as a picture or its size differs from `expected`.
QImage readCachePicture(const QString& path, const QSize& expected);
// readCachePicture, but a 1-bit file stays a two-colour picture (Format_Mono, its
// colours opaque).
QImage readCachePictureTwoColour(const QString& path, const QSize& expected);

}  // namespace Waveform
