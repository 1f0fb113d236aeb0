#include "controls/drawingKit.h"

#include "platform/framework/Appearance.h"

#include <cmath>

namespace {

// Key text → slot: 8 × theme + 4 × (1 − focus) + 2 × (scale − 1) + 1 for "h".
// Kept as the literal table so that a key is matched by its exact text.
constexpr const char* kKeys[drawingKit::kSlotCount] = {
    "101n", "101h", "201n", "201h", "100n", "100h", "200n", "200h",
    "111n", "111h", "211n", "211h", "110n", "110h", "210n", "210h",
};

}  // namespace

drawingKit::drawingKit(std::function<double()> scaleSource)
    : mScaleSource(std::move(scaleSource)) {}

drawingKit::PicturePtr drawingKit::bgGradient(int width, int height,
                                              const std::vector<gradientStop>& stops,
                                              bool vertical) {
  auto picture = std::make_shared<fw::Picture>(width, height);
  if (width <= 0 || height <= 0) {
    return picture;
  }
  fw::Graphics& g = picture->Graphics();
  const int pictureWidth = picture->Width();
  const int pictureHeight = picture->Height();
  const double extent = vertical ? height : width;
  // The running sum stays whole: each segment ends exactly on the line
  // trunc(Left × extent), so truncation never accumulates over segments.
  int sum = 0;
  for (size_t i = 0; i + 1 < stops.size(); ++i) {
    const QColor c1 = stops[i].Right;
    const QColor c2 = stops[i + 1].Right;
    const int n = static_cast<int>(std::trunc(stops[i + 1].Left * extent - sum));
    for (int j = 0; j <= n; ++j) {
      // A segment of n = 0 draws one line in its start colour; the next
      // segment (or the previous one's end) covers it with the same colour.
      const double ratio = n == 0 ? 0.0 : static_cast<double>(j) / n;
      auto mix = [ratio](int a, int b) {
        return static_cast<int>(std::trunc(a * (1.0 - ratio) + b * ratio));
      };
      g.setForeColor(
          QColor(mix(c1.red(), c2.red()), mix(c1.green(), c2.green()), mix(c1.blue(), c2.blue())));
      const int at = sum + j;
      if (vertical) {
        g.DrawLine(-1, at, pictureWidth + 1, at);
      } else {
        g.DrawLine(at, -1, at, pictureHeight + 1);
      }
    }
    sum += n;
  }
  g.end();
  return picture;
}

QString drawingKit::cacheKey(float scale, qint64 theme, qint64 focus, const QString& state) {
  // A Single as the framework writes it: whole values without a fraction.
  const QString scaleText = QString::number(static_cast<double>(scale), 'g', 7);
  return scaleText + QString::number(theme) + QString::number(focus) + state;
}

int drawingKit::slotOfKey(const QString& key) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (key == QLatin1String(kKeys[slot])) {
      return slot;
    }
  }
  return -1;
}

QString drawingKit::currentKey(const QString& state) const {
  return cacheKey(ScalingFactor(), fw::appearance().theme, fw::appearance().focus, state);
}

void drawingKit::forgetLooksOfOtherAppearance() {
  // Looks carry the colours the host pushed for one appearance; after a
  // light/dark switch they are stale whatever the rest of the key says.
  if (mCachedDarkMode != fw::appearance().dark) {
    resetCache();
    mCachedDarkMode = fw::appearance().dark;
  }
}

drawingKit::PicturePtr drawingKit::loadImage(const QString& state) {
  forgetLooksOfOtherAppearance();
  const int slot = slotOfKey(currentKey(state));
  return slot < 0 ? nullptr : mPicBackground[static_cast<size_t>(slot)];
}

void drawingKit::saveImage(PicturePtr picture, const QString& state) {
  if (!fw::appearance().themeSet) {
    return;
  }
  forgetLooksOfOtherAppearance();
  const int slot = slotOfKey(currentKey(state));
  if (slot >= 0) {
    mPicBackground[static_cast<size_t>(slot)] = std::move(picture);
  }
}

void drawingKit::resetCache() {
  for (PicturePtr& slot : mPicBackground) {
    slot.reset();
  }
}

float drawingKit::ScalingFactor() const {
  if (mScaleOverride) {
    return *mScaleOverride;
  }
  return mScaleSource ? static_cast<float>(mScaleSource()) : 0.0f;
}

void drawingKit::tintIcon(fw::Picture& icon, const QColor& colour) {
  // Keep the shape, fill the whole picture with the colour, put the shape back.
  std::shared_ptr<fw::Picture> shape = icon.Mask();
  fw::Graphics& g = icon.Graphics();
  g.setForeColor(QColor(colour.red(), colour.green(), colour.blue()));
  g.FillRect(0, 0, icon.Width(), icon.Height());
  g.end();
  icon.ApplyMask(*shape);
}

void paintIconLook(fw::Graphics& g, drawingKit& kit, const std::shared_ptr<fw::Picture>& image,
                   const std::shared_ptr<fw::Picture>& retinaImage, const QColor& colour,
                   const QString& state) {
  g.setAntiAlias(false);
  const int width = g.Width();
  const int height = g.Height();
  if (drawingKit::PicturePtr cached = kit.loadImage(state)) {
    g.DrawPicture(*cached, 0, 0, width, height, 0, 0, cached->Width(), cached->Height());
    return;
  }
  const int scale = drawingKit::renderScale(kit.ScalingFactor());
  const std::shared_ptr<fw::Picture>& icon = scale == 1 ? image : retinaImage;
  if (!icon) {
    return;
  }
  auto look = std::make_shared<fw::Picture>(width * scale, height * scale);
  fw::Graphics& lg = look->Graphics();
  lg.setAntiAlias(false);
  icon->Graphics().setAntiAlias(false);
  drawingKit::tintIcon(*icon, colour);
  lg.DrawPicture(*icon, look->Width() / 2.0 - icon->Width() / 2.0,
                 look->Height() / 2.0 - icon->Height() / 2.0);
  lg.end();
  kit.saveImage(look, state);
  g.DrawPicture(*look, 0, 0, width, height, 0, 0, look->Width(), look->Height());
}
