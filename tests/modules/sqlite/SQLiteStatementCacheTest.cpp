/*
 * Runs SQL against a real database file to check how a connection reuses prepared statements. The
 * helpers fetch a statement by its SQL text from the connection's cache and hand it, with the
 * parameters, to a short-lived wrapper that runs it or collects its rows. Repeating the same text
 * therefore exercises reuse across schema changes and failed uses, while varying the text tests
 * the cache's limit.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "RunApp.h"
#include "modules/SQLite/SQLiteConnection.h"
#include "modules/SQLite/SQLiteErrors.h"
#include "modules/SQLite/SQLiteStatement.h"

namespace orvanta {
namespace {

class SQLiteStatementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::makeTemporaryFolder();
    connection_ = std::make_unique<SQLiteConnection>(folder_, "cache.db", folder_ + "/tmp");
  }
  void TearDown() override {
    // The connection goes first, so the database is closed before its files are removed.
    connection_.reset();
    std::filesystem::remove_all(folder_);
  }

  sqlite3* db() { return connection_->get(); }
  void execute(const std::string& sql, const ScriptArray& params = {}) {
    SQLiteStatement(db(), connection_->statements().get(db(), sql), params).run();
  }
  ScriptRecords query(const std::string& sql, const ScriptArray& params = {}) {
    return SQLiteStatement(db(), connection_->statements().get(db(), sql), params).rows();
  }
  // Walks SQLite's own list for the connection, so a statement dropped from the cache but never
  // finalized would still be counted.
  int preparedStatements() {
    int count = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db(), nullptr); s; s = sqlite3_next_stmt(db(), s))
      ++count;
    return count;
  }

  std::string folder_;
  std::unique_ptr<SQLiteConnection> connection_;
};

TEST_F(SQLiteStatementCacheTest, AKeptStatementFollowsTheSchema) {
  const std::string select = "SELECT * FROM t";
  execute("CREATE TABLE t (a)");
  execute("INSERT INTO t VALUES (1)");
  EXPECT_EQ(query(select).keys, (std::vector<std::string>{"a"}));
  // Held only to compare addresses: the same pointer after the ALTER shows that the cache kept its
  // entry.
  sqlite3_stmt* kept = connection_->statements().get(db(), select);

  execute("ALTER TABLE t ADD COLUMN b");
  EXPECT_EQ(query(select).keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(connection_->statements().get(db(), select), kept);

  execute("DROP TABLE t");
  EXPECT_THROW(query(select), ModuleError);
  execute("CREATE TABLE t (c)");
  execute("INSERT INTO t VALUES (1)");
  EXPECT_EQ(query(select).keys, (std::vector<std::string>{"c"}));

  // Of columns that share a name, the last one's value stays.
  EXPECT_EQ(query("SELECT 1 AS z, 2 AS y, 3 AS z"),
            (ScriptRecords{{"y", "z"}, {std::int64_t{2}, std::int64_t{3}}, 1, {}}));
}

TEST_F(SQLiteStatementCacheTest, AFailedUseLeavesTheStatementReusableAndUnlocked) {
  const std::string insert = "INSERT INTO t (x) VALUES (?)";
  execute("CREATE TABLE t (x UNIQUE)");
  execute(insert, {"one"});
  // Three different failures on one cached INSERT: a duplicate in the UNIQUE column, a missing
  // parameter and a dictionary as a value. The insert of "two" then has to work, giving two rows.
  EXPECT_THROW(execute(insert, {"one"}), ModuleError);
  EXPECT_THROW(execute(insert, {}), ModuleError);
  EXPECT_THROW(execute(insert, {ScriptDictionary{}}), ModuleError);
  execute(insert, {"two"});
  EXPECT_EQ(query("SELECT x FROM t ORDER BY x").count, 2u);

  // Nothing of those uses holds a lock: another connection may write at once.
  SQLiteConnection other(folder_, "cache.db", folder_ + "/tmp");
  // With no wait, a lock still held would fail the insert at once with SQLITE_BUSY.
  sqlite3_busy_timeout(other.get(), 0);
  EXPECT_EQ(
      sqlite3_exec(other.get(), "INSERT INTO t (x) VALUES ('three')", nullptr, nullptr, nullptr),
      SQLITE_OK)
      << sqlite3_errmsg(other.get());
}

TEST_F(SQLiteStatementCacheTest, KeepsABoundedNumberAndClosesWithTheConnection) {
  execute("PRAGMA journal_mode=WAL");
  execute("CREATE TABLE t (x)");
  // The number changes the SQL text, so this asks for 200 distinct statements.
  for (int i = 0; i < 200; ++i) query("SELECT x, " + std::to_string(i) + " FROM t");
  EXPECT_LE(preparedStatements(), 64);
  query("SELECT x FROM t WHERE x = '" + std::string(8192, 'y') + "'");
  EXPECT_LE(preparedStatements(), 65);

  // The journal goes when the last connection really closes; a statement left behind would keep
  // the connection open.
  ASSERT_TRUE(std::filesystem::exists(folder_ + "/cache.db-wal"));
  connection_.reset();
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/cache.db-wal"));
}

}  // namespace
}  // namespace orvanta
