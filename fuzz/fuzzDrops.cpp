// Fuzz target of the music application's drag data ("itun"): the property
// list and every file location in it. A location that names a file on this
// computer is only looked at, never opened.
#include "library/trackDrops.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  trackDrops::parseMusicDragData(input);
  // The same bytes as one location, as a drag of one track brings it.
  QString reason;
  trackDrops::fileOfLocation(QString::fromUtf8(input), &reason);
  return 0;
}
