/*
 * Paints rectangles, lines, rounded shapes, polygons, text and pictures through a QPainter, and
 * measures and shortens text. Drawing goes through prepare(), which begins a painter when none is
 * held and loads the object's hints and opacity into it; the operation then sets its own pen or
 * brush and paints. Text measuring needs only font(), so it neither uses nor begins a painter.
 * ShortenedText joins the two sides: it tries a cheap estimate from cached character widths before
 * real measuring. An owned painter lasts until end() or destruction, and the next drawing call
 * begins another.
 */
#include "platform/framework/Graphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <QPen>

#include "platform/framework/Picture.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <vector>

namespace fw {

namespace {

// Worked out once per process, so a later change of the system font is not picked up. DejaVu Sans
// replaces the reported family only when the font database lists DejaVu Sans but not the reported
// one.
QString systemFamily() {
  static const QString family = [] {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (QFontDatabase::families().contains(QStringLiteral("DejaVu Sans")) &&
        !QFontDatabase::families().contains(f.family())) {
      return QStringLiteral("DejaVu Sans");
    }
    return f.family();
  }();
  return family;
}

// Whether text surely fits in `width` in font f, told without laying it out: a text of
// Latin-1 characters is as wide as their advances summed, give or take the kerning
// between them, which a tenth of the width more than covers. Each font's advances are
// measured once (the last few fonts are kept).
bool surelyFits(const QFont& f, const QString& text, double width) {
  if (static_cast<double>(text.size()) > width) {  // no character is narrower than a pixel
    return false;
  }
  struct Advances {
    QFont font;
    std::array<double, 256> of{};
  };
  // One cache per thread, so no locking is needed.
  thread_local std::vector<Advances> fonts;
  const Advances* known = nullptr;
  for (const Advances& a : fonts) {
    if (a.font == f) {
      known = &a;
      break;
    }
  }
  if (!known) {
    // The oldest entry goes first, whether or not it was used lately. Erasing and adding both move
    // elements, so a pointer into the vector may be taken only after them.
    if (fonts.size() == 8) fonts.erase(fonts.begin());
    Advances& a = fonts.emplace_back();
    a.font = f;
    const QFontMetricsF metrics(f);
    for (int c = 0; c < 256; ++c)
      a.of[static_cast<size_t>(c)] = metrics.horizontalAdvance(QChar(c));
    known = &a;
  }
  double sum = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    // False here means "not sure", and the caller then measures properly. Leaving at codes above
    // 0xFF also keeps the index inside the 256 advances.
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF) return false;
    sum += known->of[u];
  }
  // For a width of 100, a sum of 80 gives 89 and passes; a sum of 95 gives 105.5 and is refused,
  // though the text may well fit.
  return sum * 1.1 + 1 <= width;
}

}  // namespace

Graphics::Graphics(QPainter* painter, int width, int height)
    : mPainter(painter), mWidth(width), mHeight(height) {}

Graphics::Graphics(QPaintDevice* device, int width, int height)
    : mDevice(device), mWidth(width), mHeight(height) {}

Graphics::~Graphics() { end(); }

void Graphics::end() {
  // A borrowed painter is left alone. Clearing the pointer makes a second call harmless and lets
  // prepare() begin a new painter later.
  if (mOwnsPainter && mPainter != nullptr) {
    mPainter->end();
    delete mPainter;
    mPainter = nullptr;
    mOwnsPainter = false;
  }
}

QFont Graphics::font() const {
  static const QStringList systemNames = {
      QString(), QStringLiteral("System"), QStringLiteral("SmallSystem"),
      QStringLiteral("Lucida Grande"), QStringLiteral("Helvetica Neue")};
  // A list paints the same font cell after cell: the last one made is kept.
  struct Made {
    QString name;
    // Differs from the default text size 0, so the fresh entry does not match a Graphics in its
    // default state.
    double size = -1;
    bool bold = false, italic = false;
    QFont font;
  };
  thread_local Made last;
  if (last.size == mTextSize && last.bold == mBold && last.italic == mItalic &&
      last.name == mTextFont) {
    return last.font;
  }
  QFont f(systemNames.contains(mTextFont) ? systemFamily() : mTextFont);
  // 12.5 becomes 13 and 0.3 is raised to 1, as Qt refuses a pixel size of zero; zero or negative
  // sizes become 13.
  f.setPixelSize(mTextSize > 0 ? qMax(1, qRound(mTextSize)) : 13);
  f.setBold(mBold);
  f.setItalic(mItalic);
  last = Made{mTextFont, mTextSize, mBold, mItalic, f};
  return f;
}

