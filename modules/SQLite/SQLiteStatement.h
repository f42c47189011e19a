#pragma once
// One use of a prepared statement: binds positional parameters, steps through rows, and leaves the
// statement reset with nothing bound, so a kept statement holds no lock and no value between uses.

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

class SQLiteStatement {
 public:
  // `params` must outlive this use: text and blobs are bound in place, not copied. Throws
  // the module error when they do not fit the statement.
  SQLiteStatement(sqlite3* db, sqlite3_stmt* statement, const ScriptArray& params);
  ~SQLiteStatement();
  SQLiteStatement(const SQLiteStatement&) = delete;
  SQLiteStatement& operator=(const SQLiteStatement&) = delete;

  // Steps to the end.
  void run();
  // Steps to the end, each row a record keyed by column name in name order (a later column of
  // the same name wins).
  ScriptRecords rows();

 private:
  bool step();
  void bind(int index, const ScriptValue& value);
  ScriptValue column(int index) const;

  sqlite3* db_;
  sqlite3_stmt* statement_;
};

}  // namespace orvanta
