/*
 * Runs SQL on one SQLite connection and turns result rows into Qt values. Creating a file replaces
 * any earlier connection, while connecting keeps one that is already open; statements then go
 * through a single routine that prepares, binds, steps and finalizes. Failures are not thrown:
 * their code and message stay in the object until a later operation overwrites them, and a
 * statement that succeeds clears them, so callers must check after each statement.
 */
#include "platform/framework/Database.h"

#include <sqlite3.h>

#include <QFile>

namespace fw {

// The first match wins when a result has several columns of the same name.
int RecordSet::columnIndex(const QString& name) const {
  for (int i = 0; i < columns.size(); ++i) {
    if (columns[i].compare(name, Qt::CaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

// An unknown column or a row out of range gives an invalid QVariant, which looks the same as a
// stored NULL.
QVariant RecordSet::field(int row, const QString& name) const {
  const int c = columnIndex(name);
  if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) {
    return {};
  }
  return rows[row][c];
}

namespace {
constexpr int kBusyTimeoutMs = 3000;
}

Database::~Database() { Close(); }

void Database::setError(int code, const QString& message) {
  mErrorCode = code;
  mErrorMessage = message;
}

bool Database::open(int flags) {
  Close();
  if (mPath.isEmpty()) {
    setError(SQLITE_CANTOPEN, QStringLiteral("no database file"));
    return false;
  }
  sqlite3* db = nullptr;
  const QByteArray path = QFile::encodeName(mPath);
  const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails; it carries the detailed message
    // and must still be closed. Without one, only the code can be described.
    setError(rc,
             db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_close(db);
    return false;
  }
  // Another process reading the file (a backup, a second copy of the program) holds
  // its lock for moments only: a write waits for it instead of failing "locked" and
  // being dropped.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  mDb = db;
  setError(0, {});
  return true;
}

bool Database::CreateDatabaseFile() {
  // An existing file is opened with its content kept, not emptied.
  if (!open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
    return false;
  }
  // SQLite creates the file lazily; make it exist now, as callers test it.
  SQLExecute(QStringLiteral("PRAGMA user_version"));
  return !Error();
}

bool Database::Connect() {
  if (mDb) {
    return true;
  }
  // Without the create flag, a missing file is an error rather than a new empty database.
  if (!open(SQLITE_OPEN_READWRITE)) {
    return false;
  }
  // Opening succeeds on any file; reading the schema proves it is a database.
  SQLSelect(QStringLiteral("SELECT count(*) FROM sqlite_master"));
  if (Error()) {
    const int code = mErrorCode;
    const QString message = mErrorMessage;
    Close();
    setError(code, message);
    return false;
  }
  return true;
}

bool Database::IsDamagedFile() const {
  // Extended codes keep the primary code in their low byte: 267 (SQLITE_CORRUPT_VTAB) & 0xFF is
  // 11, SQLITE_CORRUPT.
  const int primary = mErrorCode & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void Database::Close() {
  if (mDb) {
    sqlite3_close_v2(mDb);
    mDb = nullptr;
  }
}

bool Database::run(const QString& sql, const QVariantList& params, RecordSet* out) {
  if (!mDb) {
    setError(SQLITE_MISUSE, QStringLiteral("database not connected"));
    return false;
  }
  sqlite3_stmt* stmt = nullptr;
  const QByteArray text = sql.toUtf8();
  // The last argument would receive the text after the first statement; as it is null, only the
  // first statement of the text runs.
  int rc = sqlite3_prepare_v2(mDb, text.constData(), static_cast<int>(text.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    setError(rc, QString::fromUtf8(sqlite3_errmsg(mDb)));
    sqlite3_finalize(stmt);
    return false;
  }
  for (int i = 0; i < params.size(); ++i) {
    const QVariant& v = params[i];
    // SQLite numbers parameters from 1, the list from 0.
    const int index = i + 1;
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
               v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::UInt) {
      rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
    } else if (v.typeId() == QMetaType::Double) {
      rc = sqlite3_bind_double(stmt, index, v.toDouble());
    } else if (v.typeId() == QMetaType::QByteArray) {
      const QByteArray bytes = v.toByteArray();
      rc = sqlite3_bind_blob64(stmt, index, bytes.constData(),
                               static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
    } else {
      // Other types, dates and unsigned 64-bit numbers included, are stored as their text form.
      // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because this buffer is gone
      // before the statement steps.
      const QByteArray s = v.toString().toUtf8();
      rc = sqlite3_bind_text64(stmt, index, s.constData(), static_cast<sqlite3_uint64>(s.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    if (rc != SQLITE_OK) {
      setError(rc, QString::fromUtf8(sqlite3_errmsg(mDb)));
      sqlite3_finalize(stmt);
      return false;
    }
  }
  if (out) {
    // Names are taken before the first step, so a query that matches nothing still reports its
    // columns.
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c) {
      out->columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    }
  }
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // Without a receiver the rows are skipped, but stepping goes on to the end so that the
    // statement completes.
    if (!out) {
      continue;
    }
    const int n = sqlite3_column_count(stmt);
    QVariantList row;
    row.reserve(n);
    for (int c = 0; c < n; ++c) {
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          row << QVariant(static_cast<qint64>(sqlite3_column_int64(stmt, c)));
          break;
        case SQLITE_FLOAT:
          row << QVariant(sqlite3_column_double(stmt, c));
          break;
        case SQLITE_NULL:
          row << QVariant();
          break;
        case SQLITE_BLOB: {
          const void* p = sqlite3_column_blob(stmt, c);
          const int len = sqlite3_column_bytes(stmt, c);
          row << QVariant(QByteArray(static_cast<const char*>(p), len));
          break;
        }
        default: {
          // The text is fetched before its length: the fetch may convert the value to UTF-8, and
          // the length must count the converted bytes.
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          const int len = sqlite3_column_bytes(stmt, c);
          row << QVariant(QString::fromUtf8(p, len));
          break;
        }
      }
    }
    out->rows << row;
  }
  // An error can come after some rows were read; those rows are still in `out` when this returns
  // false.
  if (rc != SQLITE_DONE) {
    setError(rc, QString::fromUtf8(sqlite3_errmsg(mDb)));
    sqlite3_finalize(stmt);
    return false;
  }
  sqlite3_finalize(stmt);
  setError(0, {});
  return true;
}

void Database::SQLExecute(const QString& sql, const QVariantList& params) {
  run(sql, params, nullptr);
}

RecordSet Database::SQLSelect(const QString& sql, const QVariantList& params) {
  RecordSet rs;
  if (!run(sql, params, &rs)) {
    // Rows gathered before a failure are dropped. This empty set has no columns either, unlike the
    // result of a query that found nothing.
    return {};
  }
  return rs;
}

void Database::InsertRecord(const QString& table, const QStringList& columns,
                            const QVariantList& values) {
  QStringList marks;
  // The marks follow the columns, so a and b give "(a,b) VALUES (?,?)". With too few values the
  // unbound marks insert NULL; a surplus value fails at binding and nothing is inserted.
  for (qsizetype i = 0; i < columns.size(); ++i) {
    marks << QStringLiteral("?");
  }
  // Table and column names come from the program, never from outside input.
  const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
  run(sql, values, nullptr);
}

}  // namespace fw
