#include "waveform/wavePainter.h"

#include "app/general.h"
#include "app/pictures.h"
#include "audio/core/playerModule.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"
#include "platform/framework/TextConversion.h"
#include "waveform/abLoops.h"
#include "waveform/markerList.h"
#include "waveform/waveGeometry.h"
#include "waveform/waveRuler.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace wavePainter {

namespace {

constexpr int kOverviewRuler = 18;
constexpr int kOverviewPictureTop = 19;
constexpr int kDetailRuler = 30;
constexpr int kDetailBandBottom = 62;
constexpr int kDetailPictureTop = 63;
constexpr int kPictureLeft = 8;
constexpr int kPictureInset = 15;
// The widest label, in pixels either side of its tick, for limiting labels to the areas.
constexpr double kLabelReach = 40;

Scene sceneWith(const std::shared_ptr<fw::Picture>& picture, bool withMarkers, double scale) {
  Scene s;
  s.trackLength = general::intCurrentTime;
  s.picture = picture;
  s.dark = general::boolIsDarkMode;
  s.loopFill = general::loopFill;
  s.loopBorder = general::loopBorder;
  s.scale = scale;
  s.overlays = playerModule::playerReady && !general::strCurrentPlayID.isEmpty() &&
               !general::boolPopulating && waveGeometry::usableLength(s.trackLength);
  if (!s.overlays) return s;
  if (general::currentPlaylistDic) {
    for (int n = 0; n < abLoops::kLoops; ++n) {
      if (const auto e =
              abLoops::drawn(*general::currentPlaylistDic, general::strCurrentPlayID, n)) {
        s.loops[static_cast<size_t>(n)] = Loop{e->in, e->out};
      }
    }
  }
  if (withMarkers) {
    const int n = markerList::count();
    for (int i = 0; i < n; ++i) s.markerTimes.push_back(fw::Val(general::arrayMarkerLocs[i]));
  }
  return s;
}

// The most rectangles of the areas painted one at a time (see byRect).
constexpr int kMostRects = 8;

// Runs paintOne(bounds) for the areas to paint (none: the whole canvas, unclipped). Areas of
// a few rectangles (a playhead's move leaves two narrow columns of a view to repaint, apart)
// are painted a rectangle at a time, each clipped to itself: under a clip of several
// rectangles the painter takes every fill and blit row by row through its general path,
// which splits a tall one among helper threads and waits for them, a hand-over costing far
// more than the few pixels drawn; under one rectangle it draws directly. Areas of many
// rectangles are painted as their bounding rectangle, clipped to it.
template <typename PaintOne>
void byRect(fw::Graphics& g, const QRegion& areas, PaintOne paintOne) {
  const QRect canvas(0, 0, g.Width(), g.Height());
  if (areas.isEmpty()) {
    paintOne(canvas);
    return;
  }
  const auto parts = areas.rectCount() <= kMostRects
                         ? std::vector<QRect>(areas.begin(), areas.end())
                         : std::vector<QRect>{areas.boundingRect()};
  for (const QRect& area : parts) {
    const QRect part = area.intersected(canvas);
    if (part.isEmpty()) continue;
    g.ClipToRect(part.x(), part.y(), part.width(), part.height());
    paintOne(part);
    g.ResetClip();
  }
}

void drawPicture(fw::Graphics& g, const Scene& scene, ScaledPicture& cache, int top,
                 const QRect& bounds) {
  const int w = g.Width() - kPictureInset;
  const int h = g.Height() - top;
  const fw::Picture* scaled = cache.get(scene.picture, w, h, scene.scale);
  if (scaled == nullptr) return;
  const QRect place = QRect(kPictureLeft, top, w, h).intersected(bounds);
  if (place.isEmpty()) return;
  const double fx = static_cast<double>(scaled->Width()) / w;
  const double fy = static_cast<double>(scaled->Height()) / h;
  g.DrawPicture(*scaled, place.x(), place.y(), place.width(), place.height(),
                (place.x() - kPictureLeft) * fx, (place.y() - top) * fy, place.width() * fx,
                place.height() * fy);
}

// The ruler's ticks; long ones reach `longTop`, short ones `shortTop`, down to `base`; labels
// stand on `labelBase`.
void drawRuler(fw::Graphics& g, const Scene& scene, waveRuler::View view, const QRect& bounds,
               const QColor& tickColour, const QColor& labelColour, int longTop, int shortTop,
               int base, int labelBase) {
  // Ticks and labels all stand above the ruler's base line.
  if (bounds.top() > base) return;
  for (const waveRuler::Tick& t :
       waveRuler::ticks(g.Width(), scene.trackLength, view, bounds.left() - kLabelReach,
                        bounds.right() + kLabelReach)) {
    g.setForeColor(tickColour);
    g.DrawLine(t.x, t.isLong ? longTop : shortTop, t.x, base);
    if (!t.label.isEmpty()) {
      g.setForeColor(labelColour);
      // Centred on its tick, but whole: the first and last ticks stand 7 px from the
      // canvas's edges, less than half a label's width, so those labels are held a pixel
      // inside the edges (where the overview draws its border).
      const double w = g.StringWidth(t.label);
      g.DrawString(t.label, std::clamp(t.x - w / 2, 1.0, std::max(1.0, g.Width() - 1 - w)),
                   labelBase);
    }
  }
}

void drawLoops(fw::Graphics& g, const Scene& scene, bool overview) {
  const int top = overview ? kOverviewPictureTop : kDetailRuler + 1;
  for (size_t n = 0; n < scene.loops.size(); ++n) {
    if (!scene.loops[n]) continue;
    const double inX = waveGeometry::timeToX(scene.loops[n]->in, g.Width(), scene.trackLength);
    const double outX = waveGeometry::timeToX(scene.loops[n]->out, g.Width(), scene.trackLength);
    const double w = std::trunc(overview ? outX - inX + 1 : outX - inX);
    if (!std::isfinite(w) || w < 0) continue;
    const double drawnWidth = std::max(1.0, w);
    const double left = inX + std::ceil(w / 2) - w / 2;
    g.setTransparency(50);
    g.setForeColor(scene.loopFill[n]);
    g.FillRect(left, top, drawnWidth, 31);
    g.setTransparency(0);
    g.setForeColor(scene.loopBorder[n]);
    g.DrawRect(left, top, drawnWidth, 31);
  }
}

void drawMarkers(fw::Graphics& g, const Scene& scene) {
  const auto small = pictures::markersmall();
  if (!small) return;
  const auto large = pictures::markersmallX2();
  const double w = small->Width();
  const double h = small->Height();
  for (double t : scene.markerTimes) {
    const double x = waveGeometry::timeToX(t, g.Width(), scene.trackLength);
    if (scene.scale == 1 || !large) {
      g.DrawPicture(*small, x - w / 2, kOverviewRuler - h);
    } else {
      g.DrawPicture(*large, x - w / 2, kOverviewRuler - h, w, h, 0, 0, large->Width(),
                    large->Height());
    }
  }
}

void beginPaint(fw::Graphics& g, const QColor& background) {
  g.setAntiAlias(false);
  g.setTransparency(0);
  g.setPenSize(1);
  g.setForeColor(background);
  g.FillRect(0, 0, g.Width(), g.Height());
  g.setTextFont(QStringLiteral("Lucida Grande"));
  g.setTextSize(9);
}

}  // namespace

