/*
 * Renders each handle look once and afterwards only copies it: a paint empties the cache if its
 * inputs changed, looks the picture up by letter, builds it on a miss and scales it into the
 * canvas.
 */
#include "controls/handleLooks.h"

#include "platform/framework/Graphics.h"
#include "platform/framework/Picture.h"

void handleLooks::paint(fw::Graphics& g, drawingKit& kit, const Colours& colours, bool pressed,
                        int arc, bool vertical) {
  const Source source{colours, g.Width(), g.Height(), arc};
  // The remembered sizes start at -1, so the first paint takes this path too.
  if (source != mRendered) {
    kit.resetCache();
    mRendered = source;
  }
  const QString letter = pressed ? QStringLiteral("h") : QStringLiteral("n");
  drawingKit::PicturePtr look = kit.loadImage(letter);
  if (!look) {
    const int s = drawingKit::renderScale(kit.ScalingFactor());
    const int pw = g.Width() * s;
    const int ph = g.Height() * s;
    // An arc of 15 at scale 2 gives r = 30, and 28 for the outline inset by one pixel on each
    // side.
    const double r = static_cast<double>(arc) * s;
    const std::vector<gradientStop> stops{
        {0.0, pressed ? colours.gradientHighlightStart : colours.gradientStart},
        {1.0, pressed ? colours.gradientHighlightEnd : colours.gradientEnd}};
    look = drawingKit::bgGradient(pw, ph, stops, vertical);
    fw::Graphics& pg = look->Graphics();
    pg.setForeColor(colours.handleBorder);
    pg.DrawRoundRect(0, 0, pw, ph, r, r);
    pg.DrawRoundRect(1, 1, pw - 2, ph - 2, r - 2, r - 2);
    // The shape: everything outside the inset rounded rectangle becomes transparent,
    // so the outer outline is cut away and the inner one edges the shape.
    fw::Picture mask(pw, ph);
    // Keep these numbers equal to the inner outline's, or the cut runs through the border.
    mask.Graphics().setForeColor(Qt::black);
    mask.Graphics().FillRoundRect(1, 1, pw - 2, ph - 2, r - 2, r - 2);
    look->ClipToMask(mask);
    kit.saveImage(look, letter);
  }
  g.DrawPicture(*look, 0, 0, g.Width(), g.Height(), 0, 0, look->Width(), look->Height());
}
