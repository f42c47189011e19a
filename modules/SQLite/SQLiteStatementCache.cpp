/*
 * Turns SQL text into prepared statements and owns them. A lookup that hits moves its entry to the
 * front of the list; one that misses prepares the text, adds it and may drop the entry at the
 * back. A returned pointer is good until a later get() drops it or the cache is cleared.
 */
#include "modules/SQLite/SQLiteStatementCache.h"

#include <cctype>
#include <utility>

#include "modules/SQLite/SQLiteErrors.h"

namespace orvanta {

namespace {
bool onlySpace(const char* text) {
  for (; *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';') return false;
  return true;
}
}  // namespace

sqlite3_stmt* prepareSingleStatement(sqlite3* db, const std::string& sql, unsigned flags) {
  sqlite3_stmt* statement = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size() + 1), flags, &statement,
                         &tail) != SQLITE_OK)
    throw sqliteFailure(db);
  // Empty or comment-only SQL prepares without error but gives no statement.
  if (!statement) throw sqliteFailure("The SQL holds no statement");
  if (tail && !onlySpace(tail)) {
    sqlite3_finalize(statement);
    throw sqliteFailure("The SQL holds more than one statement");
  }
  return statement;
}

SQLiteStatementCache::~SQLiteStatementCache() {
  clear();
}

void SQLiteStatementCache::clear() {
  // The index goes first, since its keys view text held in entries_. Clearing twice is harmless.
  index_.clear();
  for (auto& entry : entries_) sqlite3_finalize(entry.statement);
  entries_.clear();
  sqlite3_finalize(std::exchange(uncached_, nullptr));
}

sqlite3_stmt* SQLiteStatementCache::get(sqlite3* db, const std::string& sql) {
  if (auto found = index_.find(sql); found != index_.end()) {
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->statement;
  }
  if (sql.size() > kMaxKeptSQL) {
    // Nulled before preparing, so a throw leaves no dangling pointer.
    sqlite3_finalize(std::exchange(uncached_, nullptr));
    uncached_ = prepareSingleStatement(db, sql, 0);
    return uncached_;
  }
  sqlite3_stmt* statement = prepareSingleStatement(db, sql, SQLITE_PREPARE_PERSISTENT);
  entries_.push_front({sql, statement});
  index_.emplace(entries_.front().sql, entries_.begin());
  if (capacity_ && entries_.size() > capacity_) {
    // Erased before pop_back, which frees the text this key views.
    index_.erase(entries_.back().sql);
    sqlite3_finalize(entries_.back().statement);
    entries_.pop_back();
  }
  return statement;
}

}  // namespace orvanta
