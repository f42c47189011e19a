#pragma once
// Prepared statements of one connection, kept by their SQL text so a statement the script runs
// again is not parsed and planned again. SQLite prepares a kept statement anew by itself when the
// schema it was planned for changes.

#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace orvanta {

class SQLiteStatementCache {
 public:
  // Keeps at most `capacity` statements, dropping the least recently used; 0 keeps every one.
  explicit SQLiteStatementCache(std::size_t capacity = 0) : capacity_(capacity) {}
  ~SQLiteStatementCache();
  SQLiteStatementCache(const SQLiteStatementCache&) = delete;
  SQLiteStatementCache& operator=(const SQLiteStatementCache&) = delete;

  // The statement for exactly one statement of SQL, reset and with no values bound; owned by the
  // cache. Throws the module error when the SQL does not prepare or holds more or less than one.
  sqlite3_stmt* get(sqlite3* db, const std::string& sql);
  void clear();

  // Statements longer than this are prepared for their one use and not kept.
  static constexpr std::size_t kMaxKeptSQL = 4096;

 private:
  struct Entry {
    std::string sql;
    sqlite3_stmt* statement;
  };
  const std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;  // keys in entries_
  sqlite3_stmt* uncached_ = nullptr;  // the last statement too long to keep
};

// Prepares exactly one statement; throws the module error otherwise.
sqlite3_stmt* prepareSingleStatement(sqlite3* db, const std::string& sql, unsigned flags);

}  // namespace orvanta
