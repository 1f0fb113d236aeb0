#pragma once
// Painting of the two waveform views and the playhead handles, from a scene that holds
// everything drawn: the track length, the view's waveform picture, the appearance, the five
// loops, the marker times and the backing scale factor. Painting changes no shared state.
//
// The waveform picture is drawn scaled into the view by nearest pixel. Scaling the 10000 ×
// 1400 detail picture costs far more than a repaint may, so each view keeps its scaled copy
// in a ScaledPicture, made again only when the picture, the size or the scale factor
// changes; a repaint is then a blit of the areas asked for.
//
// GUI thread only.
#include "platform/framework/Picture.h"

#include <QColor>
#include <QRegion>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace wavePainter {

struct Loop {
  double in = 0;
  double out = 0;
};

struct Scene {
  double trackLength = 0;
  std::shared_ptr<fw::Picture> picture;  // may be null
  bool dark = false;
  // Markers and loops are drawn (a track loaded, an identifier, not being filled in).
  bool overlays = false;
  std::array<std::optional<Loop>, 5> loops;
  std::vector<double> markerTimes;  // overview only
  std::array<QColor, 5> loopFill;
  std::array<QColor, 5> loopBorder;
  double scale = 1;  // backing scale factor
};

// The scene of each view from the program's state: general's length, pictures, appearance,
// loop colours and markers, the player's readiness and the loaded track's loop entries.
Scene overviewScene(double scale);
Scene detailScene(double scale);

// A view's waveform picture scaled to its place, kept while the picture, the size and the
// scale factor stay the same.
class ScaledPicture {
 public:
  // The scaled copy of `picture` for a place of w × h at `scale`; null when there is nothing
  // to draw.
  const fw::Picture* get(const std::shared_ptr<fw::Picture>& picture, int w, int h, double scale);
  // How many times a copy was made (for the tests and the benchmark).
  int renders() const { return mRenders; }

 private:
  std::weak_ptr<fw::Picture> mSource;
  const fw::Picture* mSourceAddress = nullptr;
  int mWidth = 0, mHeight = 0;
  double mScale = 0;
  std::unique_ptr<fw::Picture> mScaled;
  int mRenders = 0;
};

// The overview and detail paints for a canvas of g's size; `areas` (in the canvas) is what
// needs repainting, and nothing outside it is painted (outside its bounding rectangle, when it
// is a region of many rectangles); an empty region: everything.
void paintOverview(fw::Graphics& g, const Scene& scene, ScaledPicture& cache,
                   const QRegion& areas = {});
void paintDetail(fw::Graphics& g, const Scene& scene, ScaledPicture& cache,
                 const QRegion& areas = {});
// A playhead handle (17 × 20): the 1x picture, or the 2x picture scaled into the handle.
void paintPlayhead(fw::Graphics& g, double scale);

// Fixed colours of the views.
struct Colours {
  QColor background, edge, ruler, rulerBandTop, rulerBandBottom, line30, line62, loopBand,
      detailTicks, detailLabels;
};
Colours colours(bool dark);

}  // namespace wavePainter
