#pragma once

#include "platform/framework/Picture.h"

#include <QColor>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The drawing kit that every self-drawn control shares: the multi-stop
// gradient painter, the per-control cache of rendered looks and the display
// scale lookup.
//
// A control owns one drawingKit (a member, not a base) and paints each of its
// cached looks like this:
//
//   std::shared_ptr<fw::Picture> look = mKit.loadImage("n");
//   if (!look) {
//     const int s = drawingKit::renderScale(mKit.ScalingFactor());
//     look = std::make_shared<fw::Picture>(g.Width() * s, g.Height() * s);
//     ... render the look into *look (gradient faces through bgGradient) ...
//     mKit.saveImage(look, "n");
//   }
//   g.DrawPicture(*look, 0, 0, g.Width(), g.Height(), 0, 0, look->Width(), look->Height());
//
// The cache key is scale, theme, focus and look letter ("101n" … "210h"):
// sixteen slots per control. Looks painted while fw::appearance().themeSet is
// clear (before the first palette push and during every push) are drawn but
// not kept. The cache also remembers which system appearance (dark or light)
// its looks were rendered in and empties itself when the appearance has
// changed since, so no control keeps the colours of the old appearance.
//
// GUI thread only: the kit reads the framework's appearance (fw/Appearance.h)
// without locks, from paint handlers and palette pushes.

// One colour stop of a gradient. Left: where the stop's colour is reached, as
// a fraction of the gradient's extent (0.0 start, 1.0 end; the first stop's
// Left is never read). Right: the colour; only red, green and blue count.
struct gradientStop {
  double Left = 0.0;
  QColor Right;
};

class drawingKit {
 public:
  static constexpr int kSlotCount = 16;
  using PicturePtr = std::shared_ptr<fw::Picture>;

  // scaleSource gives the backing scale factor of the window that shows the
  // control (devicePixelRatioF of the control); the kit asks it on every call
  // of ScalingFactor and remembers nothing.
  explicit drawingKit(std::function<double()> scaleSource);

  // A new 32-bit picture of width × height holding a linear ramp through the
  // stops, top to bottom when vertical, else left to right. Every stop list
  // the program builds has two stops, 0.0 start colour and 1.0 end colour:
  // then row 0 has the start colour and the end colour is reached at row
  // `extent`, one past the picture. Fewer than two stops draw nothing. A
  // width or height of 0 or less gives a 1 × 1 transparent picture.
  static PicturePtr bgGradient(int width, int height, const std::vector<gradientStop>& stops,
                               bool vertical);

  // The look stored under the current key for the state letter ("n" normal,
  // "h" highlight), or nullptr.
  PicturePtr loadImage(const QString& state);
  // Stores the look under the current key, replacing the slot's picture;
  // does nothing while fw::appearance().themeSet is clear or when the key has no
  // slot (a scale other than 1 and 2, a theme or focus other than 0 and 1).
  void saveImage(PicturePtr picture, const QString& state);
  // Empties all sixteen slots. The control requests its own repaint.
  void resetCache();

  // The display scale of the control's window: 1 on normal displays, 2 (or
  // 1.25, 1.5 …) on dense ones. Tests and off-screen renderers may fix it.
  float ScalingFactor() const;
  void setScalingFactorOverride(std::optional<float> factor) { mScaleOverride = factor; }

  // The density at which looks are rendered: 1 for a factor of exactly 1,
  // 2 for anything else (1.5, 3, and 0 from a control without a window).
  static int renderScale(float factor) { return factor == 1.0f ? 1 : 2; }
  // The key for a scale factor, theme index, focus value and state letter,
  // with the scale written as the framework writes a Single ("1", "2", "1.5").
  static QString cacheKey(float scale, qint64 theme, qint64 focus, const QString& state);
  // The slot of a key (0 … 15), or -1 for a key outside the table.
  static int slotOfKey(const QString& key);

  // The slots, for inspection.
  const std::array<PicturePtr, kSlotCount>& picBackground() const { return mPicBackground; }

  // Recolours a single-colour icon in place: every pixel takes the colour and
  // keeps its own transparency, so only the icon's shape comes from its file.
  static void tintIcon(fw::Picture& icon, const QColor& colour);

 private:
  QString currentKey(const QString& state) const;
  void forgetLooksOfOtherAppearance();

  std::function<double()> mScaleSource;
  std::optional<float> mScaleOverride;
  std::array<PicturePtr, kSlotCount> mPicBackground;
  bool mCachedDarkMode = false;
};

// The cached icon look of the icon buttons: a transparent picture of the
// control's size (twice its size when the scale factor is not 1) with the
// icon for that scale tinted in `colour` and centred (half-pixel positions
// kept), rendered once per cache key under `state` and drawn stretched over g.
// A missing icon for the scale draws nothing and stores nothing.
// Anti-aliasing is switched off on g first and stays off.
void paintIconLook(fw::Graphics& g, drawingKit& kit, const std::shared_ptr<fw::Picture>& image,
                   const std::shared_ptr<fw::Picture>& retinaImage, const QColor& colour,
                   const QString& state);
