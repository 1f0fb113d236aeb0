// Draws the application's pictures: single-colour silhouettes on a
// transparent ground (the controls recolour them), each at 1x and, where the
// picture has one, at 2x with twice the width and height. Writes the PNG
// files and the resource list pictures.qrc into the folder given as the
// first argument.
//
// Every drawing works in the 1x coordinate space of its picture; the 2x form
// is the same drawing at scale 2, so both forms match exactly.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cmath>
#include <functional>
#include <vector>

namespace {

const QColor kInk(0x20, 0x20, 0x20);
// Pictures drawn as they are on light and dark grounds alike: mid tones that
// read on both. The playing icon stands on the track list's rows.
const QColor kMidInk(0x7C, 0x84, 0x8E);
// The playhead handles and marker icons stand on the waveform views' grounds,
// white to light grey in the light, dark grey to black in the dark.
const QColor kMarkInk(0x70, 0x78, 0x84);
// The marker caption tag's body, under white caption text: dark enough for the
// text, light enough to stand out on the dark waveform ground.
const QColor kTagInk(0x5F, 0x6B, 0x78);
// The caption tag's pictures fit the regions the tag paints them in: the caps
// drawn at y 6 and the middle at y 5 make one body from y 6 to y 34 around the
// caption (y 12 to 28); the pointer fills its 12-pixel region, its tip at the
// top, over the same body rows.
constexpr double kTagBodyTop = 6;
constexpr double kTagBodyHeight = 29;

using Draw = std::function<void(QPainter&, double w, double h)>;

struct Picture {
  QString file1x;
  QString file2x;  // empty: no 2x form
  int width;
  int height;
  Draw draw;
};

QPainterPath triangleRight(double x, double y, double w, double h) {
  QPainterPath p;
  p.moveTo(x, y);
  p.lineTo(x + w, y + h / 2);
  p.lineTo(x, y + h);
  p.closeSubpath();
  return p;
}

QPainterPath triangleLeft(double x, double y, double w, double h) {
  QPainterPath p;
  p.moveTo(x + w, y);
  p.lineTo(x, y + h / 2);
  p.lineTo(x + w, y + h);
  p.closeSubpath();
  return p;
}

void fill(QPainter& p, const QPainterPath& path, const QColor& ink = kInk) {
  p.fillPath(path, ink);
}

QPen pen(double width, const QColor& ink = kInk) {
  QPen pn(ink, width);
  pn.setCapStyle(Qt::RoundCap);
  pn.setJoinStyle(Qt::RoundJoin);
  return pn;
}

// An arrow head pointing along the angle (degrees, 0 = right) at (x, y).
QPainterPath arrowHead(double x, double y, double size, double angleDeg) {
  const double a = angleDeg * M_PI / 180.0;
  const double back = size;
  const double half = size * 0.7;
  const QPointF tip(x, y);
  const QPointF base(x - std::cos(a) * back, y - std::sin(a) * back);
  const QPointF n(-std::sin(a) * half, std::cos(a) * half);
  QPainterPath p;
  p.moveTo(tip);
  p.lineTo(base + n);
  p.lineTo(base - n);
  p.closeSubpath();
  return p;
}

void drawLoop(QPainter& p, double w, double h, bool single) {
  const double m = w * 0.12;
  const double lw = w * 0.1;
  p.setPen(pen(lw));
  p.setBrush(Qt::NoBrush);
  const QRectF r(m, h * 0.25, w - 2 * m, h * 0.5);
  // Upper run from left to right, lower run back, each ending in a head.
  QPainterPath top;
  top.moveTo(r.left(), r.center().y());
  top.arcTo(QRectF(r.left(), r.top(), r.height(), r.height()), 180, -90);
  top.lineTo(r.right() - r.height() * 0.7, r.top());
  p.drawPath(top);
  fill(p, arrowHead(r.right() - r.height() * 0.35, r.top(), lw * 2.2, 0));
  QPainterPath bottom;
  bottom.moveTo(r.right(), r.center().y());
  bottom.arcTo(QRectF(r.right() - r.height(), r.top(), r.height(), r.height()), 0, -90);
  bottom.lineTo(r.left() + r.height() * 0.7, r.bottom());
  p.drawPath(bottom);
  fill(p, arrowHead(r.left() + r.height() * 0.35, r.bottom(), lw * 2.2, 180));
  if (single) {
    p.fillRect(QRectF(w / 2 - lw / 2, h * 0.38, lw, h * 0.24), kInk);
  }
}

void drawGear(QPainter& p, double w, double h) {
  const QPointF c(w / 2, h / 2);
  const double outer = std::min(w, h) / 2;
  const double inner = outer * 0.72;
  QPainterPath gear;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const double r = (i % 2 == 0) ? outer : inner;
    const double a0 = (i - 0.5) * M_PI / teeth;
    const double a1 = (i + 0.5) * M_PI / teeth;
    const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
    const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
    if (i == 0)
      gear.moveTo(p0);
    else
      gear.lineTo(p0);
    gear.lineTo(p1);
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, outer * 0.3, outer * 0.3);
  fill(p, gear.subtracted(hole));
}

