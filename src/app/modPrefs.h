#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/framework/Database.h"
#include "platform/framework/FolderItem.h"

// The preferences store: one SQLite file "prefs" with the table
//   CREATE TABLE Prefs (ID INTEGER NOT NULL, Tag TEXT, Value TEXT, PRIMARY KEY(ID));
// one row per tag, tags kept in lower case, values as text (empty = no value).
// Every statement takes its values as bound parameters.
//
// The connection opens lazily on the first read or write and stays open for
// the run; a failure closes it and the next call connects again. A store file
// that is no database (or a damaged one) is kept aside as "prefs.damaged"
// (or "prefs.damaged-2", ...), a fresh store takes its place, and the user is
// told once. GUI thread only.
namespace modPrefs {

extern std::unique_ptr<fw::Database> dbPrefs;
extern bool boolPrefsConnected;

bool connectPrefsDB(const fw::FolderItem& file, const QString& key);
bool createPrefsDB();
void closePrefsDB();

// The stored value of the tag, or the default when it has none or the store
// cannot be read. A store that cannot be read shows one message box for the
// whole run of failing reads (not one per tag); a read that works again
// re-arms it.
QString prefsRead(const QString& tag, const fw::FolderItem& file, const QString& defaultValue,
                  const QString& key);

// The stored value of the tag (the empty text when it has none), or nothing
// when the store cannot be read; the failure is shown as prefsRead shows it.
std::optional<QString> prefsTryRead(const QString& tag, const fw::FolderItem& file,
                                    const QString& key);

// While one lives, reads of its store are answered from one reading of the
// whole store, made when it was created (the start-up reads every tag in a
// row): the same answers as a query per tag gives. Any write or close ends
// it early, and a store that cannot be read whole is read tag by tag as
// without it, failures shown as ever. One at a time.
class ReadBatch {
 public:
  explicit ReadBatch(const fw::FolderItem& file);
  ~ReadBatch();
  ReadBatch(const ReadBatch&) = delete;
  ReadBatch& operator=(const ReadBatch&) = delete;
};

// Stores the value under the tag in a transaction of its own; True when it
// was committed.
bool prefsWrite(const QString& tag, const QString& value, const fw::FolderItem& file,
                const QString& key);

// Stores every (tag, value) pair, in order, in one transaction: all of them
// are committed or none is. True when committed; otherwise *failedAt (when
// given) is the index of the pair whose write failed, or -1 when connecting,
// beginning or committing failed.
bool prefsWriteAll(const std::vector<std::pair<QString, QString>>& values,
                   const fw::FolderItem& file, const QString& key, int* failedAt = nullptr);

}  // namespace modPrefs
