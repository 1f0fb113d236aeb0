/*
 * Tests fw::Database against real SQLite files, each in a temporary folder of its own. Failed
 * statements are reported through Error and ErrorMessage rather than thrown, so the checks ask for
 * them afterwards. CreateDatabaseFile leaves the connection open, ready for statements without a
 * Connect.
 */
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include "platform/framework/Database.h"

namespace {

TEST(Database, ConnectNeverCreatesAFile) {
  QTemporaryDir dir;
  fw::Database db;
  db.setDatabaseFile(dir.filePath("missing"));
  EXPECT_FALSE(db.Connect());
  EXPECT_TRUE(db.Error());
  EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

TEST(Database, ConnectRefusesAFileThatIsNoDatabase) {
  QTemporaryDir dir;
  // SQLite does not look at the content until first use, so Connect must read something to notice
  // that these 4096 bytes are no database.
  fixtures::writeFile(dir.filePath("junk"), QByteArray(4096, 'x'));
  fw::Database db;
  db.setDatabaseFile(dir.filePath("junk"));
  EXPECT_FALSE(db.Connect());
  EXPECT_FALSE(db.isConnected());
}

TEST(Database, BoundValuesAreStoredUnchanged) {
  QTemporaryDir dir;
  fw::Database db;
  db.setDatabaseFile(dir.filePath("db"));
  ASSERT_TRUE(db.CreateDatabaseFile());
  EXPECT_TRUE(QFile::exists(dir.filePath("db")));
  db.SQLExecute("CREATE TABLE t (ID INTEGER NOT NULL, Tag TEXT, Value TEXT, PRIMARY KEY(ID));");
  ASSERT_FALSE(db.Error()) << db.ErrorMessage().toStdString();

  // Pasted into the statement, this text would close the quote and drop the table; coming back
  // unchanged shows it was bound as data.
  const QString hostile = "it's'); DROP TABLE t; --";
  db.InsertRecord("t", {"Tag", "Value"}, {QString("a'b"), hostile});
  ASSERT_FALSE(db.Error());
  const fw::RecordSet rs = db.SQLSelect("SELECT * FROM t WHERE Tag = ?", {QString("a'b")});
  ASSERT_FALSE(db.Error());
  ASSERT_EQ(rs.rows.size(), 1);
  EXPECT_EQ(rs.field(0, "Value").toString(), hostile);
  // ID was left out of the insert; SQLite numbers the first row 1.
  EXPECT_EQ(rs.field(0, "ID").toLongLong(), 1);
  EXPECT_FALSE(rs.field(0, "Nope").isValid());
  EXPECT_FALSE(rs.field(3, "Value").isValid());

  db.SQLExecute("SELEC nonsense");
  EXPECT_TRUE(db.Error());
  EXPECT_FALSE(db.ErrorMessage().isEmpty());
  db.SQLSelect("SELECT count(*) FROM t");
  EXPECT_FALSE(db.Error()) << "a good statement clears the error";
}

// A reader in another connection holds the file's lock for a moment: a write made
// meanwhile waits for it and is stored, where it used to fail "database is locked".
TEST(Database, AWriteWaitsForAReadersLockInsteadOfFailing) {
  QTemporaryDir dir;
  fw::Database writer;
  writer.setDatabaseFile(dir.filePath("db"));
  ASSERT_TRUE(writer.CreateDatabaseFile());
  writer.SQLExecute("CREATE TABLE t (Value TEXT)");
  ASSERT_FALSE(writer.Error());

  fw::Database reader;
  reader.setDatabaseFile(dir.filePath("db"));
  ASSERT_TRUE(reader.Connect());
  reader.SQLExecute("BEGIN");
  // A plain BEGIN takes no lock yet; this read takes the shared lock, which stays until Commit.
  reader.SQLSelect("SELECT count(*) FROM t");
  ASSERT_FALSE(reader.Error());
  std::thread release([&reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    reader.Commit();
  });
  writer.SQLExecute("INSERT INTO t VALUES ('kept')");
  // No ASSERT may stand between starting the thread and this join: returning with the thread still
  // joinable ends the whole program.
  release.join();
  EXPECT_FALSE(writer.Error()) << writer.ErrorMessage().toStdString();
  EXPECT_EQ(writer.SQLSelect("SELECT Value FROM t").rows.size(), 1);
}

TEST(Database, RollbackDropsTheTransaction) {
  QTemporaryDir dir;
  fw::Database db;
  db.setDatabaseFile(dir.filePath("db"));
  ASSERT_TRUE(db.CreateDatabaseFile());
  db.SQLExecute("CREATE TABLE t (v TEXT)");
  db.SQLExecute("BEGIN TRANSACTION");
  db.InsertRecord("t", {"v"}, {QString("x")});
  db.Rollback();
  EXPECT_TRUE(db.SQLSelect("SELECT * FROM t").empty());
  db.SQLExecute("BEGIN TRANSACTION");
  db.InsertRecord("t", {"v"}, {QString("y")});
  db.Commit();
  db.Close();
  // Reopening shows that the commit reached the file, which holds one row because x was rolled
  // back.
  ASSERT_TRUE(db.Connect());
  EXPECT_EQ(db.SQLSelect("SELECT * FROM t").rows.size(), 1);
}

}  // namespace
