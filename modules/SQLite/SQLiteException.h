#pragma once

#include <sqlite3.h>

#include "ModuleBridge/Exception.h"

namespace orvanta {

// Every failure of the module: code "ERR_SQLITE" and SQLite's own message where it has one.
class SQLiteException : public Exception {
 public:
  explicit SQLiteException(std::string reason) : reason_(shortened(std::move(reason))) {}
  explicit SQLiteException(sqlite3* db) : SQLiteException(std::string(sqlite3_errmsg(db))) {}
  std::string reason() const override { return reason_; }
  // Named by hand: the class name would give "ERR_SQ_LITE".
  std::string code() const override { return "ERR_SQLITE"; }

  // SQLite quotes the offending text, which can run to the end of the statement: keeps the
  // message's head and tail and cuts what lies between.
  static std::string shortened(std::string message);

 private:
  std::string reason_;
};

}  // namespace orvanta
