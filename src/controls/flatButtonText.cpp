/*
 * Renders the normal and highlight looks of a push button and draws them stretched over the
 * control, reusing a cached picture where there is one. paintLook builds a gradient body and a
 * separate opacity mask side by side, has pasteSquareEnd square off the ends without a rounded
 * border, adds the caption or icon, and applies the mask last. drawCaption is virtual in effect:
 * customDropdown replaces it to lay out its text differently.
 */
#include "controls/flatButtonText.h"

#include <cmath>

namespace {
// The placeholders a new button shows until its host assigns caption and font.
const QString kFlatCaption = QStringLiteral("\"\"\"Caption\"\"\"");
const QString kFlatFontName = QStringLiteral("\"\"\"System\"\"\"");
}  // namespace

flatButtonText::flatButtonText(fw::Window& host)
    : captionButtonBase(host, kFlatCaption, kFlatFontName) {}
flatButtonText::flatButtonText(fw::Control& host)
    : captionButtonBase(host, kFlatCaption, kFlatFontName) {}

void flatButtonText::setValue(bool v) {
  mvalue = v;
  requestRepaint();
}

void flatButtonText::paintLooks(fw::Graphics& g, bool highlight) {
  if (highlight) {
    paintHighlightButton(g);
  } else {
    paintStandardButton(g);
  }
}

fw::Graphics& flatButtonText::paintStandardButton(fw::Graphics& g) {
  paintLook(g, {mgradientStart, mgradientEnd, mimageColor, mimageColor, QStringLiteral("n")});
  return g;
}

fw::Graphics& flatButtonText::paintHighlightButton(fw::Graphics& g) {
  // The latched colour is used only when the button is both latching and on; otherwise the icon
  // takes the ordinary highlight colour.
  const QColor icon = (mLatching && mvalue) ? mlatchedImageColour : mimageColorHighlight;
  paintLook(g, {mgradientStartHighlight, mgradientEndHighlight, mimageColorHighlight, icon,
                QStringLiteral("h")});
  return g;
}

void flatButtonText::paintLook(fw::Graphics& g, const Look& look) {
  const std::vector<gradientStop> stops = {{0.0, look.top}, {1.0, look.bottom}};
  if (drawingKit::PicturePtr cached = kit().loadImage(look.letter)) {
    g.DrawPicture(*cached, 0, 0, g.Width(), g.Height(), 0, 0, cached->Width(), cached->Height());
    return;
  }
  // All sizes below are in render pixels. A 100 × 20 button at scale factor 1.5 is rendered at 200
  // × 40 and drawn back at 100 × 20.
  const int s = drawingKit::renderScale(kit().ScalingFactor());
  const int W = g.Width() * s;
  const int H = g.Height() * s;
  const int R = mborderRadius * s;
  const std::shared_ptr<fw::Picture>& icon = s == 1 ? mimage : mretinaImage;

  drawingKit::PicturePtr body = drawingKit::bgGradient(W, H, stops, true);
  // Opacity of the body: transparent where cleared, opaque where filled.
  fw::Picture mask(W, H);
  fw::Graphics& mg = mask.Graphics();
  mg.setAntiAlias(false);
  mg.setForeColor(Qt::black);
  fw::Graphics& bg = body->Graphics();
  bg.setAntiAlias(false);

  const bool rounded = mborderLeft || mborderRight;
  auto outline = [&](double x, double y, double w, double h) {
    if (rounded) {
      bg.DrawRoundRect(x, y, w, h, R, R);
    } else {
      bg.DrawRect(x, y, w, h);
    }
  };
  mg.ClearRect(0, 0, W, H);
  if (rounded) {
    mg.FillRoundRect(0, 0, W, H, R, R);
  } else {
    mg.FillRect(0, 0, W, H);
  }
  // The shadow goes first and starts s rows lower, so the border covers its sides. What stays
  // visible is a line just under the top border and one on the last row: with H 40 and s 2, rows 2
  // and 39.
  if (mUseShadow) {
    bg.setForeColor(mborderShadowColor);
    outline(0, s, W, H - s);
  }
  bg.setForeColor(mborderColor);
  if (mUseShadow) {
    outline(0, 0, W, H - 1);
    // At double density a second outline one pixel further in keeps the border as thick on screen.
    // With H 40 it adds rows 1 and 37 to rows 0 and 38.
    if (s == 2) outline(1, 1, W - 2, H - 3);
  } else {
    outline(0, 0, W, H);
    if (s == 2) outline(1, 1, W - 2, H - 2);
  }
  // Both ends were drawn rounded above, so an end whose flag is clear is covered now. This must
  // precede the caption and icon, which the patch would otherwise paint over.
  if (rounded) {
    if (!mborderRight) pasteSquareEnd(*body, mask, stops, s, true);
    if (!mborderLeft) pasteSquareEnd(*body, mask, stops, s, false);
  }

  if (mTextOnly) {
    bg.setForeColor(look.captionColour);
    bg.setTextFont(mfrontName);
    bg.setTextSize(static_cast<double>(mfontSize) * s);
    bg.setBold(mfontBold);
    drawCaption(bg, W, H, s);
  } else if (icon) {
    // The tint changes the icon picture itself, so each render colours it again before drawing.
    // Without an icon the plain body is still finished and offered to the cache.
    drawingKit::tintIcon(*icon, look.iconColour);
    bg.DrawPicture(*icon, W / 2.0 - icon->Width() / 2.0, H / 2.0 - icon->Height() / 2.0);
  }
  bg.end();
  mg.end();
  // Applied after all drawing and before saving, so the cached picture already has its cut
  // corners.
  body->ApplyMask(mask);

  kit().saveImage(body, look.letter);
  g.DrawPicture(*body, 0, 0, g.Width(), g.Height(), 0, 0, body->Width(), body->Height());
}

