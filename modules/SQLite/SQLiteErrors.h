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

inline ModuleError sqliteFailure(std::string message) {
  return sqliteError(SQLiteFailure::failed, std::move(message));
}
inline ModuleError sqliteFailure(sqlite3* db) {
  return sqliteError(SQLiteFailure::failed, sqlite3_errmsg(db));
}

}  // namespace orvanta
