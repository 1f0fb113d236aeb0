#include "platform/framework/Picture.h"

#include "platform/framework/FolderItem.h"

namespace fw {

Picture::Picture(int width, int height)
    : mImage(qMax(1, width), qMax(1, height), QImage::Format_ARGB32_Premultiplied) {
  mImage.fill(Qt::transparent);
}

Picture::Picture(const QImage& image) : mImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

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

std::shared_ptr<Picture> Picture::Open(const FolderItem& file) {
  QImage image;
  if (!file.IsValid() || !image.load(file.NativePath())) {
    return nullptr;
  }
  return std::make_shared<Picture>(image);
}

}  // namespace fw
