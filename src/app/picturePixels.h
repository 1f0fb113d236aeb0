#pragma once

// The application's pictures (resources/pictures) as decoded pixels in the
// form fw::Picture keeps them (premultiplied ARGB), compiled in by the build
// (tools/picturepack): taking a picture costs no decoding or conversion and
// loads no image plugin. The source, generated into the build folder, is
// picturePixels.cpp.
namespace picturePixels {

struct Picture {
  const char* fileName;  // as in resources/pictures, "play.png"
  int width;
  int height;
  int bytesPerLine;
  int format;  // a QImage::Format
  double devicePixelRatio;
  const unsigned char* bits;
  const unsigned int* colours;  // the colour table of an indexed picture, else nullptr
  int colourCount;
};

// The picture of that file name, or nullptr.
const Picture* find(const char* fileName);

}  // namespace picturePixels
