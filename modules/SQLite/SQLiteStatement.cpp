/*
 * Carries one use of a prepared statement from binding to reset. The constructor checks the
 * parameter count and binds the values, run() or rows() steps to the end, and the destructor makes
 * the statement ready for its next use. The statement is borrowed and is not finalized here.
 * SQLite's failures are thrown as the module error with the connection's message.
 */
#include "modules/SQLite/SQLiteStatement.h"

#include <algorithm>
#include <cmath>

#include "modules/SQLite/SQLiteErrors.h"

namespace orvanta {

SQLiteStatement::SQLiteStatement(sqlite3* db, sqlite3_stmt* statement, const ScriptArray& params)
    : db_(db), statement_(statement) {
  // SQLite reports the highest parameter index, so "VALUES (?1, ?1)" takes one value, not two.
  const int expected = sqlite3_bind_parameter_count(statement_);
  if (expected != static_cast<int>(params.size())) {
    sqlite3_clear_bindings(statement_);
    throw sqliteFailure("The statement takes " + std::to_string(expected) +
                          " parameters but got " + std::to_string(params.size()));
  }
  try {
    for (std::size_t i = 0; i < params.size(); ++i) bind(static_cast<int>(i) + 1, params[i]);
  } catch (...) {
    // The destructor does not run when the constructor throws, and a kept statement would go on
    // pointing into the caller's values.
    sqlite3_clear_bindings(statement_);
    throw;
  }
}

SQLiteStatement::~SQLiteStatement() {
  // SQLite refuses new bindings on a statement that is still running, so the reset is needed
  // before the next use. Its result can repeat an error step() has already thrown, and is ignored.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

// Picks the binding by the value's type; indexes start at 1. A double of 3.0 is bound as the
// integer 3, while 2.5 and whole numbers from 2^53 up stay floating point.
void SQLiteStatement::bind(int index, const ScriptValue& value) {
  int rc = SQLITE_OK;
  const auto& v = value.storage();
  if (value.isNull()) {
    rc = sqlite3_bind_null(statement_, index);
  } else if (auto b = std::get_if<bool>(&v)) {
    rc = sqlite3_bind_int64(statement_, index, *b ? 1 : 0);
  } else if (auto i = std::get_if<std::int64_t>(&v)) {
    rc = sqlite3_bind_int64(statement_, index, *i);
  } else if (auto d = std::get_if<double>(&v)) {
    // Script numbers that are whole keep integer affinity, as the script means them.
    if (std::trunc(*d) == *d && std::fabs(*d) < 9007199254740992.0)
      rc = sqlite3_bind_int64(statement_, index, static_cast<std::int64_t>(*d));
    else
      rc = sqlite3_bind_double(statement_, index, *d);
  } else if (auto s = std::get_if<std::string>(&v)) {
    rc = sqlite3_bind_text64(statement_, index, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
  } else if (auto bytes = std::get_if<ScriptBytes>(&v)) {
    // A zero-length blob with a null pointer would bind NULL instead.
    rc = bytes->empty()
             ? sqlite3_bind_zeroblob(statement_, index, 0)
             : sqlite3_bind_blob64(statement_, index, bytes->data(), bytes->size(), SQLITE_STATIC);
  } else {
    throw sqliteFailure("Parameter " + std::to_string(index) +
                          " must be null, a boolean, a number, a string or a byte array");
  }
  if (rc != SQLITE_OK) throw sqliteFailure(db_);
}

bool SQLiteStatement::step() {
  const int rc = sqlite3_step(statement_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Busy, constraint and interrupt results end here too; nothing is retried.
  throw sqliteFailure(db_);
}

void SQLiteStatement::run() {
  // Rows are discarded, so a SELECT or a RETURNING clause can also be run to its end.
  while (step()) {
  }
}

ScriptValue SQLiteStatement::column(int c) const {
  switch (sqlite3_column_type(statement_, c)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement_, c));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement_, c);
    case SQLITE_TEXT:
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement_, c)),
                         static_cast<size_t>(sqlite3_column_bytes(statement_, c)));
    case SQLITE_BLOB: {
      // An empty blob comes back as a null pointer with length 0, which makes an empty byte array.
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, c));
      return ScriptBytes(data, data + sqlite3_column_bytes(statement_, c));
    }
    default:
      return nullptr;
  }
}

// Keys are stored once and values row after row in key order. With no rows the keys stay empty
// too.
ScriptRecords SQLiteStatement::rows() {
  ScriptRecords rows;
  // Read at the first row: a kept statement learns its columns anew when the schema changed.
  std::vector<int> columns;
  while (step()) {
    if (rows.count == 0) {
      const int count = sqlite3_column_count(statement_);
      std::vector<std::pair<std::string, int>> named;
      for (int c = 0; c < count; ++c) named.emplace_back(sqlite3_column_name(statement_, c), c);
      // In key order, as a dictionary would have them; of columns with one name the last stays.
      std::stable_sort(named.begin(), named.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      // For columns b, a, a the sorted pairs are a1, a2, b0. Going backwards, unique keeps b0 and
      // a2, and the erase drops the leftover at the front, leaving columns 2 and 0.
      auto last = std::unique(named.rbegin(), named.rend(),
                              [](const auto& a, const auto& b) { return a.first == b.first; });
      named.erase(named.begin(), last.base());
      for (auto& [name, c] : named) {
        rows.keys.push_back(std::move(name));
        columns.push_back(c);
      }
    }
    for (const int c : columns) rows.values.push_back(column(c));
    ++rows.count;
  }
  return rows;
}

}  // namespace orvanta