// Centres the caption, with W and H already in render pixels. For W 100, H 20, a text width of 40
// and a text height of 12, it draws at x 30 and y 14.
void flatButtonText::drawCaption(fw::Graphics& bg, int W, int H, int) {
  const double th = std::trunc(bg.StringHeight(mCaption, 5000));
  const double tw = std::trunc(bg.StringWidth(mCaption));
  bg.DrawString(mCaption, W / 2.0 - tw / 2.0, H / 2.0 + th / 4.0 + 1);
}

// Squares one end of a body drawn with both ends rounded: an R-wide patch of
// the same gradient whose lines continue the body's border, shadow and
// doubled lines, ending in a straight edge line.
void flatButtonText::pasteSquareEnd(fw::Picture& body, fw::Picture& mask,
                                    const std::vector<gradientStop>& stops, int s, bool rightEnd) {
  const int W = body.Width();
  const int H = body.Height();
  const int R = mborderRadius * s;
  drawingKit::PicturePtr patch = drawingKit::bgGradient(R, H, stops, true);
  fw::Graphics& pg = patch->Graphics();
  pg.setAntiAlias(false);
  auto row = [&](int y) { pg.DrawLine(0, y, R - 1, y); };
  if (mUseShadow) {
    pg.setForeColor(mborderShadowColor);
    row(s);
    row(H - 1);
  }
  pg.setForeColor(mborderColor);
  row(0);
  if (mUseShadow) {
    row(H - 2);
    if (s == 2) {
      row(H - 3);
      row(1);
    }
  } else {
    row(H - 1);
    if (s == 2) {
      row(H - 2);
      row(1);
    }
  }
  // With a shadow the edge line stops one row early, leaving the last row in the shadow colour.
  const int bottom = mUseShadow ? H - 2 : H - 1;
  // The edge is the patch's outermost column: the last one at the right end, the first at the
  // left.
  const int edge = rightEnd ? R - 1 : 0;
  pg.DrawLine(edge, 0, edge, bottom);
  if (s == 2) {
    const int inner = rightEnd ? R - 2 : 1;
    pg.DrawLine(inner, 0, inner, bottom);
  }
  pg.end();

  fw::Graphics& mg = mask.Graphics();
  mg.setForeColor(Qt::black);
  // The mask still has a rounded corner cleared here. Filling the whole patch area makes it
  // opaque, or the new square corner would be cut away again.
  mg.FillRect(rightEnd ? W - R : 0, 0, R, H);
  fw::Graphics& bg = body.Graphics();
  bg.DrawPicture(*patch, rightEnd ? W - R : 0, 0);
}
