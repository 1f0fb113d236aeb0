#pragma once

#include "platform/framework/Dictionary.h"

#include <QStringView>

// The playlist dictionary's tracks read and written many at a time: the program's only
// door to fw::Dictionary's batch members (scripts/layers.sh holds everything else to it).
// They exist for speed alone (docs/ARCHITECTURE.md, "Speed-ups"): opening and saving a
// playlist, filling the track list, cutting tracks to the clipboard and searching read
// or write tens of thousands of tracks' fields, and each of these finds a track's
// identifier once for all its fields and reads a value as it is kept, without making a
// QVariant of its text. Code that reads one track reads it by key (app/trackFields.h).
//
// A track I is the key I (its title) and a key I + suffix per field (suffix "." + the
// field's name): a track's key is the dictionary's only kind of key without a full stop
// apart from the playlist's own few ("name", "id", …; general::isTrackKeyWithoutFullStop
// tells them apart). Every function here is inline, as it runs in those loops, and named
// as the member it calls.
namespace trackStore {

// A value as the dictionary keeps it: the value, or the UTF-8 text no value has been
// made of yet (Stored::toString reads either). Valid until the dictionary next changes.
using Stored = fw::Dictionary::Stored;
// Where peekFields found its tracks, for removeFields to find them without a lookup.
using StemPlaces = fw::Dictionary::StemPlaces;
// A key without a full stop (a track's, or one of the playlist's own): its index, its
// text and its value as kept.
using KeyWithoutFullStop = fw::Dictionary::KeyWithoutFullStop;

// out[i] is the value of keys[i] as kept (found = false where absent).
inline void peekMany(const fw::Dictionary& dic, const QStringView* keys, int count, Stored* out) {
  dic.peekMany(keys, count, out);
}

// The fields `suffixes[0 … fields)` of the tracks `ids[0 … count)`: item t * fields + f of
// `out` is track t's field f (t * stride + f given a larger stride). Given `places`, notes
// where each track was found.
inline void peekFields(const fw::Dictionary& dic, const QStringView* ids, int count,
                       const QStringView* suffixes, int fields, Stored* out,
                       StemPlaces* places = nullptr, int stride = 0) {
  dic.peekFields(ids, count, suffixes, fields, out, places, stride);
}

// The same for the tracks whose own entries are at indexes[0 … count) (KeyWithoutFullStop::index).
inline void peekFieldsAt(const fw::Dictionary& dic, const int* indexes, int count,
                         const QStringView* suffixes, int fields, Stored* out) {
  dic.peekFieldsAt(indexes, count, suffixes, fields, out);
}

// Sets the fields of the tracks `ids` from `values`, laid out as peekFields gives them; a
// text goes in as text.
inline void setStoredFields(fw::Dictionary& dic, const QStringView* ids, int count,
                            const QStringView* suffixes, int fields, const Stored* values) {
  dic.setStoredFields(ids, count, suffixes, fields, values);
}

// Removes the fields of the tracks `ids` that are present (`places` from a peekFields of
// the same tracks spares finding them again); the number removed.
inline int removeFields(fw::Dictionary& dic, const QStringView* ids, int count,
                        const QStringView* suffixes, int fields,
                        const StemPlaces* places = nullptr) {
  return dic.removeFields(ids, count, suffixes, fields, places);
}

// Whether the key at `index` is a track's field (it holds a full stop), without reading it.
inline bool keyHasFullStop(const fw::Dictionary& dic, int index) {
  return dic.keyHasFullStop(index);
}

// The keys without a full stop: how many there are; those at index `from` on and below
// `to`, at most `max`, into `out` (the number written); those at indexes[0 … count) (an
// index that is not one gives index -1).
inline int countWithoutFullStop(const fw::Dictionary& dic) { return dic.countWithoutFullStop(); }
inline int keysWithoutFullStop(const fw::Dictionary& dic, int from, int to, KeyWithoutFullStop* out,
                               int max) {
  return dic.keysWithoutFullStop(from, to, out, max);
}
// A walk over the keys without a full stop for a scan that needs no index: it steps over
// the entries of tracks removed since the dictionary last squeezed them out, rather than
// squeeze them out first (a pass over every entry), and gives with each key the fields
// asked for and whether it has every one of the required ones. Made with an index, it
// squeezes them out and gives the indexes, from that index on (the search's scan).
using KeyWalk = fw::Dictionary::KeyWalk;
inline void keysWithoutFullStopAt(const fw::Dictionary& dic, const int* indexes, int count,
                                  KeyWithoutFullStop* out) {
  dic.keysWithoutFullStopAt(indexes, count, out);
}

}  // namespace trackStore
