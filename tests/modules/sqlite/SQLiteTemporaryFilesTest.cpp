#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "RunApp.h"
#include "modules/SQLite/SQLiteConnection.h"

namespace orvanta {
namespace {

// The files this process has open that are already removed from their folder, as SQLite's
// temporary files are from the moment they open.
std::vector<std::string> openRemovedFiles() {
  std::vector<std::string> paths;
  const std::string suffix = " (deleted)";
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    char target[4096];
    const ssize_t n = ::readlink(entry.path().c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    std::string path(target, static_cast<std::size_t>(n));
    if (path.size() > suffix.size() && path.ends_with(suffix))
      paths.push_back(path.substr(0, path.size() - suffix.size()));
  }
  return paths;
}

TEST(SQLiteTemporaryFiles, ASpillingSortAndATemporaryTableStayInTheGivenFolder) {
  const std::string root = testing::makeTemporaryFolder();
  const std::string temporary = root + "/tmp";  // not there yet
  {
    SQLiteConnection connection(root, "sort.db", temporary);
    sqlite3* db = connection.get();
    // About 4 MB of rows in no order, more than a sort keeps in memory before it spills.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (x);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 20000) INSERT INTO t SELECT randomblob(200) FROM n;"
                           "PRAGMA temp_store = FILE; CREATE TEMP TABLE scratch (y);"
                           "INSERT INTO scratch SELECT x FROM t;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_stmt* sort = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT x FROM t ORDER BY x", -1, &sort, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(sort), SQLITE_ROW);

    const auto removed = openRemovedFiles();
    int inFolder = 0;
    for (const auto& path : removed) {
      SCOPED_TRACE(path);
      EXPECT_EQ(path.find("etilqs_"), std::string::npos);  // the library's own temporary names
      if (path.starts_with(temporary + "/")) ++inFolder;
    }
    EXPECT_GE(inFolder, 2);  // the sort's and the temporary table's
    sqlite3_finalize(sort);
  }
  EXPECT_TRUE(std::filesystem::is_empty(temporary));

  // A folder that cannot be made fails the statement instead of sending the file elsewhere.
  const std::string blocked = root + "/blocked";
  { std::ofstream(blocked) << "a file, not a folder"; }
  SQLiteConnection connection(root, "sort.db", blocked);
  EXPECT_NE(sqlite3_exec(connection.get(), "SELECT x FROM t ORDER BY x", nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace orvanta
