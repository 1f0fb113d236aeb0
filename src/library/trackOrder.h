#pragma once

#include <QStringView>

#include <vector>

namespace fw {
class Dictionary;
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

}  // namespace trackOrder
