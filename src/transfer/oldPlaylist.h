#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/framework/FolderItem.h"

// Converting a playlist file of the program's first version into the working
// playlist package. The file is carriage-return separated text: the header
// "playlist", then 14 lines per track (name, classic colon-separated path,
// -, volume 0..256, treble and bass -255..255, -, pitch in cents, tempo ratio,
// loop start, loop end, length in seconds, loop switch, -).
//
// The whole file is read and checked before anything on disk changes; the new
// package is built beside the working one and swapped in only when complete
// and readable. GUI thread only; blocking (each track's file is probed and
// copied).
namespace oldPlaylist {

inline const QString kNotAPlaylist =
    QStringLiteral("This file does not appear to be an Cantavo Version 1 playlist");

// One track record, its lines decoded and trimmed.
struct Record {
  int firstLine = 0;
  QString name, path, volume, treble, bass, pitch, tempo, loopIn, loopOut, length, loopSwitch;
};

struct Parsed {
  QString message;  // empty when the file is a complete version-1 playlist
  QList<Record> records;
  int lastLine = 0;  // the number of the file's last line (the progress maximum)
};

// Splits at every carriage return, decodes each line (UTF-8, else Mac Roman)
// and checks the header and that every record is whole.
Parsed parse(const QByteArray& bytes);

// A line of the file as text: valid UTF-8 as such, anything else as Mac Roman.
QString decodeLine(const QByteArray& line);

// The number a line begins with ("." as the decimal point), 0 when none.
double leadingNumber(const QString& line);

// As leadingNumber, but a line naming a number that is not finite ("nan",
// "inf", "-Infinity") gives NaN or the infinity.
double numberOf(const QString& line);

// The track's type: the lower-cased extension of its name when that is an
// audio file extension, else "Audio".
QString typeOf(const QString& name);

// The converted attributes of a record, in the document's order, without
// id and path; false (and nothing set) when its length is negative or not a
// finite number. Every number is held within its field's range
// (trackFields::rangeOf); a loop edge past the longest time is put there.
bool convertedValues(const Record& r, QList<std::pair<QString, QString>>* values);

// The document's declaration and its root element's start tag (the package
// named id), which the track lines and "</playlist>" follow.
QString documentStart(const QString& id);

// The track element's line for the document (empty when the record has no
// usable length).
QString trackLine(const QString& id, const QString& type, const Record& r);

// What the sheet sees while the conversion runs.
struct Progress {
  std::function<void(int maximum)> started;
  std::function<void(const QString& name)> track;  // a record is in hand
  std::function<void()> stepped;                   // a record is done
};

struct Result {
  // Stopped: a quit cut the conversion short; nothing has changed.
  enum Kind { Missing, Refused, Converted, Stopped } kind = Missing;
  QString message;  // Refused: what to tell the user; nothing has changed
  QString errors;   // the tracks left out, two lines each, each ended by "\n"
  int converted = 0;
};

// Reads `file`, builds the package beside the working one and puts it in its
// place (the open playlist is saved first when it has unsaved changes). Does
// not open it and shows nothing. A quit (fw::BusyCommand::stopAll) stops it
// after the track in hand, the package built so far removed.
Result convert(const fw::FolderItem& file, const Progress& progress = {});

}  // namespace oldPlaylist
