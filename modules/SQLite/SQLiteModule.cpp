#include "modules/SQLite/SQLiteModule.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "Foundation/NSFileManager.h"
#include "modules/SQLite/SQLiteConnection.h"
#include "modules/SQLite/SQLiteErrors.h"
#include "modules/SQLite/SQLiteStatement.h"

namespace orvanta {

namespace {

// The statement's first keyword, upper-cased, past the blanks and comments SQLite skips.
std::string leadingKeyword(const std::string& sql) {
  std::size_t at = 0;
  while (at < sql.size()) {
    if (std::isspace(static_cast<unsigned char>(sql[at]))) {
      ++at;
    } else if (sql.compare(at, 2, "--") == 0) {
      at = sql.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (sql.compare(at, 2, "/*") == 0) {
      at = sql.find("*/", at + 2);
      if (at == std::string::npos) return {};
      at += 2;
    } else {
      break;
    }
  }
  std::string word;
  for (; at < sql.size() && std::isalpha(static_cast<unsigned char>(sql[at])); ++at)
    word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(sql[at]))));
  return word;
}

bool isTransactionControl(const std::string& sql) {
  static const char* const kKeywords[] = {"BEGIN",    "COMMIT",    "END",
                                          "ROLLBACK", "SAVEPOINT", "RELEASE"};
  const std::string word = leadingKeyword(sql);
  return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                     [&](const char* keyword) { return word == keyword; });
}

const ScriptArray& noParameters() {
  static const ScriptArray none;
  return none;
}

ScriptDictionary changesOf(sqlite3* db) {
  return {{"changes", static_cast<std::int64_t>(sqlite3_changes64(db))},
          {"lastInsertRowId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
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
  // Arguments by reference: they then go after the promise is settled, not before, and a list of
  // 100,000 statements takes a while to free.
  d.asyncFunction("execute", [this](std::int64_t handle, const std::string& sql,
                                    const std::optional<ScriptArray>& params) {
     return execute(handle, sql, params ? *params : noParameters());
   }).queue(queue_);
  d.asyncFunction("query", [this](std::int64_t handle, const std::string& sql,
                                  const std::optional<ScriptArray>& params) {
     return query(handle, sql, params ? *params : noParameters());
   }).queue(queue_);
  d.asyncFunction("executeTransaction", [this](std::int64_t handle, const ScriptArray& statements) {
     return executeTransaction(handle, statements);
   }).queue(queue_);
  d.asyncFunction("close", [this](std::int64_t handle) { close(handle); }).queue(queue_);
  d.destroyHook([weak = weakFrom(this), queue = queue_] {
    queue->sync([weak] {
      if (auto self = weak.lock()) self->closeAll();
    });
  });
  return d;
}

std::int64_t SQLiteModule::open(const std::string& name) {
  if (!SQLiteConnection::isValidName(name)) throw sqliteFailure("Invalid database name");
  const auto container = std::filesystem::path(NSFileManager::defaultManager().containerPath());
  const auto folder = container / "SQLite";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw sqliteFailure("Cannot create the database folder");
  // The container's own temporary folder, where the platform keeps an app's temporary files.
  auto connection = std::make_unique<SQLiteConnection>(
      folder.lexically_normal().string(), name, (container / "tmp").lexically_normal().string());
  const auto handle = nextHandle_++;
  databases_.emplace(handle, std::move(connection));
  return handle;
}

SQLiteConnection& SQLiteModule::connection(std::int64_t handle) const {
  auto it = databases_.find(handle);
  if (it == databases_.end()) throw sqliteFailure("Unknown database handle");
  return *it->second;
}

ScriptDictionary SQLiteModule::execute(std::int64_t handle, const std::string& sql,
                                       const ScriptArray& params) {
  SQLiteConnection& connection = this->connection(handle);
  sqlite3* db = connection.get();
  SQLiteStatement(db, connection.statements().get(db, sql), params).run();
  return changesOf(db);
}

ScriptRecords SQLiteModule::query(std::int64_t handle, const std::string& sql,
                                  const ScriptArray& params) {
  SQLiteConnection& connection = this->connection(handle);
  sqlite3* db = connection.get();
  return SQLiteStatement(db, connection.statements().get(db, sql), params).rows();
}

ScriptDictionary SQLiteModule::executeTransaction(std::int64_t handle,
                                                  const ScriptArray& statements) {
  SQLiteConnection& connection = this->connection(handle);
  sqlite3* db = connection.get();
  // Checked whole before anything runs, so a malformed entry changes nothing.
  struct Entry {
    const std::string* sql;
    const ScriptArray* params;
  };
  static const std::string kSQL = "sql", kParams = "params";
  std::vector<Entry> entries;
  entries.reserve(statements.size());
  for (const auto& entry : statements) {
    const auto* dict = std::get_if<ScriptDictionary>(&entry.storage());
    if (!dict) throw sqliteFailure("Each statement must be {sql, params}");
    auto sql = dict->find(kSQL);
    auto params = dict->find(kParams);
    if (sql == dict->end() || !sql->second.is<std::string>() ||
        (params != dict->end() && !params->second.isNull() && !params->second.is<ScriptArray>()))
      throw sqliteFailure("Each statement must be {sql, params}");
    const auto& text = sql->second.as<std::string>();
    // The list is one transaction; a statement of its own would commit or drop part of it. A list
    // mostly repeats one statement, which is looked at once.
    if ((entries.empty() || text != *entries.back().sql) && isTransactionControl(text))
      throw sqliteFailure(
          "A transaction list cannot hold BEGIN, COMMIT, END, ROLLBACK, "
          "SAVEPOINT or RELEASE");
    entries.push_back({&text, params == dict->end() || params->second.isNull()
                                  ? &noParameters()
                                  : &params->second.as<ScriptArray>()});
  }
  if (!sqlite3_get_autocommit(db)) throw sqliteFailure("A transaction is already open");
  SQLiteStatementCache& kept = connection.statements();
  SQLiteStatement(db, kept.get(db, "BEGIN IMMEDIATE"), {}).run();
  std::int64_t changes = 0;
  try {
    connection.refuseTransactionControl(true);
    {
      // Prepared while transaction control is refused, and only for this list: one statement
      // for each distinct SQL text.
      SQLiteStatementCache prepared;
      const std::string* lastSQL = nullptr;
      sqlite3_stmt* statement = nullptr;
      for (const auto& [sql, params] : entries) {
        if (!lastSQL || *sql != *lastSQL) statement = prepared.get(db, *sql);
        lastSQL = sql;
        SQLiteStatement(db, statement, *params).run();
        changes += sqlite3_changes64(db);
      }
    }
    connection.refuseTransactionControl(false);
    SQLiteStatement(db, kept.get(db, "COMMIT"), {}).run();
  } catch (...) {
    connection.refuseTransactionControl(false);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return {{"changes", changes},
          {"lastInsertRowId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
}

void SQLiteModule::close(std::int64_t handle) {
  connection(handle);
  databases_.erase(handle);
}

void SQLiteModule::closeAll() {
  databases_.clear();
}

}  // namespace orvanta
