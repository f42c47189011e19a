#include "modules/SQLite/SQLiteConnection.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "ProcessExit/ProcessExit.h"
#include "ScriptInterface/ScriptValue.h"
#include "modules/SQLite/SQLiteErrors.h"
#include "modules/SQLite/SQLiteTemporaryFiles.h"

namespace orvanta {

SQLiteConnection::SQLiteConnection(const std::string& folder, const std::string& name,
                                   const std::string& temporaryFolder)
    : folder_(folder) {
  const std::string path = folder_ + "/" + name;
  const char* vfs = temporaryFilesVfs(temporaryFolder);
  if (!vfs) throw sqliteFailure("Cannot open the database");
  // The path is absolute, so it is never read as a URI even where URIs are on by default. Every
  // use holds mutex(), so the library's own lock on the connection, taken and dropped in each of
  // the dozen calls a statement makes, only costs time.
  if (sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                          SQLITE_OPEN_NOMUTEX,
                      vfs) != SQLITE_OK) {
    auto error = sqliteFailure(db_ ? sqlite3_errmsg(db_) : "Cannot open the database");
    sqlite3_close_v2(db_);
    throw error;
  }
  sqlite3_extended_result_codes(db_, 1);
  // Defensive mode keeps SQL from corrupting the file through the schema or journal pragmas; an
  // untrusted schema cannot make views and triggers call functions with side effects.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // The library is built with the tokenizer function always on, so this alone is not enough:
  // the authorizer refuses the function too.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
  // No text or blob the script could not be handed back.
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxScriptValueBytes));
  sqlite3_set_authorizer(db_, &SQLiteConnection::authorize, this);
  // A statement that runs for minutes gives up (SQLITE_INTERRUPT) once the process is ending.
  sqlite3_progress_handler(
      db_, 1000, [](void*) { return processIsExiting() ? 1 : 0; }, nullptr);
}

SQLiteConnection::~SQLiteConnection() {
  // A statement left unfinalized would keep the connection, and its file, open.
  statements_.clear();
  sqlite3_close_v2(db_);
}

bool SQLiteConnection::isValidName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// Attaching is how every file reaches a connection after it opens: ATTACH itself, and VACUUM
// INTO, which attaches its target (VACUUM attaches "" for its scratch copy). The name must be
// known when the statement is checked, so a bound name is refused; a relative one would resolve
// against the process's folder, and a URI could name any file.
bool SQLiteConnection::mayAttach(const char* fileName) const {
  if (!fileName) return false;
  if (*fileName == '\0' || std::strcmp(fileName, ":memory:") == 0) return true;
  const std::string path = fileName;
  const std::string prefix = folder_ + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
         isValidName(path.substr(prefix.size()));
}

// Functions that hand SQL a native address or call code it names: fts3_tokenizer returns a
// tokenizer's function table as a blob and registers any blob as one, which a table then calls
// through; fts5 takes the extension's API pointer; load_extension runs a library. A bound value
// cannot get past this either, since the function is refused when the statement is prepared.
// The full-text functions that take a cursor (snippet, highlight, ...) check its type and stay.
bool SQLiteConnection::isRefusedFunction(const char* name) {
  static const char* const kRefused[] = {"fts3_tokenizer", "fts5", "load_extension"};
  return !name || std::any_of(std::begin(kRefused), std::end(kRefused), [&](const char* refused) {
    return sqlite3_stricmp(name, refused) == 0;
  });
}

int SQLiteConnection::authorize(void* self, int action, const char* first, const char* second,
                                const char*, const char*) {
  const auto& connection = *static_cast<const SQLiteConnection*>(self);
  switch (action) {
    case SQLITE_ATTACH:
      return connection.mayAttach(first) ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return connection.refuseTransactionControl_ ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_FUNCTION:
      return isRefusedFunction(second) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_PRAGMA:
      // These move the process's temporary and data files to any folder, for every connection.
      if (first && (sqlite3_stricmp(first, "temp_store_directory") == 0 ||
                    sqlite3_stricmp(first, "data_store_directory") == 0))
        return SQLITE_DENY;
      return SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace orvanta
