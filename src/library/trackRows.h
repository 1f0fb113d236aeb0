#pragma once

#include <QString>
#include <vector>

#include "app/trackFields.h"
#include "platform/framework/ListBox.h"

namespace fw {
class Dictionary;
}

// The track list's rows: one row per track of the playlist dictionary. Tag of
// column 0 = track identifier, tag of column 1 = its Media file name, cells 1
// to 10 = title, time, artist, album, type, volume, tempo, semitones, cents,
// balance; the row's amount its length (trackListContents::lengthMicros).
namespace general {
// The list row of a track record (as the document reader gives it).
fw::ListBox::Row trackListRow(const trackFields::Track& track);
// The list row of a track key from the texts of its fields: fields[c - 1] is
// the text of the field (trackFields::kFields) shown in cell c, fields[10]
// that of the one kept as tag of column 1.
fw::ListBox::Row trackListRow(const QString& key, QString fields[11]);
// The row of every track key of dic, in dictionary order. A missing field of
// a listed column raises KeyNotFoundException.
std::vector<fw::ListBox::Row> trackListRows(const fw::Dictionary& dic);
}  // namespace general