void drawMagnifier(QPainter& p, double w, double h, bool plus) {
  const double lw = w * 0.11;
  p.setPen(pen(lw));
  p.setBrush(Qt::NoBrush);
  const QRectF lens(w * 0.1, h * 0.1, w * 0.55, h * 0.55);
  p.drawEllipse(lens);
  p.setPen(pen(lw * 1.4));
  p.drawLine(QPointF(w * 0.6, h * 0.6), QPointF(w * 0.9, h * 0.9));
  p.setPen(pen(lw * 0.8));
  const QPointF c = lens.center();
  const double arm = lens.width() * 0.25;
  p.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
  if (plus) p.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

void drawPlayInLoop(QPainter& p, double w, double h) {
  p.setPen(pen(w * 0.08));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QRectF(w * 0.08, h * 0.08, w * 0.84, h * 0.84));
  fill(p, triangleRight(w * 0.4, h * 0.3, w * 0.32, h * 0.4));
}

void drawRestart(QPainter& p, double w, double h) {
  const double lw = w * 0.1;
  p.setPen(pen(lw));
  p.setBrush(Qt::NoBrush);
  const QRectF r(w * 0.15, h * 0.15, w * 0.7, h * 0.7);
  p.drawArc(r, 100 * 16, 300 * 16);
  const double a = 100 * M_PI / 180.0;
  const QPointF end(r.center().x() + r.width() / 2 * std::cos(a),
                    r.center().y() - r.height() / 2 * std::sin(a));
  fill(p, arrowHead(end.x() + lw * 1.2, end.y(), lw * 2.2, 0));
}

void drawEq(QPainter& p, double w, double h) {
  const int bars = 5;
  const double gap = w / (bars * 2 + 1);
  const double heights[bars] = {0.45, 0.75, 0.55, 0.85, 0.35};
  for (int i = 0; i < bars; ++i) {
    const double x = gap + i * 2 * gap;
    const double bh = h * 0.8 * heights[i];
    p.fillRect(QRectF(x, h * 0.9 - bh, gap, bh), kInk);
  }
}

void drawMonitor(QPainter& p, double w, double h) {
  QPainterPath screen;
  screen.addRoundedRect(QRectF(w * 0.08, h * 0.15, w * 0.84, h * 0.55), w * 0.05, w * 0.05);
  QPainterPath inner;
  inner.addRect(QRectF(w * 0.14, h * 0.21, w * 0.72, h * 0.43));
  fill(p, screen.subtracted(inner));
  p.fillRect(QRectF(w * 0.44, h * 0.7, w * 0.12, h * 0.12), kInk);
  p.fillRect(QRectF(w * 0.3, h * 0.82, w * 0.4, h * 0.05), kInk);
}

