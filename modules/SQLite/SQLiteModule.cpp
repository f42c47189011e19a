#include "modules/SQLite/SQLiteModule.h"

#include <sqlite3.h>

#include <filesystem>

#include "Foundation/NSFileManager.h"
#include "modules/SQLite/SQLiteErrors.h"
#include "modules/SQLite/SQLiteStatement.h"

namespace orvanta {

namespace {

// A database name names a file in the SQLite folder, never a path.
bool isValidName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

ScriptDictionary changesOf(sqlite3* db) {
  return {{"changes", static_cast<std::int64_t>(sqlite3_changes64(db))},
          {"lastInsertRowId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
}

void run(sqlite3* db, const std::string& sql, const ScriptArray& params) {
  SQLiteStatement statement(db, sql, params);
  while (statement.step()) {
  }
}

}  // namespace

SQLiteModule::SQLiteModule(std::weak_ptr<AppContext> appContext) : Module(std::move(appContext)) {}

SQLiteModule::~SQLiteModule() {
  closeAll();
}

ModuleDefinition SQLiteModule::definition() {
  ModuleDefinition d;
  d.scriptName("SQLite");
  d.asyncFunction("open", [this](std::string name) { return open(name); }).queue(queue_);
  d.asyncFunction("execute", [this](std::int64_t handle, std::string sql,
                                    std::optional<ScriptArray> params) {
     return execute(handle, sql, params.value_or(ScriptArray{}));
   }).queue(queue_);
  d.asyncFunction("query", [this](std::int64_t handle, std::string sql,
                                  std::optional<ScriptArray> params) {
     return query(handle, sql, params.value_or(ScriptArray{}));
   }).queue(queue_);
  d.asyncFunction("executeTransaction", [this](std::int64_t handle, ScriptArray statements) {
     return executeTransaction(handle, statements);
   }).queue(queue_);
  d.asyncFunction("close", [this](std::int64_t handle) { close(handle); }).queue(queue_);
  d.destroyHook([this] { queue_->sync([this] { closeAll(); }); });
  return d;
}

std::int64_t SQLiteModule::open(const std::string& name) {
  if (!isValidName(name)) throw sqliteFailure("Invalid database name");
  const auto folder =
      std::filesystem::path(NSFileManager::defaultManager().containerPath()) / "SQLite";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw sqliteFailure("Cannot create the database folder");
  sqlite3* db = nullptr;
  const auto path = (folder / name).string();
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
                      nullptr) != SQLITE_OK) {
    auto error = sqliteFailure(db ? sqlite3_errmsg(db) : "Cannot open the database");
    sqlite3_close_v2(db);
    throw error;
  }
  sqlite3_extended_result_codes(db, 1);
  const auto handle = nextHandle_++;
  databases_.emplace(handle, db);
  return handle;
}

sqlite3* SQLiteModule::database(std::int64_t handle) const {
  auto it = databases_.find(handle);
  if (it == databases_.end()) throw sqliteFailure("Unknown database handle");
  return it->second;
}

ScriptDictionary SQLiteModule::execute(std::int64_t handle, const std::string& sql,
                                       const ScriptArray& params) {
  sqlite3* db = database(handle);
  run(db, sql, params);
  return changesOf(db);
}

ScriptArray SQLiteModule::query(std::int64_t handle, const std::string& sql,
                                const ScriptArray& params) {
  SQLiteStatement statement(database(handle), sql, params);
  ScriptArray rows;
  while (statement.step()) rows.push_back(statement.row());
  return rows;
}

ScriptDictionary SQLiteModule::executeTransaction(std::int64_t handle,
                                                  const ScriptArray& statements) {
  sqlite3* db = database(handle);
  // Checked whole before anything runs, so a malformed entry changes nothing.
  for (const auto& entry : statements) {
    if (!entry.is<ScriptDictionary>()) throw sqliteFailure("Each statement must be {sql, params}");
    const auto& dict = entry.as<ScriptDictionary>();
    auto sql = dict.find("sql");
    auto params = dict.find("params");
    if (sql == dict.end() || !sql->second.is<std::string>() ||
        (params != dict.end() && !params->second.isNull() && !params->second.is<ScriptArray>()))
      throw sqliteFailure("Each statement must be {sql, params}");
  }
  if (!sqlite3_get_autocommit(db)) throw sqliteFailure("A transaction is already open");
  run(db, "BEGIN IMMEDIATE", {});
  std::int64_t changes = 0;
  try {
    for (const auto& entry : statements) {
      const auto& dict = entry.as<ScriptDictionary>();
      auto params = dict.find("params");
      const ScriptArray none;
      run(db, dict.at("sql").as<std::string>(),
          params == dict.end() || params->second.isNull() ? none
                                                          : params->second.as<ScriptArray>());
      changes += sqlite3_changes64(db);
    }
    run(db, "COMMIT", {});
  } catch (...) {
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return {{"changes", changes},
          {"lastInsertRowId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
}

void SQLiteModule::close(std::int64_t handle) {
  sqlite3* db = database(handle);
  databases_.erase(handle);
  sqlite3_close_v2(db);
}

void SQLiteModule::closeAll() {
  for (auto& [handle, db] : databases_) sqlite3_close_v2(db);
  databases_.clear();
}

}  // namespace orvanta
