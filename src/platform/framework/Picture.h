#pragma once

#include "platform/framework/Graphics.h"

#include <QImage>

#include <memory>

namespace fw {

class FolderItem;

// An image with its own Graphics. Made at a size it starts fully transparent.
// Not copyable: the program shares pictures by std::shared_ptr<fw::Picture>
// (application pictures are compared by identity). GUI thread only.
class Picture {
 public:
  Picture(int width, int height);
  explicit Picture(const QImage& image);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int Width() const { return mImage.width(); }
  int Height() const { return mImage.height(); }
  // The picture's drawing surface (named with fw:: inside classes that have a
  // Graphics member of their own).
  fw::Graphics& Graphics();
  // The pixels, with any drawing in progress flushed.
  const QImage& image() const;
  QImage& mutableImage();

  // Reads a picture file (PNG, JPEG, …); nullptr when it cannot be read.
  static std::shared_ptr<Picture> Open(const FolderItem& file);

 private:
  QImage mImage;
  std::unique_ptr<fw::Graphics> mGraphics;
};

}  // namespace fw