void drawDrop(QPainter& p, double w, double h) {
  p.fillRect(QRectF(w * 0.44, h * 0.08, w * 0.12, h * 0.38), kInk);
  fill(p, arrowHead(w * 0.5, h * 0.62, h * 0.2, 90));
  QPainterPath tray;
  tray.moveTo(w * 0.1, h * 0.6);
  tray.lineTo(w * 0.1, h * 0.9);
  tray.lineTo(w * 0.9, h * 0.9);
  tray.lineTo(w * 0.9, h * 0.6);
  p.setPen(pen(w * 0.08));
  p.setBrush(Qt::NoBrush);
  p.drawPath(tray);
}

void drawDrive(QPainter& p, double w, double h) {
  QPainterPath body;
  body.addRoundedRect(QRectF(w * 0.08, h * 0.3, w * 0.84, h * 0.4), w * 0.06, w * 0.06);
  QPainterPath lights;
  lights.addEllipse(QPointF(w * 0.75, h * 0.5), w * 0.04, w * 0.04);
  lights.addEllipse(QPointF(w * 0.63, h * 0.5), w * 0.04, w * 0.04);
  fill(p, body.subtracted(lights));
}

void drawLoopAB(QPainter& p, double w, double h) {
  drawLoop(p, w, h * 0.7, false);
  p.fillRect(QRectF(w * 0.2, h * 0.72, w * 0.06, h * 0.22), kInk);
  p.fillRect(QRectF(w * 0.74, h * 0.72, w * 0.06, h * 0.22), kInk);
  p.fillRect(QRectF(w * 0.2, h * 0.8, w * 0.6, h * 0.05), kInk);
}

void drawExport(QPainter& p, double w, double h, bool withBar) {
  QPainterPath box;
  box.moveTo(w * 0.35, h * 0.3);
  box.lineTo(w * 0.12, h * 0.3);
  box.lineTo(w * 0.12, h * 0.9);
  box.lineTo(w * 0.88, h * 0.9);
  box.lineTo(w * 0.88, h * 0.3);
  box.lineTo(w * 0.65, h * 0.3);
  p.setPen(pen(w * 0.07));
  p.setBrush(Qt::NoBrush);
  p.drawPath(box);
  p.fillRect(QRectF(w * 0.45, h * 0.22, w * 0.1, h * 0.45), kInk);
  fill(p, arrowHead(w * 0.5, h * 0.06, h * 0.18, -90));
  if (withBar) p.fillRect(QRectF(w * 0.25, h * 0.76, w * 0.5, h * 0.05), kInk);
}

// The program's icon stands on desktop panels of any shade: a dark disc inside a light
// rim, the note in the rim's light colour, so that either reads on a dark panel and the
// disc on a light one.
const QColor kIconLight(0xF2, 0xF2, 0xF2);

void drawAppIcon(QPainter& p, double w, double h) {
  QPainterPath rim;
  rim.addEllipse(QRectF(w * 0.02, h * 0.02, w * 0.96, h * 0.96));
  fill(p, rim, kIconLight);
  QPainterPath disc;
  disc.addEllipse(QRectF(w * 0.08, h * 0.08, w * 0.84, h * 0.84));
  QPainterPath head;
  head.addEllipse(QRectF(w * 0.3, h * 0.58, w * 0.2, h * 0.15));
  QPainterPath stem;
  stem.addRect(QRectF(w * 0.46, h * 0.25, w * 0.05, h * 0.42));
  QPainterPath flag;
  flag.moveTo(w * 0.51, h * 0.25);
  flag.cubicTo(w * 0.62, h * 0.3, w * 0.72, h * 0.36, w * 0.66, h * 0.5);
  flag.cubicTo(w * 0.66, h * 0.42, w * 0.6, h * 0.38, w * 0.51, h * 0.36);
  flag.closeSubpath();
  fill(p, disc);
  fill(p, head.united(stem).united(flag), kIconLight);
}

