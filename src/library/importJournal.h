#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace fw {
class Dictionary;
class FolderItem;
}  // namespace fw

// The package's journal of the Media files that its saved document may not
// list yet, or no longer lists: the copies an import or a paste makes, and
// the files of tracks cut or deleted. Each name goes into the package's hidden
// journal file before the file is written (a copy) or before the document
// that no longer lists it is saved (a cut or delete), so that a kill at any
// moment leaves the old document with all its files, or the new one, and the
// journal names whatever lies in Media unlisted. After each save of the open
// playlist, and when the package is next opened, the journal is settled
// against the playlist as saved: its names the document lists are done with,
// those it does not list are removed from Media, unless the clipboard still
// takes its media from them (they stay named until it lets go).
//
// Only names the journal holds are ever touched. A journal proves all of its
// names when its first line is the stamp of the very package folder it lies
// in (written when the journal is made); one without (a package copied from
// elsewhere brings its journal along, under another folder's stamp) proves
// only the names of an import's copies (the digits of a track identifier, a
// full stop and the file type). GUI thread only.
namespace importJournal {

// The journal's name in the package folder.
inline const QString kFileName = QStringLiteral(".importing");

// True when name is a copy's name as the import makes it: 15 to 19 digits, a
// full stop and a type of letters and digits.
bool isCopyName(const QString& name);

// The first line of a journal made in `package` (the folder's device and
// file number); empty when the package is no folder of its own.
QByteArray stampOf(const fw::FolderItem& package);

class Journal {
 public:
  // Makes the journal of `package` (stamped), or takes the one there. A
  // journal that cannot be written is logged, and the work goes on without it.
  explicit Journal(const fw::FolderItem& package);
  ~Journal() = default;
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Whether names can be recorded (the package is a folder of its own).
  bool usable() const { return mUsable; }
  // Records `name` before the copy is written.
  void note(const QString& name);
  // Records `names` at once, on disk before it returns.
  void note(const QStringList& names);
  // Records `names` at once without waiting for the disk (a kill of the program
  // still leaves them recorded): flushNoted, or the save's flushJournal, waits for
  // them before anything that relies on them against a power loss.
  void noteUnflushed(const QStringList& names);
  // Waits until what was noted is on the disk; false when it could not be. Logs
  // nothing: any thread, while no other uses the journal.
  bool flushNoted() const;
  // The work is over. The journal itself is settled by the save of the
  // document that lists (or no longer lists) its names.
  void finish() {}

 private:
  bool append(const QByteArray& lines, bool sync);
  QString mPath;
  QByteArray mStamp;
  bool mUsable = false;
};

// Waits until the journal of `package` (if any) is on the disk, so that a document
// saved after it cannot outlive the names it records. Logs nothing: any thread.
void flushJournal(const fw::FolderItem& package);

// Settles the journal of `package` (if any) against `dic`, the playlist as its
// document now stands on disk: each name the journal proves that no track of
// dic names as its file, and that `keep` does not hold, is removed from
// Media (a link there goes itself, nothing it names is touched; a Media
// folder that is a link loses nothing); the journal then keeps only the names
// of `keep` it held, or goes. Returns the number of files removed. `between`, when
// given, runs every few thousand entries while dic is read (before anything is removed);
// when it returns false (dic may have changed meanwhile), the journal and Media are left
// as they are, for the next settle. `away`, when given, runs each wait for the disk (the
// folders' flushes) so that the window goes on meanwhile, and returns false when dic may
// have changed meanwhile: after the package's flush, that too leaves everything as it is.
// `written`, when given, gives those of the track identifiers it is handed that the
// document lists (it is written from rows, which lag behind dic while an import adds
// tracks): a name only tracks it does not list name is kept in the journal and in
// Media, for the save that lists it.
int settle(const fw::FolderItem& package, const fw::Dictionary& dic, const QSet<QString>& keep,
           const std::function<bool()>& between = {},
           const std::function<bool(const std::function<void()>&)>& away = {},
           const std::function<QSet<QString>(const QSet<QString>& trackIds)>& written = {});

// settle when the package is opened: nothing is kept.
int recover(const fw::FolderItem& package, const fw::Dictionary& dic);

}  // namespace importJournal
