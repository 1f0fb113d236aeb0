/*
 * Builds a metadata item that keeps a key and its text value.
 */
#include "platform/media/metadata/AVMetadataItemMBS.h"

namespace media {

AVMetadataItemMBS::AVMetadataItemMBS(const QString& commonKey, const QString& stringValue)
    : mcommonKey(commonKey), mstringValue(stringValue) {}

}  // namespace media
