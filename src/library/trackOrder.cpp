#include "library/trackOrder.h"

#include <algorithm>
#include <vector>

#include "library/playlistKeys.h"
#include "platform/framework/Dictionary.h"

namespace trackOrder {

bool resequence(fw::Dictionary& dic, std::vector<QStringView> rowIds) {
  // The listed tracks in row order; the dictionary moves each with its fields into the
  // places they held, without building anything again.
  rowIds.erase(std::remove_if(rowIds.begin(), rowIds.end(),
                              [](QStringView id) { return !general::isTrackKey(id); }),
               rowIds.end());
  return dic.moveStems(rowIds.data(), static_cast<int>(rowIds.size()));
}

}  // namespace trackOrder