Colours colours(bool dark) {
  if (dark) {
    const QColor bg(0x29, 0x2A, 0x2C), grey(0x7E, 0x7B, 0x7D), black(0, 0, 0);
    return {
        bg,   bg,  grey, black, black, QColor(0xB7, 0xB8, 0xBB), black, QColor(0x1E, 0x20, 0x22),
        grey, grey};
  }
  const QColor white(0xFF, 0xFF, 0xFF), line(0xC3, 0xC3, 0xC3);
  return {white,
          line,
          line,
          QColor(0xFC, 0xFC, 0xFC),
          QColor(0xE4, 0xE4, 0xE4),
          line,
          line,
          QColor(0xF2, 0xF2, 0xF2),
          line,
          QColor(0x55, 0x55, 0x55)};
}

Scene overviewScene(double scale) { return sceneWith(general::picCurrentWave, true, scale); }

Scene detailScene(double scale) { return sceneWith(general::picCurrentDetails, false, scale); }

const fw::Picture* ScaledPicture::get(const std::shared_ptr<fw::Picture>& picture, int w, int h,
                                      double scale) {
  if (!picture || picture->Width() <= 0 || picture->Height() <= 0 || w <= 0 || h <= 0) {
    return nullptr;
  }
  const double s = scale == 1 ? 1 : 2;
  if (!mScaled || mSource.lock() != picture || mSourceAddress != picture.get() || mWidth != w ||
      mHeight != h || mScale != s) {
    const QSize device(static_cast<int>(w * s), static_cast<int>(h * s));
    mScaled = picture->Scaled(device.width(), device.height());
    mSource = picture;
    mSourceAddress = picture.get();
    mWidth = w;
    mHeight = h;
    mScale = s;
    ++mRenders;
  }
  return mScaled.get();
}