std::vector<Picture> pictures() {
  std::vector<Picture> list;
  auto add = [&](QString f1, QString f2, int w, int h, Draw d) {
    list.push_back({f1, f2, w, h, std::move(d)});
  };

  add("play.png", "playX2.png", 24, 24, [](QPainter& p, double w, double h) {
    fill(p, triangleRight(w * 0.25, h * 0.15, w * 0.6, h * 0.7));
  });
  add("pause.png", "pauseX2.png", 24, 24, [](QPainter& p, double w, double h) {
    p.fillRect(QRectF(w * 0.25, h * 0.17, w * 0.17, h * 0.66), kInk);
    p.fillRect(QRectF(w * 0.58, h * 0.17, w * 0.17, h * 0.66), kInk);
  });
  add("ff.png", "ffx2.png", 24, 24, [](QPainter& p, double w, double h) {
    fill(p, triangleRight(w * 0.1, h * 0.25, w * 0.4, h * 0.5));
    fill(p, triangleRight(w * 0.5, h * 0.25, w * 0.4, h * 0.5));
  });
  add("rew.png", "rewx2.png", 24, 24, [](QPainter& p, double w, double h) {
    fill(p, triangleLeft(w * 0.1, h * 0.25, w * 0.4, h * 0.5));
    fill(p, triangleLeft(w * 0.5, h * 0.25, w * 0.4, h * 0.5));
  });
  add("loop.png", "loopX2.png", 20, 20,
      [](QPainter& p, double w, double h) { drawLoop(p, w, h, false); });
  add("loopSingle.png", "loopSingleX2.png", 20, 20,
      [](QPainter& p, double w, double h) { drawLoop(p, w, h, true); });
  add("shuffle.png", "shuffleX2.png", 20, 20, [](QPainter& p, double w, double h) {
    const double lw = w * 0.1;
    p.setPen(pen(lw));
    QPainterPath a;
    a.moveTo(w * 0.1, h * 0.3);
    a.cubicTo(w * 0.45, h * 0.3, w * 0.45, h * 0.7, w * 0.75, h * 0.7);
    QPainterPath b;
    b.moveTo(w * 0.1, h * 0.7);
    b.cubicTo(w * 0.45, h * 0.7, w * 0.45, h * 0.3, w * 0.75, h * 0.3);
    p.setBrush(Qt::NoBrush);
    p.drawPath(a);
    p.drawPath(b);
    fill(p, arrowHead(w * 0.95, h * 0.3, lw * 2.2, 0));
    fill(p, arrowHead(w * 0.95, h * 0.7, lw * 2.2, 0));
  });
  add("zoomin.png", "zoominX2.png", 16, 16,
      [](QPainter& p, double w, double h) { drawMagnifier(p, w, h, true); });
  add("zoomout.png", "zoomoutX2.png", 16, 16,
      [](QPainter& p, double w, double h) { drawMagnifier(p, w, h, false); });
  add("playing.png", "playingX2.png", 14, 12, [](QPainter& p, double w, double h) {
    // A speaker with one sound wave.
    QPainterPath s;
    s.moveTo(w * 0.05, h * 0.35);
    s.lineTo(w * 0.25, h * 0.35);
    s.lineTo(w * 0.5, h * 0.08);
    s.lineTo(w * 0.5, h * 0.92);
    s.lineTo(w * 0.25, h * 0.65);
    s.lineTo(w * 0.05, h * 0.65);
    s.closeSubpath();
    fill(p, s, kMidInk);
    p.setPen(pen(w * 0.08, kMidInk));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(w * 0.35, h * 0.2, w * 0.45, h * 0.6), -60 * 16, 120 * 16);
  });
  add("playlist.png", "playlistX2.png", 16, 16, [](QPainter& p, double w, double h) {
    for (int i = 0; i < 3; ++i)
      p.fillRect(QRectF(w * 0.08, h * (0.18 + 0.25 * i), w * 0.5, h * 0.1), kInk);
    p.fillRect(QRectF(w * 0.8, h * 0.35, w * 0.08, h * 0.45), kInk);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w * 0.6, h * 0.7, w * 0.27, h * 0.2));
  });
  add("playheadNew.png", "playheadNewX2.png", 17, 20, [](QPainter& p, double w, double h) {
    QPainterPath s;
    s.moveTo(w * 0.06, h * 0.05);
    s.lineTo(w * 0.94, h * 0.05);
    s.lineTo(w * 0.94, h * 0.55);
    s.lineTo(w * 0.5, h * 0.95);
    s.lineTo(w * 0.06, h * 0.55);
    s.closeSubpath();
    fill(p, s, kMarkInk);
  });
  add("markersmall.png", "markersmallX2.png", 9, 9, [](QPainter& p, double w, double h) {
    QPainterPath s;
    s.moveTo(w * 0.05, h * 0.05);
    s.lineTo(w * 0.95, h * 0.05);
    s.lineTo(w * 0.5, h * 0.95);
    s.closeSubpath();
    fill(p, s, kMarkInk);
  });
  add("blanksettings.png", "blanksettingsX2.png", 72, 73, [](QPainter& p, double w, double h) {
    // Three slider tracks with their knobs.
    const double xs[3] = {0.25, 0.5, 0.75};
    const double knobs[3] = {0.35, 0.65, 0.45};
    for (int i = 0; i < 3; ++i) {
      p.fillRect(QRectF(w * xs[i] - w * 0.02, h * 0.12, w * 0.04, h * 0.76), kInk);
      p.fillRect(QRectF(w * xs[i] - w * 0.08, h * knobs[i] - h * 0.04, w * 0.16, h * 0.08), kInk);
    }
  });
  add("loopplay.png", "loopplayX2.png", 16, 16,
      [](QPainter& p, double w, double h) { drawPlayInLoop(p, w, h); });
  add("looprestart.png", "looprestartX2.png", 16, 16,
      [](QPainter& p, double w, double h) { drawRestart(p, w, h); });
  add("tick.png", "tickX2.png", 10, 8, [](QPainter& p, double w, double h) {
    p.setPen(pen(w * 0.16));
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(w * 0.1, h * 0.5);
    t.lineTo(w * 0.4, h * 0.85);
    t.lineTo(w * 0.9, h * 0.12);
    p.drawPath(t);
  });
  add("settings.png", "settingsX2.png", 12, 12,
      [](QPainter& p, double w, double h) { drawGear(p, w, h); });
  add("icon_128x128.png", "icon_128x128@2x.png", 128, 128,
      [](QPainter& p, double w, double h) { drawAppIcon(p, w, h); });
  add("eq.png", "eqX2.png", 42, 42, [](QPainter& p, double w, double h) { drawEq(p, w, h); });
  add("retina.png", "retinaX2.png", 42, 42,
      [](QPainter& p, double w, double h) { drawMonitor(p, w, h); });
  add("drop.png", "dropX2.png", 42, 42, [](QPainter& p, double w, double h) { drawDrop(p, w, h); });
  add("hd.png", "hdX2.png", 42, 42, [](QPainter& p, double w, double h) { drawDrive(p, w, h); });
  add("loopplay1.png", "loopplayX21.png", 42, 42,
      [](QPainter& p, double w, double h) { drawPlayInLoop(p, w, h); });
  add("loopac.png", "loopacX2.png", 42, 42,
      [](QPainter& p, double w, double h) { drawLoopAB(p, w, h); });
  add("export.png", "exportX2.png", 42, 42,
      [](QPainter& p, double w, double h) { drawExport(p, w, h, false); });
  add("export1.png", "exportX21.png", 42, 42,
      [](QPainter& p, double w, double h) { drawExport(p, w, h, true); });
  add("markerlableft.png", "", 6, 29, [](QPainter& p, double w, double h) {
    QPainterPath s;
    s.addRoundedRect(QRectF(0, 0, w * 2, h), w * 0.8, w * 0.8);
    p.setClipRect(QRectF(0, 0, w, h));
    fill(p, s, kTagInk);
  });
  // One row above the body: the middle is drawn a row higher than the caps.
  add("markerlabmid.png", "", 1, 30, [](QPainter& p, double w, double h) {
    p.fillRect(QRectF(0, h - kTagBodyHeight, w, kTagBodyHeight), kTagInk);
  });
  add("markerlabright.png", "", 6, 29, [](QPainter& p, double w, double h) {
    QPainterPath s;
    s.addRoundedRect(QRectF(-w, 0, w * 2, h), w * 0.8, w * 0.8);
    p.setClipRect(QRectF(0, 0, w, h));
    fill(p, s, kTagInk);
  });
  add("markerlabpoint.png", "", 12, 35, [](QPainter& p, double w, double) {
    QPainterPath s;
    s.moveTo(w / 2, 0);
    s.lineTo(w, kTagBodyTop);
    s.lineTo(0, kTagBodyTop);
    s.closeSubpath();
    s.addRect(QRectF(0, kTagBodyTop, w, kTagBodyHeight));
    s.setFillRule(Qt::WindingFill);
    fill(p, s, kTagInk);
  });
  return list;
}

