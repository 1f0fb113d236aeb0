#include "library/trackOrder.h"

#include <vector>

#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"

namespace trackOrder {

bool resequence(fw::Dictionary& dic, const QStringList& rowIds) {
  // The listed tracks in row order; the dictionary moves each with its fields into the
  // places they held, without building anything again.
  std::vector<QStringView> tracks;
  tracks.reserve(static_cast<size_t>(rowIds.size()));
  for (const QString& id : rowIds) {
    if (general::isTrackKey(id)) {
      tracks.emplace_back(id);
    }
  }
  return dic.moveStems(tracks.data(), static_cast<int>(tracks.size()));
}

}  // namespace trackOrder
