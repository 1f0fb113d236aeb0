#pragma once

#include "platform/framework/Graphics.h"

#include <QColor>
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
  // A picture of two colours kept at one bit per pixel (`mono` in QImage::Format_Mono,
  // its two colours in its colour table): a tenth of the memory, for large pictures only
  // ever shown. image() gives the 1-bit pixels; drawing on it, mutableImage() and the
  // mask operations turn it into an ordinary picture first.
  static std::shared_ptr<Picture> TwoColour(const QImage& mono);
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

  // The picture's shape as a new picture: opaque black where this picture is
  // opaque, transparent where it is transparent (partial alpha kept).
  std::shared_ptr<Picture> Mask() const;
  // Gives this picture the shape of `mask` (same size): each pixel keeps
  // its colour and takes the mask's opacity (transparent where the mask was
  // cleared, opaque where it was filled).
  void ApplyMask(const Picture& mask);

  // Keeps this picture only where `mask` (same size) is opaque: each pixel's
  // opacity is multiplied by the mask's.
  void ClipToMask(const Picture& mask);

  // A copy scaled to width × height by nearest pixel, exactly as Qt's fast scaling of
  // the picture gives it; a two-colour picture is scaled without being expanded whole.
  std::unique_ptr<Picture> Scaled(int width, int height) const;

  // The colour of one pixel (transparent outside the picture) / sets it.
  QColor Pixel(int x, int y) const;
  void setPixel(int x, int y, const QColor& c);

  // Writes the picture as a PNG file; false when it cannot be written.
  bool SavePNG(const FolderItem& file) const;

  // Reads a picture file (PNG, JPEG, …); nullptr when it cannot be read.
  static std::shared_ptr<Picture> Open(const FolderItem& file);

 private:
  struct Kept {};
  Picture(const QImage& image, Kept) : mImage(image) {}
  // Turns a two-colour picture into an ordinary one.
  void expand();

  QImage mImage;
  std::unique_ptr<fw::Graphics> mGraphics;
};

}  // namespace fw
