/*
 * Keeps pixels in a QImage that is either premultiplied ARGB or, when made by TwoColour() from a
 * 1-bit image, still one bit per pixel. Code that writes goes through mutableImage() or
 * Graphics(), which expand a 1-bit image first; code that reads goes through image(), which leaves
 * the format alone. Both image functions call end() on an existing Graphics before they hand out
 * pixels.
 */
#include "platform/framework/Picture.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "platform/framework/FolderItem.h"

namespace fw {

// Sizes below 1 are raised to 1, since the QImage would otherwise be null and could not be drawn
// on. The fill is needed because QImage leaves new pixels uninitialised.
Picture::Picture(int width, int height)
    : mImage(qMax(1, width), qMax(1, height), QImage::Format_ARGB32_Premultiplied) {
  mImage.fill(Qt::transparent);
}

Picture::Picture(const QImage& image)
    : mImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

// The Graphics was built on the address of mImage, so it has to go while the image still exists.
Picture::~Picture() { mGraphics.reset(); }

std::shared_ptr<Picture> Picture::TwoColour(const QImage& mono) {
  // Format_MonoLSB is expanded too, so a picture kept at 1 bit has its leftmost pixel in the
  // highest bit, which Scaled() relies on.
  if (mono.format() != QImage::Format_Mono) return std::make_shared<Picture>(mono);
  return std::shared_ptr<Picture>(new Picture(mono, Kept{}));
}

void Picture::expand() {
  if (mImage.format() != QImage::Format_ARGB32_Premultiplied) {
    mImage = mImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
}

std::unique_ptr<Picture> Picture::Scaled(int width, int height) const {
  const QImage& source = image();
  // Sizes below 1 also go this way: QImage::scaled answers them with a null image, and the
  // divisions below never meet a zero width or height.
  if (source.format() != QImage::Format_Mono || width < 1 || height < 1) {
    return std::make_unique<Picture>(
        source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  }
  // The sampling of Qt's raster engine when it draws an ARGB picture scaled without
  // smoothing (what QImage::scaled does for one): 16.16 fixed-point steps from the
  // centre of the first target pixel.
  const int sw = source.width();
  const int sh = source.height();
  const QRectF target =
      QTransform::fromScale(qreal(width) / sw, qreal(height) / sh).mapRect(QRectF(0, 0, sw, sh));
  const qreal sx = qreal(sw) / target.width();
  const qreal sy = qreal(sh) / target.height();
  const auto ix = static_cast<quint32>(static_cast<int>(0x00010000 * sx));
  const auto iy = static_cast<quint32>(static_cast<int>(0x00010000 * sy));
  const QRect place = target.toRect().intersected(QRect(0, 0, width, height));
  QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
  out.fill(0);
  const QList<QRgb> table = source.colorTable();
  // A colour missing from the table becomes 0, which is transparent.
  const QRgb colours[2] = {qPremultiply(table.value(0)), qPremultiply(table.value(1))};
  // Taking 1 off makes a centre that falls exactly between two source pixels choose the lower one.
  // From 100 to 50 pixels wide, sx is 2, the step 131072 and the start 65535, so the source
  // columns are 0, 2, 4 and so on.
  const auto basex = static_cast<quint32>(
      static_cast<int>(std::ceil((place.left() + 0.5 - target.left()) * sx * 65536)) - 1);
  auto srcy = static_cast<quint32>(
      static_cast<int>(std::ceil((place.top() + 0.5 - target.top()) * sy * 65536)) - 1);
  for (int y = place.top(); y <= place.bottom(); ++y, srcy += iy) {
    const uchar* in = source.constScanLine(std::min(static_cast<int>(srcy >> 16), sh - 1));
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y)) + place.left();
    quint32 srcx = basex;
    for (int x = 0; x < place.width(); ++x, srcx += ix) {
      const int at = std::min(static_cast<int>(srcx >> 16), sw - 1);
      // Eight pixels share a byte, highest bit first: pixel 10 is bit 5 of byte 1.
      row[x] = colours[(in[at >> 3] >> (7 - (at & 7))) & 1];
    }
  }
  return std::make_unique<Picture>(out);
}

fw::Graphics& Picture::Graphics() {
  // Expanding comes first, so a Graphics is made over ARGB pixels and later calls find nothing to
  // convert under it.
  expand();
  if (!mGraphics) {
    mGraphics = std::make_unique<fw::Graphics>(&mImage, mImage.width(), mImage.height());
  }
  return *mGraphics;
}

const QImage& Picture::image() const {
  if (mGraphics) {
    mGraphics->end();
  }
  return mImage;
}

QImage& Picture::mutableImage() {
  if (mGraphics) {
    mGraphics->end();
  }
  expand();
  return mImage;
}

std::shared_ptr<Picture> Picture::Mask() const {
  auto mask = std::make_shared<Picture>(Width(), Height());
  QImage& out = mask->mutableImage();
  const QImage in = image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < in.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(in.constScanLine(y));
    QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < in.width(); ++x) {
      dst[x] = qRgba(0, 0, 0, qAlpha(src[x]));  // premultiplied black
    }
  }
  return mask;
}

void Picture::ApplyMask(const Picture& mask) {
  QImage& target = mutableImage();
  const QImage shape = mask.image().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int w = qMin(target.width(), shape.width());
  const int h = qMin(target.height(), shape.height());
  for (int y = 0; y < target.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
    const QRgb* m = y < h ? reinterpret_cast<const QRgb*>(shape.constScanLine(y)) : nullptr;
    for (int x = 0; x < target.width(); ++x) {
      // Pixels beyond the edge of a smaller mask count as masked out.
      const int a = (m != nullptr && x < w) ? qAlpha(m[x]) : 0;
      // Un-premultiply, then premultiply with the mask's opacity.
      const QRgb c = qUnpremultiply(row[x]);
      // A pixel that was fully transparent has no colour left to recover, so an opaque mask turns
      // it black.
      row[x] = qPremultiply(qRgba(qRed(c), qGreen(c), qBlue(c), a));
    }
  }
}

std::shared_ptr<Picture> Picture::Open(const FolderItem& file) {
  QImage image;
  if (!file.IsValid() || !image.load(file.NativePath())) {
    return nullptr;
  }
  return std::make_shared<Picture>(image);
}

}  // namespace fw

namespace fw {

void Picture::ClipToMask(const Picture& mask) {
  QImage& img = mutableImage();
  QPainter p(&img);
  // DestinationIn scales the picture's own alpha: 128 under a mask alpha of 128 leaves about 64.
  p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
  p.drawImage(0, 0, mask.image());
}

QColor Picture::Pixel(int x, int y) const {
  const QImage& img = image();
  if (!img.valid(x, y)) return QColor(0, 0, 0, 0);
  return img.pixelColor(x, y);
}

void Picture::setPixel(int x, int y, const QColor& c) {
  QImage& img = mutableImage();
  if (img.valid(x, y)) img.setPixelColor(x, y, c);
}

bool Picture::SavePNG(const FolderItem& file) const {
  return image().save(file.NativePath(), "PNG");
}

}  // namespace fw