// Pen and brush are reset at each call, so an operation must set them after this, not before. The
// clip and composition mode are not touched and carry over to the next operation.
QPainter& Graphics::prepare(bool antialias) {
  if (mPainter == nullptr) {
    mPainter = new QPainter(mDevice);
    mOwnsPainter = true;
  }
  // An operation can ask for anti-aliasing, but mAntiAlias has the last word.
  mPainter->setRenderHint(QPainter::Antialiasing, antialias && mAntiAlias);
  mPainter->setRenderHint(QPainter::TextAntialiasing, true);
  mPainter->setRenderHint(QPainter::SmoothPixmapTransform, mAntiAlias);
  // Transparency 25 gives opacity 0.75; values outside 0 to 100 are clamped.
  mPainter->setOpacity(qBound(0.0, 1.0 - mTransparency / 100.0, 1.0));
  mPainter->setPen(Qt::NoPen);
  mPainter->setBrush(Qt::NoBrush);
  return *mPainter;
}

QPainter& Graphics::painter() { return prepare(true); }

void Graphics::FillRect(double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return;
  prepare(false).fillRect(QRectF(x, y, w, h), mForeColor);
}

void Graphics::DrawRect(double x, double y, double w, double h) {
  if (w <= 0 || h <= 0) return;
  QPainter& p = prepare(false);
  const double pen = qMax(1.0, mPenSize);
  // The opposite edges would meet or overlap, leaving the side strips no height or the inside no
  // width, so the whole area is filled.
  if (2 * pen >= w || 2 * pen >= h) {
    p.fillRect(QRectF(x, y, w, h), mForeColor);
    return;
  }
  p.fillRect(QRectF(x, y, w, pen), mForeColor);
  p.fillRect(QRectF(x, y + h - pen, w, pen), mForeColor);
  // The sides leave the corners to the top and bottom strips: painted twice, they would show
  // darker under partial opacity. With h = 10 and a pen of 1, the sides cover rows y+1 to y+8.
  p.fillRect(QRectF(x, y + pen, pen, h - 2 * pen), mForeColor);
  p.fillRect(QRectF(x + w - pen, y + pen, pen, h - 2 * pen), mForeColor);
}

void Graphics::ClearRect(double x, double y, double w, double h) {
  QPainter& p = prepare(false);
  const QPainter::CompositionMode mode = p.compositionMode();
  // Under the usual source-over mode a transparent fill changes nothing; Source replaces the
  // pixels. The old mode must be put back because prepare() does not reset it.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.fillRect(QRectF(x, y, w, h), Qt::transparent);
  p.setCompositionMode(mode);
}

void Graphics::DrawLine(double x1, double y1, double x2, double y2) {
  QPainter& p = prepare(false);
  if (mPenSize <= 1) {
    // A cosmetic 1-pixel pen covers both end pixels.
    p.setPen(QPen(mForeColor, 0));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return;
  }
  // Wider pens: the framework's pen hangs right and down from the point.
  QPen pen(mForeColor, mPenSize, Qt::SolidLine, Qt::SquareCap);
  p.setPen(pen);
  // With a pen of 4, a line from (10, 10) to (20, 10) runs along y = 12 and covers rows 10 to 13;
  // the square caps stretch it from x = 10 to 24.
  const double half = mPenSize / 2.0;
  p.drawLine(QPointF(x1 + half, y1 + half), QPointF(x2 + half, y2 + half));
}

void Graphics::FillRoundRect(double x, double y, double w, double h, double arcWidth,
                             double arcHeight) {
  if (w <= 0 || h <= 0) return;
  QPainter& p = prepare(true);
  p.setBrush(mForeColor);
  p.drawRoundedRect(QRectF(x, y, w, h), arcWidth / 2.0, arcHeight / 2.0, Qt::AbsoluteSize);
}

void Graphics::DrawRoundRect(double x, double y, double w, double h, double arcWidth,
                             double arcHeight) {
  if (w <= 0 || h <= 0) return;
  QPainter& p = prepare(true);
  const double pen = qMax(1.0, mPenSize);
  p.setPen(QPen(mForeColor, pen));
  // The stroke is centred on the path: inset by half a pen to stay inside.
  p.drawRoundedRect(QRectF(x + pen / 2, y + pen / 2, w - pen, h - pen), arcWidth / 2.0,
                    arcHeight / 2.0, Qt::AbsoluteSize);
}

void Graphics::DrawString(const QString& text, double x, double y) {
  QPainter& p = prepare(true);
  p.setFont(font());
  p.setPen(mForeColor);
  p.drawText(QPointF(x, y), text);
}