void paintOverview(fw::Graphics& g, const Scene& scene, ScaledPicture& cache,
                   const QRegion& areas) {
  const Colours c = colours(scene.dark);
  const int w = g.Width();
  const int h = g.Height();
  byRect(g, areas, [&](const QRect& bounds) {
    beginPaint(g, c.background);
    g.setForeColor(c.edge);
    g.DrawLine(0, 0, 0, h - 1);
    g.DrawLine(w - 1, 0, w - 1, h - 1);
    g.setForeColor(c.ruler);
    g.DrawLine(0, kOverviewRuler, w, kOverviewRuler);
    drawRuler(g, scene, waveRuler::View::Overview, bounds, c.ruler, c.ruler, 9, 14, kOverviewRuler,
              8);
    drawPicture(g, scene, cache, kOverviewPictureTop, bounds);
    if (scene.overlays) {
      drawMarkers(g, scene);
      drawLoops(g, scene, true);
    }
  });
}

void paintDetail(fw::Graphics& g, const Scene& scene, ScaledPicture& cache, const QRegion& areas) {
  const Colours c = colours(scene.dark);
  const int w = g.Width();
  byRect(g, areas, [&](const QRect& bounds) {
    beginPaint(g, c.background);
    g.setForeColor(c.line30);
    g.DrawLine(0, kDetailRuler, w, kDetailRuler);
    g.setForeColor(c.line62);
    g.DrawLine(0, kDetailBandBottom, w, kDetailBandBottom);
    g.setForeColor(c.loopBand);
    g.FillRect(0, kDetailRuler + 1, w, kDetailBandBottom - kDetailRuler - 1);
    // The ruler band's rows, each of its own grey, only where they are repainted.
    const int lastRow = std::min(kDetailRuler - 1, bounds.bottom());
    for (int i = std::max(0, bounds.top()); i <= lastRow; ++i) {
      const auto blend = [&](int top, int bottom) { return (top * (29 - i) + bottom * i) / 29; };
      g.setForeColor(QColor(blend(c.rulerBandTop.red(), c.rulerBandBottom.red()),
                            blend(c.rulerBandTop.green(), c.rulerBandBottom.green()),
                            blend(c.rulerBandTop.blue(), c.rulerBandBottom.blue())));
      g.FillRect(bounds.left(), i, bounds.width(), 1);
    }
    drawRuler(g, scene, waveRuler::View::Detail, bounds, c.detailTicks, c.detailLabels, 16, 22,
              kDetailRuler, 12);
    drawPicture(g, scene, cache, kDetailPictureTop, bounds);
    if (scene.overlays) drawLoops(g, scene, false);
  });
}

void paintPlayhead(fw::Graphics& g, double scale) {
  g.setAntiAlias(false);
  if (scale == 1) {
    if (const auto p = pictures::playheadNew()) g.DrawPicture(*p, 0, 0);
    return;
  }
  if (const auto p = pictures::playheadNewX2()) {
    g.DrawPicture(*p, 0, 0, g.Width(), g.Height(), 0, 0, p->Width(), p->Height());
  }
}

}  // namespace wavePainter
