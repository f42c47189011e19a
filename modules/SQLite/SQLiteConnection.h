#pragma once
// One open database and the rules its SQL runs under: whatever the script's SQL names, it reaches
// only databases in the container's SQLite folder, and a transaction list cannot end or begin
// transactions of its own.

#include <sqlite3.h>

#include <mutex>
#include <string>

#include "modules/SQLite/SQLiteStatementCache.h"

namespace orvanta {

class SQLiteConnection {
 public:
  // Opens (creating) `name` in `folder`, an absolute path, with the library's own temporary files
  // in `temporaryFolder`; throws the module error.
  SQLiteConnection(const std::string& folder, const std::string& name,
                   const std::string& temporaryFolder);
  ~SQLiteConnection();
  SQLiteConnection(const SQLiteConnection&) = delete;
  SQLiteConnection& operator=(const SQLiteConnection&) = delete;

  sqlite3* get() const { return db_; }
  // Held for every use of the connection, its statements and its rules: the module's queue and
  // the script's thread both use it.
  std::mutex& mutex() { return mutex_; }
  // The statements execute and query keep between calls.
  SQLiteStatementCache& statements() { return statements_; }

  // While set, statements that begin, end or roll back a transaction or savepoint are refused
  // when they are prepared.
  void refuseTransactionControl(bool refuse) { refuseTransactionControl_ = refuse; }

  // A database name names a file in the folder, never a path.
  static bool isValidName(const std::string& name);

 private:
  static int authorize(void* self, int action, const char* first, const char* second,
                       const char* database, const char* trigger);
  bool mayAttach(const char* fileName) const;
  static bool isRefusedFunction(const char* name);

  const std::string folder_;
  std::mutex mutex_;  // held by each user of everything below (see mutex())
  sqlite3* db_ = nullptr;
  bool refuseTransactionControl_ = false;
  static constexpr std::size_t kKeptStatements = 64;
  SQLiteStatementCache statements_{kKeptStatements};
};

}  // namespace orvanta
