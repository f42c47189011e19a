#pragma once
// The script's local databases over SQLite: files in the data container's SQLite/ folder, used
// by integer handles. Parameters are always bound, never spliced into the SQL.

#include <map>
#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

struct sqlite3;

namespace orvanta {

class SQLiteConnection;

class SQLiteModule : public Module {
 public:
  explicit SQLiteModule(std::weak_ptr<AppContext> appContext);
  ~SQLiteModule() override;
  ModuleDefinition definition() override;

 private:
  std::int64_t open(const std::string& name);
  ScriptDictionary execute(std::int64_t handle, const std::string& sql, const ScriptArray& params);
  ScriptRecords query(std::int64_t handle, const std::string& sql, const ScriptArray& params);
  ScriptDictionary executeTransaction(std::int64_t handle, const ScriptArray& statements);
  void close(std::int64_t handle);
  void closeAll();
  SQLiteConnection& connection(std::int64_t handle) const;

  // Touched only on queue_, which is declared after them so that it stops first.
  std::map<std::int64_t, std::unique_ptr<SQLiteConnection>> databases_;
  std::int64_t nextHandle_ = 1;
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.sqlite", DispatchQoS::userInitiated);
};

}  // namespace orvanta
