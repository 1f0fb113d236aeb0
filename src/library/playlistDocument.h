#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "app/trackFields.h"
#include "platform/framework/XmlReader.h"

namespace fw {
class Dictionary;
class XmlDocument;
class XmlNode;
}  // namespace fw

class ListedTracks;
class ProgressSheetGuard;

// The playlist document index.xml: reading it into a playlist dictionary and
// building it from the track list and the dictionary.
namespace playlistDocument {

// Reads a loaded document into a new dictionary: "name", "id", "columns"
// (when present), "path" = absolutePath, then per track its 31 entries, all
// as text, each value kept as the document holds it. Raises fw::XmlException
// only when a required attribute is missing. A track whose id cannot be its
// dictionary key (empty, holding a full stop, naming a playlist key, holding a
// character the writer cannot write back, or an earlier track's) is given a new
// identifier from the key maker; the rest of it is read as it is. Nothing
// outside the returned dictionary is touched, so a failed read leaves the open
// playlist as it was.
// progress (may be null) gets the number of tracks and one step per track.
// onTrack (may be empty) is given every track once it has been checked, in
// dictionary order; the record it gets is valid during the call only. What
// it makes of the tracks is meant for use only once the read has succeeded
// (a later track may lack a required attribute).
using TrackSink = std::function<void(const trackFields::Track&)>;
// Where a track's new identifier comes from: general::getRandomKey, drawn again
// while it is taken. setKeyMaker replaces it (null: the default back) and returns
// the one before; a test that compares two reads draws repeatably. Set it only
// while no read runs (start-up reads on a thread of its own).
using KeyMaker = QString (*)();
KeyMaker setKeyMaker(KeyMaker maker);
// The fields a record holds (bit i: field i of trackFields::kFields); the others stay
// empty, and their texts are never made.
using RecordFields = uint64_t;
inline constexpr RecordFields kAllFields = ~RecordFields{0};
std::unique_ptr<fw::Dictionary> read(const fw::XmlDocument& doc, const QString& absolutePath,
                                     ProgressSheetGuard* progress, const TrackSink& onTrack = {});

// The same straight from the document file at path (its absolute path), read once
// without building the document's tree: doc is loaded from it keeping its root
// element only (as fw::XmlDocument::KeepRootOnly leaves it). Raises what
// doc.LoadFile(path) and then read() would: a document that is not well-formed
// raises its fault, whatever its tracks hold, else a damaged track its own. The
// progress bar's maximum is the number of tracks as the text's first tracks let it
// be foreseen, and the number read at the end. With trackFault given, a well-formed
// document's damaged track does not raise: its fault is put there, and the result is
// null (doc keeps the root element). The records hold recordFields only.
std::unique_ptr<fw::Dictionary> readFile(fw::XmlDocument& doc, const QString& path,
                                         ProgressSheetGuard* progress,
                                         const TrackSink& onTrack = {},
                                         std::exception_ptr* trackFault = nullptr,
                                         RecordFields recordFields = kAllFields);
// What every read of a playlist document from its file keeps to (readFile, and the
// reads of a document's root element alone). A playlist of 200,000 tracks, each with
// every attribute set (titles, loops, markers, adjustments: the benchmarks' playlist),
// is a document of 140 MB, some 700 bytes a track. A document from 512 MiB on (more
// than 700,000 such tracks, over three and a half times the largest playlist the
// benchmarks open) or holding a tag from 4 MiB on (some 6,000 times such a track's)
// is no playlist the program writes: it is refused at once, or after a read of at most
// 4 MiB of the tag, in that much memory, as a damaged document is. A read begun while a
// StopReadsOnQuit lives ends once stopReads() has been called (fw::XmlReader::Stopped).
inline constexpr size_t kMostDocumentBytes = size_t{512} << 20;
inline constexpr size_t kMostTagBytes = size_t{4} << 20;
fw::XmlBounds readBounds();

// A quit asked while the start reads its playlists (SIGTERM, SIGINT, SIGHUP) ends that
// reading, which no event loop runs beside: stopReads() (from a signal handler too:
// it only sets a flag) ends every read begun while a StopReadsOnQuit lived before its
// next window, and such reads begun later at once. Nothing is then read, kept aside or
// made; readsStopped() says so. stopReads(false) takes the stop back (tests).
void stopReads(bool stop = true);
bool readsStopped();
class StopReadsOnQuit {
 public:
  StopReadsOnQuit();
  ~StopReadsOnQuit();
  StopReadsOnQuit(const StopReadsOnQuit&) = delete;
  StopReadsOnQuit& operator=(const StopReadsOnQuit&) = delete;
};

// The same from the document's text.
std::unique_ptr<fw::Dictionary> readText(fw::XmlDocument& doc, const QByteArray& utf8,
                                         const QString& absolutePath, ProgressSheetGuard* progress,
                                         const TrackSink& onTrack = {});

// The saved document of every row of list (in list order) and dic: the text
// that is written to index.xml, as UTF-8. Raises KeyNotFoundException when
// dic lacks "id", "name" or a row's ".bass"/".treble".
struct Text {
  QByteArray utf8;
  QString text() const { return QString::fromUtf8(utf8); }
};
Text text(const fw::Dictionary& dic, const ListedTracks& list, ProgressSheetGuard* progress);
// The same text handed to sink a piece at a time as it is made (never held whole),
// the pieces in order: what a save writes. *head gets the document's start
// (documentStart) before any piece is handed on. Raises as text does, possibly after
// some pieces have been handed on; what sink raises reaches the caller.
// between (may be empty) runs before each row is read, given the row; it is the one
// place where other work may run (another fiber, the event loop), and what it raises
// ends the write.
using TextSink = std::function<void(const char* utf8, qsizetype size)>;
using RowHook = std::function<void(int row)>;
void write(const fw::Dictionary& dic, const ListedTracks& list, ProgressSheetGuard* progress,
           const TextSink& sink, QByteArray* head, const RowHook& between = {});
// The XML declaration and the root element's start tag of dic's document of `rows` rows
// (closed with " />" when there are none).
QByteArray documentStart(const fw::Dictionary& dic, int rows);

// The root element with id, name and the fixed columns.
fw::XmlNode appendRoot(fw::XmlDocument& doc, const QString& id, const QString& name);

// Appends the track element of list row `row`. In the saved layout `path`
// follows `id` and `bookmark` follows `loop5out`; in the export layout
// `bookmark` (always empty) and `path` (= exportPath) follow `treble`.
void appendTrack(fw::XmlNode root, const fw::Dictionary& dic, const ListedTracks& list, int row,
                 bool exportLayout, const QString& exportPath = QString());

}  // namespace playlistDocument

namespace general {
// Reads general::currentPlaylist into a new general::currentPlaylistDic. The
// new dictionary replaces the old one only when the whole read succeeded.
// The open playlist's own document keeps only its root element once it has
// been read or saved (its tracks live in the dictionary and the list).
void parseXMLtoDic();
}  // namespace general
