#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

#include "app/trackFields.h"

namespace fw {
class Dictionary;
class FolderItem;
class ListBox;
}  // namespace fw

// The track clipboard of the track list: copy, cut, paste, delete and select
// all on the list's rows and the playlist dictionary. The clipboard is a
// dictionary of the playlist dictionary's shape: per track a fresh key K (no
// full stop) holding the title, K + ".playlistfolder" just before it (the
// path of the package folder the track came from) and K + each of the 28
// record fields just after it. Markers are not carried.
//
// These work on what they are given; the main window's commands
// (frmNewMainClipboard.cpp) add the shared state, the player and the dialogs.
// GUI thread only; they give cooperative threads a turn between tracks while
// they only read, never while the list and the dictionary disagree.
namespace trackClipboard {

// The fields a record carries after the title, in record order; also the
// order in which a paste appends them and cut and delete remove them.
extern const std::array<trackFields::Field, 28> kRecordFields;

// The selected rows, top to bottom.
std::vector<int> selectedRows(const fw::ListBox& list);

// How many tracks the clipboard `clip` holds (its keys without a full stop).
int trackCount(const fw::Dictionary& clip);

// A new clipboard holding the tracks `ids` of dic in that order, each under a
// fresh key, with `packageFolder` as their source. Raises
// KeyNotFoundException when a track lacks one of its fields.
std::shared_ptr<fw::Dictionary> record(const fw::Dictionary& dic, const QStringList& ids,
                                       const QString& packageFolder);

// Copy: the selected rows' tracks, top to bottom; nullptr (nothing changes)
// when no row is selected.
std::shared_ptr<fw::Dictionary> copy(const fw::ListBox& list, const fw::Dictionary& dic,
                                     const QString& packageFolder);

// Cut: records the tracks of `rows` (the selected rows, as selectedRows gives
// them) as copy does (their order kept), then removes their rows in one batch
// and their title and 28 field entries (markers stay under the old
// identifier, unsaved). No file is touched: their files in the package are
// named in its journal (importJournal), which removes them once neither a
// saved document nor the clipboard takes them. nullptr when `rows` is empty. A
// track lacking a field raises KeyNotFoundException before anything is removed.
std::shared_ptr<fw::Dictionary> cut(fw::ListBox& list, const std::vector<int>& rows,
                                    fw::Dictionary& dic, const QString& packageFolder);

struct PasteResult {
  bool ran = false;        // the clipboard held entries
  bool completed = false;  // every key was treated (no failure stopped it)
  int appended = 0;        // tracks appended (rows and entries)
  QStringList skipped;     // titles of the tracks left out: no media, or a copy failed
  QStringList noSpace;     // those of skipped whose copy found the disk full
  bool stopped = false;    // a quit cut the copies short: the tracks whose copies were
                           // not made are left out, and not among skipped
};

// Paste: appends each track of the clipboard (its keys without a full stop,
// in order) under a new identifier free in dic, its row at the end of the
// list. A track without a bookmark gets its own copy of its media file,
// taken from its source package's Media folder (never through a link that
// leads out of that package) into `packageFolder`'s Media folder (created
// when needed, and refused when it leads out of the package) under a new
// unique name; when the source is missing or the copy fails, the track is
// left out and no partial file stays. Each copy is named in the package's
// journal (importJournal) before it is written, so that it goes at the next
// open unless a saved document lists it. A failure raised on the way ends
// the paste; what was appended stays, rows included.
PasteResult paste(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
                  const fw::Dictionary& clipboard);

// Delete: removes the selected tracks (their rows in one batch, their title
// and 28 field entries) and names the files they keep in `packageFolder`'s
// Media folder in the package's journal (importJournal): the next save of the
// playlist removes those it no longer lists, and keeps one that a remaining
// track still names (a kill before it leaves the old document with every
// file). It reads none of the other tracks. A file that a track of `clipboard` (when given) takes
// from this package is first kept in a folder under `temp`, which the clipboard then names; failing
// that, it stays in Media while the clipboard takes it. A link in Media is removed, never followed;
// a Media folder that leads out of the package loses nothing. Files outside the package (bookmarked
// tracks) are never touched. Returns the number of tracks removed.
int remove(fw::ListBox& list, fw::Dictionary& dic, const QString& packageFolder,
           fw::Dictionary* clipboard, const fw::FolderItem& temp);

// The file names in its package's Media folder of each track of the record
// `clip` (those held by a bookmark have none there).
QStringList packageFilesOf(const fw::Dictionary& clip);

// The file names in the Media folder of `packageFolder` that the track
// clipboard takes its tracks' media from.
QSet<QString> mediaTakenFrom(const QString& packageFolder);

// Selects every row.
void selectAll(fw::ListBox& list);

// Where row `row` stands once the rows `removed` (ascending) are gone; -1
// when it is one of them.
int rowAfterRemoval(int row, const std::vector<int>& removed);

// Before the working package is replaced (a new playlist, an import): the
// clipboard's tracks that take their media from `working` get them kept in
// a folder under the data folder's Temp, so a later paste still finds them.
void keepClipboardMedia(const fw::FolderItem& working);

// `clip` becomes the clipboard (general::clipboardPlaylist). The folders in
// which media were kept for the clipboard it replaces go, unless the new one
// takes its media from them or someone else still holds the old one.
void replaceClipboard(std::shared_ptr<fw::Dictionary> clip);

// The package folder of the open playlist (the folder of its index.xml), as
// the clipboard names it.
QString openPackageFolder();

}  // namespace trackClipboard
