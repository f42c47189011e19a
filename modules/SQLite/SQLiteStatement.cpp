#include "modules/SQLite/SQLiteStatement.h"

#include <cctype>
#include <cmath>

#include "modules/SQLite/SQLiteErrors.h"

namespace orvanta {

namespace {
bool onlySpace(const char* text) {
  for (; *text; ++text)
    if (!std::isspace(static_cast<unsigned char>(*text)) && *text != ';') return false;
  return true;
}
}  // namespace

SQLiteStatement::SQLiteStatement(sqlite3* db, const std::string& sql, const ScriptArray& params)
    : db_(db) {
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size() + 1), &statement_, &tail) !=
      SQLITE_OK)
    throw sqliteFailure(db);
  if (!statement_) throw sqliteFailure("The SQL holds no statement");
  if (tail && !onlySpace(tail)) {
    sqlite3_finalize(statement_);
    throw sqliteFailure("The SQL holds more than one statement");
  }
  if (sqlite3_bind_parameter_count(statement_) != static_cast<int>(params.size())) {
    sqlite3_finalize(statement_);
    throw sqliteFailure("The statement takes " +
                        std::to_string(sqlite3_bind_parameter_count(statement_)) +
                        " parameters but got " + std::to_string(params.size()));
  }
  for (size_t i = 0; i < params.size(); ++i) {
    try {
      bind(static_cast<int>(i) + 1, params[i]);
    } catch (...) {
      sqlite3_finalize(statement_);
      throw;
    }
  }
}

SQLiteStatement::~SQLiteStatement() {
  sqlite3_finalize(statement_);
}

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
    rc =
        sqlite3_bind_text64(statement_, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  } else if (auto bytes = std::get_if<ScriptBytes>(&v)) {
    rc = sqlite3_bind_blob64(statement_, index, bytes->data(), bytes->size(), SQLITE_TRANSIENT);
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
  throw sqliteFailure(db_);
}

ScriptDictionary SQLiteStatement::row() const {
  ScriptDictionary row;
  const int columns = sqlite3_column_count(statement_);
  for (int c = 0; c < columns; ++c) {
    ScriptValue value;
    switch (sqlite3_column_type(statement_, c)) {
      case SQLITE_INTEGER:
        value = static_cast<std::int64_t>(sqlite3_column_int64(statement_, c));
        break;
      case SQLITE_FLOAT:
        value = sqlite3_column_double(statement_, c);
        break;
      case SQLITE_TEXT:
        value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement_, c)),
                            static_cast<size_t>(sqlite3_column_bytes(statement_, c)));
        break;
      case SQLITE_BLOB: {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, c));
        value = ScriptBytes(data, data + sqlite3_column_bytes(statement_, c));
        break;
      }
      default:
        value = nullptr;
    }
    row.insert_or_assign(sqlite3_column_name(statement_, c), std::move(value));
  }
  return row;
}

}  // namespace orvanta
