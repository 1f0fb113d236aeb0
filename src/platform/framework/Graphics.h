#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;
class QPaintDevice;

namespace fw {

class Picture;

// The framework's drawing surface over QPainter, with the framework's
// geometry:
//   - FillRect(x, y, w, h) covers columns x … x+w-1 and rows y … y+h-1;
//   - DrawRect draws its outline inside the same area, PenSize pixels wide, so
//     a 1-pixel outline of (x, y, w, h) covers x … x+w-1 (Qt's would reach x+w);
//   - round rectangles take the arc's width and height as diameters (Qt takes
//     radii);
//   - DrawString's y is the text baseline.
// Rectangles and lines are drawn aliased (pixel-exact); round shapes and
// text anti-aliased. State (ForeColor, font, PenSize, Transparency) lives
// here and is applied at each operation, so the painter may be ended and
// begun again (pictures do that) without losing it.
//
// Fonts: "System", "SmallSystem", "", "Lucida Grande" and "Helvetica Neue"
// are the system UI font; TextSize is taken as a pixel size; 0 means the
// default size (13).
// GUI thread only.
class Graphics {
 public:
  // Draws with a painter that someone else owns (a paint event).
  Graphics(QPainter* painter, int width, int height);
  // Draws on a device, beginning a painter on first use (a picture).
  Graphics(QPaintDevice* device, int width, int height);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }

  QColor ForeColor() const { return mForeColor; }
  void setForeColor(const QColor& c) { mForeColor = c; }
  QString TextFont() const { return mTextFont; }
  void setTextFont(const QString& f) { mTextFont = f; }
  double TextSize() const { return mTextSize; }
  void setTextSize(double s) { mTextSize = s; }
  void setBold(bool b) { mBold = b; }
  void setItalic(bool b) { mItalic = b; }
  void setPenSize(double s) { mPenSize = s; }
  // 0 (opaque) … 100 (invisible).
  void setTransparency(double t) { mTransparency = t; }
  // False draws round shapes, ovals and pictures aliased too (pixel-exact
  // looks of the custom controls); rectangles and lines are always aliased.
  void setAntiAlias(bool a) { mAntiAlias = a; }

  void FillRect(double x, double y, double w, double h);
  void DrawRect(double x, double y, double w, double h);
  void ClearRect(double x, double y, double w, double h);
  // Both end points are drawn.
  void DrawLine(double x1, double y1, double x2, double y2);
  void FillRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight);
  void DrawRoundRect(double x, double y, double w, double h, double arcWidth, double arcHeight);
  void DrawString(const QString& text, double x, double y);
  // Draws the text cut short to `width` (ShortenedText) at the baseline y.
  void DrawString(const QString& text, double x, double y, double width);
  // The text as it fits in `width` pixels: whole, or cut at the end with "…".
  // Only the part that can show is measured, so a text of megabytes costs no
  // more than one that fills the width.
  QString ShortenedText(const QString& text, double width);
  // The start of text that holds all that `width` pixels can show (every
  // character shown takes at least half a pixel): text itself when short
  // enough. Never splits a surrogate pair.
  static QString ShowablePart(const QString& text, double width);
  // Polygons through the points (closed), filled anti-aliased / outlined.
  void FillPolygon(const std::vector<QPointF>& points);
  void DrawPolygon(const std::vector<QPointF>& points);
  // Later drawing stays inside (x, y, w, h); ResetClip lifts it.
  void ClipToRect(double x, double y, double w, double h);
  void ResetClip();
  // The platform's keyboard-focus ring around (x, y, w, h), drawn inside it in
  // the palette's highlight colour; `arc` rounds its corners (a diameter).
  void DrawFocusRing(double x, double y, double w, double h, double arc = 0);
  // The colour of the focus ring (the palette's highlight).
  static QColor FocusRingColor();
  double StringWidth(const QString& text);
  double TextHeight();
  // Height of the text wrapped at wrapWidth (one line height per line).
  double StringHeight(const QString& text, double wrapWidth);
  void DrawPicture(const Picture& picture, double x, double y);
  // Draws the source area (sx, sy, sw, sh) of the picture into (x, y, w, h).
  void DrawPicture(const Picture& picture, double x, double y, double w, double h, double sx,
                   double sy, double sw, double sh);

  // The font that the text state describes.
  QFont font() const;
  // The painter with the current state applied (for the drawing kit).
  QPainter& painter();
  // Ends a painter that this object began (pictures flush before reading).
  void end();

 private:
  QPainter& prepare(bool antialias);

  QPainter* mPainter = nullptr;
  QPaintDevice* mDevice = nullptr;
  bool mOwnsPainter = false;
  int mWidth = 0;
  int mHeight = 0;
  QColor mForeColor = Qt::black;
  QString mTextFont = QStringLiteral("System");
  double mTextSize = 0;
  bool mBold = false;
  bool mItalic = false;
  double mPenSize = 1;
  double mTransparency = 0;
  bool mAntiAlias = true;
};

}  // namespace fw
