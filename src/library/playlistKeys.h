#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// Keys of the playlist dictionary and the track identifier.
//
// The open playlist is one flat dictionary: the playlist keys "name", "id",
// "columns" and "path", and per track I the key I (its title) and I + "." +
// field for each of its fields. A track identifier never contains a full stop.
namespace general {

// A new track identifier: the 14 digits YYYYMMDDhhmmss of now followed by a
// random number 0..99999 without leading zeros (15 to 19 digits). Handled as
// text only. Does not look at any dictionary: callers draw again until the
// identifier is free in the dictionary at hand.
QString getRandomKey();

// True when key names a track: none of the playlist keys and no full stop.
bool isTrackKey(QStringView key);
inline bool isTrackKey(const QString& key) { return isTrackKey(QStringView(key)); }
// The same for a key known to hold no full stop (trackStore::keyHasFullStop):
// only the playlist's own keys are not tracks' then.
inline bool isTrackKeyWithoutFullStop(QStringView key) {
  return key.size() > 7 || isTrackKey(key);  // the playlist's own keys are short
}

// Older playlists keep bass and treble as one number; these turn a stored
// value into the five comma-joined band values (see the converter rules in
// the document reader): five items pass unchanged, one item is spread over
// the bands, any other count gives "0,0,0,0,0".
QString convertBassToEQ(const QString& value);
QString convertTrebleToEQ(const QString& value);

}  // namespace general

namespace playlistKeys {

// Default dictionary "columns" of a newly created playlist and the value
// that every written document carries.
inline constexpr const char* kNewColumns = "18,200,0,0,0,0,0,0,0,0,0";
inline constexpr const char* kDocumentColumns = "18,200,100,200,200,0,60,60,80,60,80";

// True when name is one plain file name that stays inside its folder: not
// empty, not "." or "..", no "/" or "\\", no NUL. Names read from documents
// and index files that came from elsewhere pass this before they touch disk.
bool isPlainFileName(const QString& name);

// The lines of a text file from any build: CR, LF and CR LF all end a line.
QStringList splitLines(const QString& text);

}  // namespace playlistKeys
