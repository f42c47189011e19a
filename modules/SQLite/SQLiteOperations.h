#pragma once
// What the module's functions do with one connection, whichever thread calls them; the caller
// holds the connection's lock. Each throws the module error.

#include <string>

#include "ModuleBridge/ArgumentConversion.h"
#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

class SQLiteConnection;

// One statement through the connection's kept statements: {changes, lastInsertRowId}.
ScriptDictionary executeStatement(SQLiteConnection& connection, const std::string& sql,
                                  const ScriptArray& params);
// One statement's rows.
ScriptRecords queryStatement(SQLiteConnection& connection, const std::string& sql,
                             const ScriptArray& params);
// A list of {sql, params} in one transaction, all or nothing: {changes, lastInsertRowId}, the
// changes of every statement added up.
ScriptDictionary executeTransactionList(SQLiteConnection& connection, const ScriptList& statements);
// One statement prepared once and run for each parameter list of `rows`, in one transaction, all
// or nothing; the result as for a list.
ScriptDictionary executeManyRows(SQLiteConnection& connection, const std::string& sql,
                                 const ScriptArray& rows);

}  // namespace orvanta
