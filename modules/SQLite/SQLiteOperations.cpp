#include "modules/SQLite/SQLiteOperations.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <vector>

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

// A statement of its own inside a list's transaction would commit or drop part of it. `what`
// names the list in the message.
void refuseTransactionControl(const std::string& sql, const char* what) {
  static const char* const kKeywords[] = {"BEGIN",    "COMMIT",    "END",
                                          "ROLLBACK", "SAVEPOINT", "RELEASE"};
  const std::string word = leadingKeyword(sql);
  if (std::any_of(std::begin(kKeywords), std::end(kKeywords),
                  [&](const char* keyword) { return word == keyword; }))
    throw sqliteFailure(std::string(what) +
                        " cannot hold BEGIN, COMMIT, END, ROLLBACK, SAVEPOINT or RELEASE");
}

const ScriptArray& noParameters() {
  static const ScriptArray none;
  return none;
}

ScriptDictionary changes(std::int64_t count, sqlite3* db) {
  return {{"changes", count},
          {"lastInsertRowId", static_cast<std::int64_t>(sqlite3_last_insert_rowid(db))}};
}

// Runs `body` inside BEGIN IMMEDIATE and COMMIT, with statements that would begin or end a
// transaction refused while it prepares them; rolls back when anything fails. Returns the
// changes `body` counted.
template <class Body>
ScriptDictionary allOrNothing(SQLiteConnection& connection, Body&& body) {
  sqlite3* db = connection.get();
  if (!sqlite3_get_autocommit(db)) throw sqliteFailure("A transaction is already open");
  SQLiteStatementCache& kept = connection.statements();
  SQLiteStatement(db, kept.get(db, "BEGIN IMMEDIATE"), noParameters()).run();
  std::int64_t count = 0;
  try {
    connection.refuseTransactionControl(true);
    count = body(db);
    connection.refuseTransactionControl(false);
    SQLiteStatement(db, kept.get(db, "COMMIT"), noParameters()).run();
  } catch (...) {
    connection.refuseTransactionControl(false);
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  return changes(count, db);
}

}  // namespace

ScriptDictionary executeStatement(SQLiteConnection& connection, const std::string& sql,
                                  const ScriptArray& params) {
  sqlite3* db = connection.get();
  SQLiteStatement(db, connection.statements().get(db, sql), params).run();
  return changes(sqlite3_changes64(db), db);
}

ScriptRecords queryStatement(SQLiteConnection& connection, const std::string& sql,
                             const ScriptArray& params) {
  sqlite3* db = connection.get();
  return SQLiteStatement(db, connection.statements().get(db, sql), params).rows();
}

namespace {

// One entry of a transaction list, checked.
struct ListEntry {
  const std::string* sql;
  const ScriptArray* params;
};

ListEntry listEntry(const ScriptValue* sql, const ScriptValue* params) {
  if (!sql || !sql->is<std::string>() ||
      (params && !params->isNull() && !params->is<ScriptArray>()))
    throw sqliteFailure("Each statement must be {sql, params}");
  return {&sql->as<std::string>(),
          !params || params->isNull() ? &noParameters() : &params->as<ScriptArray>()};
}

// Every entry of the list, checked whole before anything runs, so a malformed entry changes
// nothing.
std::vector<ListEntry> listEntries(const ScriptList& statements) {
  static const std::string kSQL = "sql", kParams = "params";
  std::vector<ListEntry> entries;
  auto add = [&](ListEntry entry) {
    // A list mostly repeats one statement, which is looked at once.
    if (entries.empty() || (entry.sql != entries.back().sql && *entry.sql != *entries.back().sql))
      refuseTransactionControl(*entry.sql, "A transaction list");
    entries.push_back(entry);
  };
  if (const auto* records = std::get_if<ScriptRecords>(&statements.items)) {
    // Objects that all have the same keys: where sql and params are is found once.
    const auto& keys = records->keys;
    const auto sql = std::find(keys.begin(), keys.end(), kSQL) - keys.begin();
    const auto params = std::find(keys.begin(), keys.end(), kParams) - keys.begin();
    const auto width = static_cast<std::ptrdiff_t>(keys.size());
    entries.reserve(records->count);
    for (std::size_t r = 0; r < records->count; ++r)
      add(listEntry(sql < width ? &records->at(r, sql) : nullptr,
                    params < width ? &records->at(r, params) : nullptr));
    return entries;
  }
  const auto& list = std::get<ScriptArray>(statements.items);
  entries.reserve(list.size());
  for (const auto& entry : list) {
    const auto* dict = entry.getIf<ScriptDictionary>();
    if (!dict) throw sqliteFailure("Each statement must be {sql, params}");
    auto sql = dict->find(kSQL);
    auto params = dict->find(kParams);
    add(listEntry(sql == dict->end() ? nullptr : &sql->second,
                  params == dict->end() ? nullptr : &params->second));
  }
  return entries;
}

}  // namespace

ScriptDictionary executeTransactionList(SQLiteConnection& connection,
                                        const ScriptList& statements) {
  const std::vector<ListEntry> entries = listEntries(statements);
  return allOrNothing(connection, [&](sqlite3* db) {
    // Prepared while transaction control is refused, and only for this list: one statement for
    // each distinct SQL text.
    SQLiteStatementCache prepared;
    const std::string* lastSQL = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::int64_t count = 0;
    for (const auto& [sql, params] : entries) {
      if (!lastSQL || (sql != lastSQL && *sql != *lastSQL)) statement = prepared.get(db, *sql);
      lastSQL = sql;
      SQLiteStatement(db, statement, *params).run();
      count += sqlite3_changes64(db);
    }
    return count;
  });
}

ScriptDictionary executeManyRows(SQLiteConnection& connection, const std::string& sql,
                                 const ScriptArray& rows) {
  refuseTransactionControl(sql, "executeMany");
  for (const auto& row : rows)
    if (!row.isNull() && !row.is<ScriptArray>())
      throw sqliteFailure("Each row must be a list of parameters");
  return allOrNothing(connection, [&](sqlite3* db) {
    SQLiteStatementCache prepared;
    sqlite3_stmt* statement = prepared.get(db, sql);
    std::int64_t count = 0;
    for (const auto& row : rows) {
      SQLiteStatement(db, statement, row.isNull() ? noParameters() : row.as<ScriptArray>()).run();
      count += sqlite3_changes64(db);
    }
    return count;
  });
}

}  // namespace orvanta
