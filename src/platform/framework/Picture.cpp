#include "platform/framework/Picture.h"

#include <QPainter>

#include "platform/framework/FolderItem.h"

namespace fw {

Picture::Picture(int width, int height)
    : mImage(qMax(1, width), qMax(1, height), QImage::Format_ARGB32_Premultiplied) {
  mImage.fill(Qt::transparent);
}

Picture::Picture(const QImage& image)
    : mImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

Picture::~Picture() { mGraphics.reset(); }

fw::Graphics& Picture::Graphics() {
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
  return mImage;
}

std::shared_ptr<Picture> Picture::Mask() const {
  auto mask = std::make_shared<Picture>(Width(), Height());
  QImage& out = mask->mutableImage();
  const QImage& in = image();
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
  const QImage& shape = mask.image();
  const int w = qMin(target.width(), shape.width());
  const int h = qMin(target.height(), shape.height());
  for (int y = 0; y < target.height(); ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(target.scanLine(y));
    const QRgb* m = y < h ? reinterpret_cast<const QRgb*>(shape.constScanLine(y)) : nullptr;
    for (int x = 0; x < target.width(); ++x) {
      const int a = (m != nullptr && x < w) ? qAlpha(m[x]) : 0;
      // Un-premultiply, then premultiply with the mask's opacity.
      const QRgb c = qUnpremultiply(row[x]);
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