bool render(const Picture& pic, int scale, const QString& path) {
  QImage img(pic.width * scale, pic.height * scale, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    pic.draw(p, pic.width, pic.height);
  }
  return img.save(path, "PNG");
}

// The settings holder's light background: a soft vertical grain, tiled
// from the top down. A JPEG, so it has no transparency.
// The sidebar's striped ground in the light appearance: dark, as the sidebar's own colours
// there ask (light titles, grey captions 9B9B9B, dark buttons and sliders): the captions
// read at about 3.8 : 1 on its lightest part.
bool renderSidebarBack(const QString& path) {
  QImage img(247, 64, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, 247, 0);
  g.setColorAt(0, QColor(0x3C, 0x3F, 0x44));
  g.setColorAt(1, QColor(0x35, 0x38, 0x3D));
  p.fillRect(img.rect(), g);
  p.setPen(QColor(0x2F, 0x32, 0x36));
  for (int y = 0; y < 64; y += 4) p.drawLine(0, y, 246, y);
  p.end();
  return img.save(path, "JPG", 92);
}

// The program's icon for the desktop at `size` × `size` pixels, drawn at that size (not
// scaled down from a larger picture, which would blur its lines).
bool renderDesktopIcon(int size, const QString& path) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 128.0, size / 128.0);
    drawAppIcon(p, 128, 128);
  }
  return img.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    QTextStream(stderr) << "usage: cantavo_picturegen OUTPUT_FOLDER\n";
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) return 1;
  QStringList files;
  for (const Picture& pic : pictures()) {
    if (!render(pic, 1, out.filePath(pic.file1x))) return 1;
    files << pic.file1x;
    if (!pic.file2x.isEmpty()) {
      if (!render(pic, 2, out.filePath(pic.file2x))) return 1;
      files << pic.file2x;
    }
  }
  if (!renderSidebarBack(out.filePath("sidebarback.jpg"))) return 1;
  files << "sidebarback.jpg";
  // The desktop's sizes below the 128 and 256 of icon_128x128 (menus, task bars, launchers:
  // the icon theme's hicolor sizes), installed beside them; not compiled in.
  const QDir icons(out.filePath("../icons"));
  if (!QDir().mkpath(icons.path())) return 1;
  for (const int size : {16, 22, 24, 32, 48, 64}) {
    if (!renderDesktopIcon(size, icons.filePath(QString("cantavo-%1.png").arg(size)))) return 1;
  }

  QFile qrc(out.filePath("../pictures.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream ts(&qrc);
  ts << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/pictures\">\n";
  for (const QString& f : files)
    ts << "  <file alias=\"" << f << "\">pictures/" << f << "</file>\n";
  ts << "</qresource>\n</RCC>\n";
  QTextStream(stdout) << files.size() << " pictures\n";
  return files.size() == 59 ? 0 : 1;
}
