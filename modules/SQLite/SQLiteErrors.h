#pragma once

#include <sqlite3.h>

#include <string>

#include "ModuleBridge/ModuleErrors.h"

namespace orvanta {

// Every failure of the module has the one code "ERR_SQLITE", with SQLite's own message where it
// has one.
enum class SQLiteFailure { failed };

inline constexpr ModuleErrorCase<SQLiteFailure> kSQLiteErrors[] = {
    {SQLiteFailure::failed, "", "The database operation failed"},
};
inline constexpr ModuleErrors sqliteError("ERR_SQLITE", kSQLiteErrors);

// SQLite quotes the offending text, which can run to the end of the statement: keeps the
// message's head and tail and cuts what lies between.
std::string shortenedMessage(std::string message);

inline ModuleError sqliteFailure(std::string message) {
  return sqliteError(SQLiteFailure::failed, shortenedMessage(std::move(message)));
}
inline ModuleError sqliteFailure(sqlite3* db) {
  return sqliteFailure(std::string(sqlite3_errmsg(db)));
}

}  // namespace orvanta
