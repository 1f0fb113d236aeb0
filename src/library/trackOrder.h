#pragma once

#include <QStringView>

#include <cstdint>
#include <vector>

#include "platform/framework/Dictionary.h"

namespace fw {
class ListBox;
}

// The order of the tracks in the playlist dictionary, which the track list is
// rebuilt in. GUI thread only.
namespace trackOrder {

// Gives the tracks `rowIds` (the track list's rows, top to bottom, after the
// user sorted or dragged them) that order in dic: the places those tracks
// held in the dictionary are taken by them in row order, so tracks that the
// rows do not show (a search lists only some) keep their places. Playlist
// keys stay where they are, each track's fields go with it; an id that is no
// track of dic is ignored. True when the order changed.
// The ids are read in place (fw::ListBox::CellTagTexts), so that a long list's order costs
// no copy of each id.
bool resequence(fw::Dictionary& dic, std::vector<QStringView> rowIds);

// resequence over the rows of `list` in steps between events, so that a long list's order
// never holds the window: each step looks up the next rows' tracks for at most the time
// given, and the last step, once every row has been looked up, the memory the move
// writes is mapped and the entries and the keys' places are written in their new order
// aside, moves them. A change of the rows or of the dictionary between two steps has the
// next step start over; rows that hold no track of the dictionary (none at all, a search
// that found nothing yet) end at once, the order as it was. A late writer (fw::LateWriters): while
// a reader holds it off, a step does nothing and the order is not taken.
class Resequence {
 public:
  // True when the order has been taken (the last step), false when steps remain.
  bool step(fw::Dictionary& dic, const fw::ListBox& list, double microseconds);
  // Forgets the steps taken.
  void reset() { *this = Resequence(); }

 private:
  fw::Dictionary::StemMove mMove;
  const fw::Dictionary* mDic = nullptr;
  uint64_t mRows = 0;  // the list's change count the look-ups stand for
  int mAt = 0;         // the next row to look up
  bool mBegun = false;
};

}  // namespace trackOrder
