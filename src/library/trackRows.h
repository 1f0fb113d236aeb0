#pragma once

#include <QString>
#include <vector>

#include "platform/framework/ListBox.h"

namespace fw {
class Dictionary;
}

// The track list's rows: one row per track of the playlist dictionary. Tag of
// column 0 = track identifier, tag of column 1 = its Media file name, cells 1
// to 10 = title, time, artist, album, type, volume, tempo, semitones, cents,
// balance.
namespace general {
// The dictionary fields (key = track id + "." + field) that a track's row
// shows in cells 2 to 10, then the one kept as tag of column 1. Cell 1 shows
// the value of the track id key itself (the title).
extern const char* const kTrackListFields[10];
// The list row of a track, taking the texts of fields: fields[0] is the value
// of the track key, fields[1 + f] that of kTrackListFields[f].
fw::ListBox::Row trackListRow(const QString& key, QString fields[11]);
// The row of every track key of dic, in dictionary order. A missing field of
// a listed column raises KeyNotFoundException.
std::vector<fw::ListBox::Row> trackListRows(const fw::Dictionary& dic);
}  // namespace general
