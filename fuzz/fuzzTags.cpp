// Fuzz target of the file readers of the tag reader: the ID3v2, ID3v1 and
// MPEG-4 readers and the text conversions, over one input held in memory.
#include "audio/metareader/metareader.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

// The memory release that the media libraries' loader calls also frees the arrays that
// dictionaries keep for reuse; the tag reader builds no dictionary, so there are none.
namespace fw::detail {
void dropKeptArrays() {}
}  // namespace fw::detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A deep copy: the readers must never reach past the bytes they were given,
  // and ASan sees the exact allocation.
  QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&input);
  if (!buffer.open(QIODevice::ReadOnly)) {
    return 0;
  }
  metareader::checkID3V2(buffer);
  metareader::checkID3V1(buffer);
  metareader::checkAtom(buffer);
  if (!input.isEmpty()) {
    const int code = static_cast<unsigned char>(input.at(0)) % 6;
    metareader::removeUnprintable(metareader::convertTextEncoding(input.mid(1), code));
  }
  return 0;
}
