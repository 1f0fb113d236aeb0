#pragma once

#include <QString>

#include <functional>

#include "platform/framework/FolderItem.h"

namespace fw {
class Dictionary;
}

// Adding one audio file to the open playlist: the checks, the new track
// identifier, the copy into the package's Media folder and the track's
// entries with their default settings. The import sheet (frmImport) runs it
// for each queued file; the version-1 playlist conversion reuses the parts.
//
// GUI thread only (cooperative threads included). Blocking: each call reads
// the file and copies it.
namespace audioImport {

// The duration text that marks a file which must not be added. A real length
// always has three decimals, so it never equals this.
inline const QString kRefusedTime = QStringLiteral("00:00:00.01");

// Why a file whose name is no text the system's encoding reads (bytes that
// are not UTF-8) is not added: its name as given cannot reach the file.
inline const QString kUnreadableName = QStringLiteral("its name cannot be read");

// Why a file whose copy could not be written for want of space (a full disk
// or quota) is not added: nothing is wrong with the file itself.
inline const QString kNoSpace = QStringLiteral("no space left on the disk");

// What a queued file is read from, decided before anything opens it: the file
// itself when it is a regular file, the regular file a symbolic link leads to;
// anything else (a folder, a FIFO, a device, a socket, a missing file, a link
// to one of them) gives an invalid item and *reason (kUnreadableName for a
// name that stood for bytes that are no text).
fw::FolderItem sourceOf(const fw::FolderItem& queued, QString* reason);

// The lower-cased text after the last "." of a file name, or "Audio" when
// there is none.
QString typeOf(const QString& fileName);

// An identifier that is not a key of dic: general::getRandomKey drawn again,
// with `yield` called before each further look, until one is free.
QString newTrackKey(const fw::Dictionary& dic, const std::function<void()>& yield = {});

// A track to enter: the title and tags as read, the type, and the length
// timecode.
struct NewTrack {
  QString id;
  QString title;
  QString artist;
  QString album;
  QString type;
  QString time;
};
// Sets the 29 entries of a new track at the end of dic, in the document's
// order: the tags, semitones and cents 0, tempo "100%", volume "50%", the copy's
// name id.type as the path, the type and the length, five unset loops (edges
// the number -1), a flat equaliser, balance "50%" and an empty bookmark.
// Numbers are stored as numbers; no marker entries.
void enterTrack(fw::Dictionary& dic, const NewTrack& track);

// What became of one queued file.
struct Outcome {
  enum Kind { Skipped, Added, Refused } kind = Skipped;
  QString id;      // Added: the new track's identifier
  QString title;   // Added: the title it was entered with
  QString name;    // Refused: the file's display name, for the list shown to the user
  QString reason;  // Refused: why, for the log
};

// Adds `queued` to dic with its copy in `media` (the package's Media folder,
// which must exist), or refuses it. An invalid item is skipped. Refused: a
// file that is no regular file or does not lead to one, that does not open or
// decode as audio, whose length is missing, negative or not finite, that
// carries a moving picture, whose title is "notaudiofileerror-20002", or
// whose copy fails (a partial copy is removed; reason kNoSpace when the disk
// or quota is full). Nothing is entered or left in
// `media` for a refused file. Sets general::strLastImport to the title once
// the file has passed the playability check. `yield` runs between identifier
// draws; `beforeCopy`, when set, is given the copy's file name just before the
// copy is written.
Outcome importFile(const fw::FolderItem& queued, fw::Dictionary& dic, const fw::FolderItem& media,
                   const std::function<void()>& yield = {},
                   const std::function<void(const QString& copyName)>& beforeCopy = {});

// The message that names the refused files: the heading, an empty line, the
// list (each entry ended by a line end), an empty line and the closing
// sentence.
QString refusedMessage(const QString& errorList);
// The message that names the files refused for kNoSpace (each entry ended by
// a line end): the disk is full, the files were not added.
QString noSpaceMessage(const QString& nameList);
// The message that names the files refused for kUnreadableName (each entry
// ended by a line end): their names cannot be read, nothing is said of their
// contents.
QString unreadableNamesMessage(const QString& nameList);

}  // namespace audioImport
