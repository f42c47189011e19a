#pragma once
// One prepared statement: binds positional parameters and steps through rows.

#include <sqlite3.h>

#include <string>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

class SQLiteStatement {
 public:
  // Prepares exactly one statement; throws the module error otherwise.
  SQLiteStatement(sqlite3* db, const std::string& sql, const ScriptArray& params);
  ~SQLiteStatement();
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;

  // True while there is a row to read.
  bool step();
  ScriptDictionary row() const;

 private:
  void bind(int index, const ScriptValue& value);
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace orvanta
