#include "app/modPrefs.h"

#include <QFile>
#include <QHash>

#include <sys/stat.h>
#include <cstdio>

#include "app/modReusableMethods.h"
#include "platform/framework/DialogGateway.h"

namespace modPrefs {

std::unique_ptr<fw::Database> dbPrefs;
bool boolPrefsConnected = false;

namespace {

const QString kSelect = QStringLiteral("SELECT * FROM Prefs WHERE Tag = ?;");

// The store read whole for a ReadBatch: each tag's first row in the order a
// query by tag finds it (the table's), by its exact text.
struct Snapshot {
  QString path;
  QHash<QString, QVariant> values;
};
std::optional<Snapshot> gSnapshot;

// Set once a failing read has told the user; the start-up reads every tag in
// a row, and one message says all there is to say.
bool readFailureShown = false;

void reportReadFailure(const QString& text) {
  if (readFailureShown) {
    return;
  }
  readFailureShown = true;
  fw::MessageBox(text);
}

// Whether anything stands at path, a link to nothing included.
bool present(const QString& path) {
  struct stat info = {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// Whether what stands at path (a link followed) is a regular file: the only
// thing opened as the store. A folder, a FIFO (whose open or read would wait
// for a writer), a device, or a link to nothing (which SQLite would create
// wherever it points) is not.
bool regularFile(const QString& path) {
  struct stat info = {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the connected store lacks the preferences table (an empty file
// reads as a database without tables). False when the question fails (a
// locked store): that is no damage.
bool lacksPrefsTable(fw::Database& db) {
  const fw::RecordSet rs = db.SQLSelect(
      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'Prefs';"));
  return !db.Error() && rs.empty();
}

// Moves a store that cannot serve as one (no database, no preferences table,
// no regular file) out of the way, under a name that no earlier damaged store
// holds ("prefs.damaged", "prefs.damaged-2", ...), so that a fresh store can
// take its place and nothing of it is lost; a link is moved as a link. Tells
// the user once. False when it could not be moved.
bool setDamagedStoreAside(const fw::FolderItem& file) {
  const fw::FolderItem folder = file.Parent();
  const QByteArray from = QFile::encodeName(file.NativePath());
  for (int n = 1; n <= 1000; ++n) {
    const QString name = file.Name() + QStringLiteral(".damaged") +
                         (n == 1 ? QString() : QLatin1Char('-') + QString::number(n));
    const fw::FolderItem aside = folder.Child(name);
    if (present(aside.NativePath())) {
      continue;
    }
    if (::rename(from.constData(), QFile::encodeName(aside.NativePath()).constData()) == 0) {
      modReusableMethods::debug(QStringLiteral("Damaged preferences kept as: ") +
                                aside.NativePath());
      fw::MessageBox(
          QStringLiteral(
              "The preferences file is damaged and could not be read. Cantavo starts with "
              "the default preferences; the damaged file has been kept as:\n") +
          aside.NativePath());
      return true;
    }
    if (present(aside.NativePath())) {
      continue;  // taken in the meantime
    }
    break;
  }
  modReusableMethods::debug(QStringLiteral("Could not set the damaged preferences aside: ") +
                            file.NativePath());
  return false;
}

}  // namespace

bool connectPrefsDB(const fw::FolderItem& file, const QString& key) {
  Q_UNUSED(key);  // every caller passes "": the store is never encrypted
  if (boolPrefsConnected) {
    return true;
  }
  dbPrefs = std::make_unique<fw::Database>();
  dbPrefs->setDatabaseFile(file.IsValid() ? file.NativePath() : QString());
  if (file.IsValid() && present(file.NativePath())) {
    // A store that is no database, an empty file, one without the table, or
    // anything that is no regular file would fail every read and write of
    // every run: it goes aside and a fresh store with the defaults replaces
    // it. Any other failure (the store cannot be opened now) leaves it be.
    bool damaged = !regularFile(file.NativePath());
    if (!damaged) {
      boolPrefsConnected = dbPrefs->Connect();
      damaged = boolPrefsConnected ? lacksPrefsTable(*dbPrefs) : dbPrefs->IsDamagedFile();
      if (boolPrefsConnected && !damaged) {
        return true;
      }
      dbPrefs->Close();
      boolPrefsConnected = false;
    }
    if (!damaged || !setDamagedStoreAside(file)) {
      return false;
    }
  }
  if (!dbPrefs->CreateDatabaseFile()) {
    boolPrefsConnected = false;
    return false;
  }
  if (!dbPrefs->Connect()) {
    boolPrefsConnected = false;
    return false;
  }
  boolPrefsConnected = true;
  if (createPrefsDB()) {
    return true;
  }
  closePrefsDB();
  return false;
}

bool createPrefsDB() {
  if (!boolPrefsConnected) {
    return false;
  }
  dbPrefs->SQLExecute(QStringLiteral(
      "CREATE TABLE Prefs (ID INTEGER NOT NULL, Tag TEXT, Value TEXT, PRIMARY KEY(ID));"));
  return !dbPrefs->Error();
}

void closePrefsDB() {
  gSnapshot.reset();
  if (boolPrefsConnected) {
    dbPrefs->Close();
    boolPrefsConnected = false;
  }
}

ReadBatch::ReadBatch(const fw::FolderItem& file) {
  gSnapshot.reset();
  // A store that cannot be connected or read whole is left to the reads by
  // tag, which show its failure.
  if (!connectPrefsDB(file, QString())) {
    return;
  }
  const fw::RecordSet rs = dbPrefs->SQLSelect(QStringLiteral("SELECT * FROM Prefs;"));
  const int tag = rs.columnIndex(QStringLiteral("Tag"));
  const int value = rs.columnIndex(QStringLiteral("Value"));
  if (dbPrefs->Error() || tag < 0 || value < 0) {
    return;
  }
  Snapshot snapshot{file.NativePath(), {}};
  for (const QVariantList& row : rs.rows) {
    if (row[tag].isNull()) continue;  // no tag matches a row without one
    const QString name = row[tag].toString();
    if (!snapshot.values.contains(name)) {  // the first row of a tag answers, as by query
      snapshot.values.insert(name, row[value]);
    }
  }
  gSnapshot = std::move(snapshot);
}

ReadBatch::~ReadBatch() { gSnapshot.reset(); }

std::optional<QString> prefsTryRead(const QString& tag, const fw::FolderItem& file,
                                    const QString& key) {
  if (gSnapshot && boolPrefsConnected && gSnapshot->path == file.NativePath()) {
    readFailureShown = false;
    const auto found = gSnapshot->values.constFind(tag.toLower());
    return found == gSnapshot->values.constEnd() ? QString() : found->toString();
  }
  if (!connectPrefsDB(file, key)) {
    closePrefsDB();
    reportReadFailure(QStringLiteral("Error connecting to DB"));
    return std::nullopt;
  }
  const fw::RecordSet rs = dbPrefs->SQLSelect(kSelect, {tag.toLower()});
  if (dbPrefs->Error()) {
    const QString message = QStringLiteral("DB Error: ") + dbPrefs->ErrorMessage();
    closePrefsDB();
    reportReadFailure(message);
    return std::nullopt;
  }
  readFailureShown = false;
  if (rs.empty()) {
    return QString();
  }
  return rs.field(0, QStringLiteral("Value")).toString();
}

QString prefsRead(const QString& tag, const fw::FolderItem& file, const QString& defaultValue,
                  const QString& key) {
  const std::optional<QString> value = prefsTryRead(tag, file, key);
  return value && !value->isEmpty() ? *value : defaultValue;
}

bool prefsWrite(const QString& tag, const QString& value, const fw::FolderItem& file,
                const QString& key) {
  return prefsWriteAll({{tag, value}}, file, key);
}

bool prefsWriteAll(const std::vector<std::pair<QString, QString>>& values,
                   const fw::FolderItem& file, const QString& key, int* failedAt) {
  if (failedAt) {
    *failedAt = -1;
  }
  gSnapshot.reset();
  if (!connectPrefsDB(file, key)) {
    closePrefsDB();
    return false;
  }
  dbPrefs->SQLExecute(QStringLiteral("BEGIN TRANSACTION"));
  if (dbPrefs->Error()) {
    closePrefsDB();
    return false;
  }
  auto fail = [&](int at) {
    if (failedAt) {
      *failedAt = at;
    }
    dbPrefs->Rollback();
    closePrefsDB();
    return false;
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const QString lower = values[i].first.toLower();
    const fw::RecordSet rs = dbPrefs->SQLSelect(kSelect, {lower});
    if (!dbPrefs->Error()) {
      if (!rs.empty()) {
        dbPrefs->SQLExecute(QStringLiteral("UPDATE Prefs SET Tag=?, Value=? WHERE ID=?;"),
                            {lower, values[i].second, rs.field(0, QStringLiteral("ID"))});
      } else {
        dbPrefs->InsertRecord(QStringLiteral("Prefs"),
                              {QStringLiteral("Tag"), QStringLiteral("Value")},
                              {lower, values[i].second});
      }
    }
    if (dbPrefs->Error()) {
      return fail(static_cast<int>(i));
    }
  }
  // A commit that fails (a full disk, a locked file) leaves nothing written.
  dbPrefs->Commit();
  if (dbPrefs->Error()) {
    return fail(-1);
  }
  return true;
}

}  // namespace modPrefs
