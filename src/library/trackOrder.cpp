#include "library/trackOrder.h"

#include <algorithm>
#include <vector>

#include "library/playlistKeys.h"
#include "platform/framework/Clock.h"
#include "platform/framework/Dictionary.h"
#include "platform/framework/LateWriters.h"
#include "platform/framework/ListBox.h"

namespace trackOrder {

bool resequence(fw::Dictionary& dic, std::vector<QStringView> rowIds) {
  // The listed tracks in row order; the dictionary moves each with its fields into the
  // places they held, without building anything again.
  rowIds.erase(std::remove_if(rowIds.begin(), rowIds.end(),
                              [](QStringView id) { return !general::isTrackKey(id); }),
               rowIds.end());
  return dic.moveStems(rowIds.data(), static_cast<int>(rowIds.size()));
}

bool Resequence::step(fw::Dictionary& dic, const fw::ListBox& list, double microseconds) {
  if (fw::LateWriters::held()) {
    return false;  // a reader walks the playlist (a save): the next step after it goes on
  }
  // What was looked up stands for the dictionary as it was: once it has changed, the
  // look-ups start over, whether they found tracks or not (a placing on another stamp
  // would refuse for ever).
  if (!mBegun || mDic != &dic || mRows != list.RowsChangeCount() ||
      (mAt > 0 && mMove.stamp() != dic.stamp())) {
    reset();
    mBegun = true;
    mDic = &dic;
    mRows = list.RowsChangeCount();
  }
  const double until = fw::Microseconds() + microseconds;
  constexpr int kRows = 2048;
  std::vector<int> rows;
  while (mAt < list.RowCount()) {
    const int n = std::min(kRows, list.RowCount() - mAt);
    rows.resize(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
      rows[static_cast<size_t>(k)] = mAt + k;
    }
    std::vector<QStringView> ids = list.CellTagTexts(rows, 0);
    ids.erase(std::remove_if(ids.begin(), ids.end(),
                             [](QStringView id) { return !general::isTrackKey(id); }),
              ids.end());
    dic.findStems(mMove, ids.data(), static_cast<int>(ids.size()));
    mAt += n;
    if (fw::Microseconds() >= until) {
      return false;
    }
  }
  if (mMove.found() == 0) {
    reset();
    return true;  // no row is a track of the dictionary: its order stands as it is
  }
  // The memory the entries move into, mapped a few megabytes at a time.
  constexpr size_t kBytes = size_t{8} << 20;
  while (!dic.prepareStemMove(mMove, kBytes)) {
    if (fw::Microseconds() >= until) {
      return false;
    }
  }
  // The entries written in their new order aside, some thousands at a time, and then the
  // keys pointed at them aside: the move only takes the new layout.
  constexpr size_t kEntries = 8192;
  while (!dic.placeFoundStems(mMove, kEntries)) {
    if (fw::Microseconds() >= until) {
      return false;
    }
  }
  dic.moveFoundStems(mMove);
  reset();
  return true;
}

}  // namespace trackOrder
