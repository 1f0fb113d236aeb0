#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

struct sqlite3;

namespace fw {

// Rows of one query, read in full: column names and the values of each row.
struct RecordSet {
  QStringList columns;
  QList<QVariantList> rows;

  bool empty() const { return rows.isEmpty(); }
  int columnIndex(const QString& name) const;
  // The value of a named column in row 'row'; an invalid QVariant when the
  // column or the row does not exist.
  QVariant field(int row, const QString& name) const;
};

// The framework's SQLite database: one connection to one file.
//
// Every statement takes its values as bound parameters ('?' placeholders);
// no caller ever pastes a value into SQL text. The error state reflects the
// last statement run (Error / ErrorMessage), as the callers test it after
// the statement rather than through a result.
//
// Thread contract: GUI thread only, like all system code.
class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void setDatabaseFile(const QString& path) { mPath = path; }

  // Creates the file (and opens it). False when it cannot be created.
  bool CreateDatabaseFile();
  // Opens an existing file; never creates one. False when it cannot be opened.
  bool Connect();
  void Close();
  bool isConnected() const { return mDb != nullptr; }

  // Runs one statement with bound parameters; the result goes to Error().
  void SQLExecute(const QString& sql, const QVariantList& params = {});
  // Runs one query with bound parameters and returns all of its rows.
  RecordSet SQLSelect(const QString& sql, const QVariantList& params = {});
  // INSERT INTO table (columns...) VALUES (?...), every value bound.
  void InsertRecord(const QString& table, const QStringList& columns, const QVariantList& values);

  void Commit() { SQLExecute(QStringLiteral("COMMIT")); }
  void Rollback() { SQLExecute(QStringLiteral("ROLLBACK")); }

  bool Error() const { return mErrorCode != 0; }
  // True when the last error says the file is no usable SQLite database: not
  // one at all, or one whose structure is damaged.
  bool IsDamagedFile() const;
  const QString& ErrorMessage() const { return mErrorMessage; }

 private:
  bool open(int flags);
  bool run(const QString& sql, const QVariantList& params, RecordSet* out);
  void setError(int code, const QString& message);

  QString mPath;
  sqlite3* mDb = nullptr;
  int mErrorCode = 0;
  QString mErrorMessage;
};

}  // namespace fw