void Graphics::DrawString(const QString& text, double x, double y, double width) {
  DrawString(ShortenedText(text, width), x, y);
}

// Tries the cheapest answer first: the estimate, then an exact measurement if nothing was cut off
// by ShowablePart, and only then eliding.
QString Graphics::ShortenedText(const QString& text, double width) {
  const QFont f = font();
  if (surelyFits(f, text, width)) return text;
  const QFontMetricsF metrics(f);
  const QString part = ShowablePart(text, width);
  if (part.size() == text.size() && metrics.horizontalAdvance(text) <= width) return text;
  // A cut text ends in "…" even when its showable part would fit whole.
  return metrics.elidedText(part.size() == text.size() ? text : part + QChar(0x2026),
                            Qt::ElideRight, qMax(0.0, width));
}

QString Graphics::ShowablePart(const QString& text, double width) {
  // Two characters per pixel and 8 to spare: width 100 keeps up to 208 characters, and a negative
  // width counts as 0 and keeps 8.
  const double chars = 2.0 * qMax(0.0, width) + 8;
  if (static_cast<double>(text.size()) <= chars) return text;
  qsizetype n = static_cast<qsizetype>(chars);
  // The cut would fall between the halves of a pair, so its first half is dropped too.
  if (n > 0 && text[n - 1].isHighSurrogate()) --n;
  return text.left(n);
}

void Graphics::FillPolygon(const std::vector<QPointF>& points) {
  if (points.size() < 3) return;
  QPainter& p = prepare(true);
  p.setPen(Qt::NoPen);
  p.setBrush(mForeColor);
  p.drawPolygon(points.data(), static_cast<int>(points.size()));
}

// The stroke is centred on the edges, so half the pen lies outside the points, unlike DrawRect.
// Two points are enough here and give a line.
void Graphics::DrawPolygon(const std::vector<QPointF>& points) {
  if (points.size() < 2) return;
  QPainter& p = prepare(true);
  p.setPen(QPen(mForeColor, mPenSize));
  p.setBrush(Qt::NoBrush);
  p.drawPolygon(points.data(), static_cast<int>(points.size()));
}

void Graphics::ClipToRect(double x, double y, double w, double h) {
  // Successive clips intersect, so each call can only narrow the area.
  prepare(false).setClipRect(QRectF(x, y, w, h), Qt::IntersectClip);
}

// Lifts the clip as a whole, not just the latest ClipToRect.
void Graphics::ResetClip() { prepare(false).setClipping(false); }

QColor Graphics::FocusRingColor() {
  return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void Graphics::DrawFocusRing(double x, double y, double w, double h, double arc) {
  QPainter& p = prepare(true);
  QColor c = FocusRingColor();
  // Multiplies with the opacity from prepare(): at transparency 50 the ring is painted at 0.4.
  c.setAlphaF(0.8f);
  const double pen = 2;
  p.setPen(QPen(c, pen));
  p.setBrush(Qt::NoBrush);
  // Insetting by half the pen keeps the stroke inside the area; the clamp stops sizes below 2 from
  // turning negative.
  const QRectF r(x + pen / 2, y + pen / 2, qMax(0.0, w - pen), qMax(0.0, h - pen));
  if (arc > 0) {
    p.drawRoundedRect(r, arc / 2, arc / 2);
  } else {
    p.drawRect(r);
  }
}

double Graphics::StringWidth(const QString& text) {
  return QFontMetricsF(font()).horizontalAdvance(text);
}

double Graphics::TextHeight() { return QFontMetricsF(font()).height(); }

// The layout area is a million pixels high, so height does not limit the wrapping. Empty text is
// measured as a space and so gets the height of one line.
double Graphics::StringHeight(const QString& text, double wrapWidth) {
  const QFontMetricsF metrics(font());
  const QRectF bounds =
      metrics.boundingRect(QRectF(0, 0, qMax(1.0, wrapWidth), 1e6), Qt::TextWordWrap,
                           text.isEmpty() ? QStringLiteral(" ") : text);
  return bounds.height();
}

void Graphics::DrawPicture(const Picture& picture, double x, double y) {
  // Source and target have the same size, so the picture is drawn unscaled.
  DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(),
              picture.Height());
}

void Graphics::DrawPicture(const Picture& picture, double x, double y, double w, double h,
                           double sx, double sy, double sw, double sh) {
  const QImage& image = picture.image();
  QPainter& p = prepare(true);
  p.drawImage(QRectF(x, y, w, h), image, QRectF(sx, sy, sw, sh));
}

}  // namespace fw
