#pragma once

#include <QByteArray>
#include <QString>
#include <array>

class QIODevice;

namespace fw {
class FolderItem;
}
namespace media {
class AVAssetMBS;
}

// The tag reader: title, artist and album of an audio file.
//
// Four readers are tried in turn: the common metadata of the media layer
// (FFmpeg), an ID3v2 tag at the start of the file, the ID3v1 block at its end,
// and the item atoms of an MPEG-4 file. Every reader catches its own failures
// (unreadable file, damaged or hostile tag, memory) and then returns four empty
// texts, so that the next one runs. Nothing here shows a message or logs.
//
// Stateless; every call opens the file afresh and only reads it. Runs on the
// caller's thread and blocks while the file is read.
namespace metareader {

// Exactly four texts: title, artist, album and the marker of the reader that
// filled the record. The file readers deliver text without control characters.
using TagRecord = std::array<QString, 4>;
enum TagField { kTitle = 0, kArtist = 1, kAlbum = 2, kSource = 3 };

// The chain of readers. The title is never empty: without one, it is the
// file's display name. Throws fw::NilObjectException when `file` is Nil (or an
// invalid item, which has no name either); nothing else escapes.
TagRecord readTag(const fw::FolderItem& file);
// The same chain with the media layer's metadata already read while the file
// was open for something else (media::AudioProbe's asset): the media layer
// does not open the file again. A null asset is a file it cannot open.
TagRecord readTag(const fw::FolderItem& file, const media::AVAssetMBS* asset);

// Common metadata of the media layer; marker "AV Foundation Meta Reader" when
// the media layer could open the file at all.
TagRecord checkAVFoundation(const fw::FolderItem& file);
TagRecord checkAVFoundation(const media::AVAssetMBS* asset);

// ID3v2.2, 2.3 and 2.4 at the start of the file; marker "ID3V2.<major>.<revision>",
// "ID3V2.0.0" when the file has no ID3v2 header.
TagRecord checkID3V2(const fw::FolderItem& file);
// The 128-byte ID3v1 block at the end of the file; marker "ID3V1" when present.
TagRecord checkID3V1(const fw::FolderItem& file);
// The moov/udta/meta items of an MPEG-4 file; marker "Atom" unless the atom
// walk stopped early (then four empty texts).
TagRecord checkAtom(const fw::FolderItem& file);

// The same file readers over an open, random-access, readable device (the
// file overloads open a QFile and call these; the fuzz target uses a buffer).
TagRecord checkID3V2(QIODevice& stream);
TagRecord checkID3V1(QIODevice& stream);
TagRecord checkAtom(QIODevice& stream);

// Raw bytes in the encoding `code` to UTF-8: 0 ISO 8859-1, 1 UTF-16 with a
// byte-order mark (without one, the byte order is guessed from where the zero
// bytes of ASCII-range text fall; several values separated by zero code units
// may each carry their own mark), 2 UTF-16 big-endian, 3 UTF-8, 4 Mac Roman;
// any other code returns the bytes unchanged. No byte-order mark reaches the
// UTF-16 result.
QByteArray convertTextEncoding(const QByteArray& text, int code);

// The bytes of `text` without those below 32; UTF-8 sequences pass untouched.
QByteArray removeUnprintable(const QByteArray& text);

}  // namespace metareader
