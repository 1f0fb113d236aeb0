#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace fw {
class FolderItem;
class XmlDocument;
}  // namespace fw

class ProgressSheetGuard;

// Opening and saving the working playlist. GUI thread only; each call runs to
// its end, showing the progress sheet, and tells failures in message boxes.
namespace general {

// Opens a playlist: a package folder name of the library, or while the
// library migration runs, a file name in the older "Playlists" folder.
// True when it opened; on failure the message has been shown and the open
// playlist is as it was.
bool loadPlaylist(const QString& name);
// Opens index.xml of package `name` in the library folder.
bool loadPlaylistNew(const QString& name);
// Saves the open playlist to general::currentPlaylistFile (sheet shown);
// false when the file could not be written (the message has been shown).
bool savePlaylist();
// Writes the track list and the dictionary to target as index.xml; false
// when it could not be written.
bool savePlaylistNew(const fw::FolderItem& target);

}  // namespace general

namespace playlistStorage {

// The folder name of the working package in the library folder: the open
// playlist of the older layout and the one a new playlist replaces.
inline const QString kWorkingPackage = QStringLiteral("playlist.cvpp");
// Opens the document f as the working playlist. The document is read into a
// fresh dictionary and committed (document, file, dictionary, track list,
// clean flag) only after the whole read succeeded; on any failure the open
// playlist stays exactly as it was and the message is shown. True on success.
bool openDocument(const class fw::FolderItem& f);

// Writes the track list and the dictionary to target as index.xml (savePlaylistNew
// without its sheet and message): the file is replaced only once it is whole, doc
// keeps the root element written, and a save of the open playlist's file settles its
// journal. between(row) runs before rows are read, as playlistDocument::write says.
// False when the file could not be written; raises what the document's writer raises.
// With `flush`, the file's flush to the disk is handed to it (streamToFile's Flush);
// `settleBetween` runs while the journal's settling reads the playlist (settleJournal's
// `between`), and `flush` runs its waits for the disk too (its `away`).
bool writeDocument(const fw::FolderItem& target, fw::XmlDocument& doc, ProgressSheetGuard* sheet,
                   const std::function<void(int)>& between,
                   const std::function<bool(const std::function<void()>&)>& flush = {},
                   const std::function<bool()>& settleBetween = {});

// Saves the open playlist as savePlaylist does, on the window's turns: a first turn
// now, and while the playlist is large, more turns after the event loop has had its
// own, each a few milliseconds long, with no sheet. A playlist of up to 256 rows is
// written whole in the first turn, before this returns; every flush to the disk (the
// file's, the journal's, the folders') runs on a thread of its own while the window has
// turns, so no save ends before this returns. The file is replaced only once it
// is whole, so a kill meanwhile leaves the document before (the package's journal
// keeps the unit); the journal is settled once it is. When the playlist changes
// between two turns (its dictionary, its rows, the search), the save starts over
// shortly after. A save that writes the playlist as it stands clears
// general::boolDirty; one that fails leaves it set and tells the user. Nothing is
// saved while a search shows only some rows (the next save point saves). Any
// savePlaylistNew first ends a save still running (it writes everything this would),
// and so does the next saveInTurns.
void saveInTurns();
// Whether a save in turns is still under way, or is to start over after a change.
bool savingInTurns();
// Ends a save in turns that is still under way (its unfinished file goes).
void cancelSaveInTurns();
// The track list's rows changed in a way the dictionary does not show (sorted, moved,
// replaced): a save in turns starts over.
void rowsChanged();

// Settles the open package's journal (importJournal::settle) against the
// open playlist, which must be what its document holds on disk (just opened
// or saved): the files it no longer lists go, except, with
// `keepClipboardMedia`, those the track clipboard still takes from it. `between` and
// `away`: as importJournal::settle's. With `fromRows`, the document was written from the
// track list's rows: a file only tracks without a row name (an import's, not listed
// yet) stays journaled.
void settleJournal(bool keepClipboardMedia, const std::function<bool()>& between = {},
                   const std::function<bool(const std::function<void()>&)>& away = {},
                   bool fromRows = false);

// While one lives, openDocument logs its failures without showing them: the
// caller tells the user itself. GUI thread only.
class QuietLoadErrors {
 public:
  QuietLoadErrors();
  ~QuietLoadErrors();
  QuietLoadErrors(const QuietLoadErrors&) = delete;
  QuietLoadErrors& operator=(const QuietLoadErrors&) = delete;

 private:
  bool mWas;
};

// A playlist document as the playlists list reads it: its root element (doc holds
// that only, and knows the file it was read from) and, when it was read whole, what
// opening it takes.
struct ListedDocument {
  std::shared_ptr<fw::XmlDocument> doc;
  QString path;
  std::shared_ptr<struct ReadTracks> tracks;  // null when only the root was kept
};
// Reads the playlist document at path (once, building no tree): its root element,
// and when `whole` its tracks too, for the open that may follow. Raises
// fw::XmlException when the document is not well-formed; a damaged track does not
// raise here (the open that takes the read reports it).
ListedDocument readListed(const QString& path, bool whole);
// Start-up reads the library's first playlist whole while the main window is being
// built: readAhead(path) starts readListed(path, true) on a thread of its own (unless a
// read of path ahead is already there, which it keeps), and the next readListed of path
// takes what it read, provided the file has not changed since (else, or when that read
// failed, it reads the file itself). dropReadAhead waits for that read and lets go of
// what it read; readListed of another document drops it too.
// What the thread reads is its own until it is taken: no other state is touched.
void readAhead(const QString& path);
void dropReadAhead();
// Hands the read of a document that is about to be opened to openDocument, which
// takes it instead of reading the file again when it opens that same file unchanged
// (the library reader reads the first playlist for its name, and start-up then opens
// it). The next openDocument drops it in any case.
void keepParsed(ListedDocument listed);

// True when package is a folder of its own and its index.xml a regular file,
// neither of them a link: the library never reads or writes through a link
// out of it.
bool isOwnPackage(const fw::FolderItem& package);

// True when the package is one of its own (isOwnPackage) whose index.xml
// reads whole as a playlist (nothing is changed, nothing is shown).
bool packageReadable(const fw::FolderItem& package);

// Renames a package that cannot be read to a name beside it that is no
// package ("<name>.damaged", "<name>.damaged 2", ...), so that nothing
// replaces or deletes it and the user finds it next to the others. The new
// path, or an empty text when the rename failed.
QString keepAside(const fw::FolderItem& package);

// The message shown when a playlist document cannot be read.
extern const QString kLoadError;
}  // namespace playlistStorage
