#pragma once

#include <QString>

namespace media {

// One item of a file's common metadata: a key of the common key space
// ("title", "artist", "albumName", ...) and its value as text.
class AVMetadataItemMBS {
 public:
  AVMetadataItemMBS(const QString& commonKey, const QString& stringValue);

  const QString& commonKey() const { return mcommonKey; }
  const QString& stringValue() const { return mstringValue; }

 private:
  QString mcommonKey;
  QString mstringValue;
};

}  // namespace media
