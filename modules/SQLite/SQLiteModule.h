#pragma once
// The script's local databases over SQLite: files in the data container's SQLite/ folder, used
// by integer handles. Parameters are always bound, never spliced into the SQL. The functions run
// on the module's queue, and their synchronous forms on the script's thread; a connection is used
// by one of them at a time.

#include <map>
#include <memory>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class SQLiteConnection;

class SQLiteModule : public Module {
 public:
  explicit SQLiteModule(std::weak_ptr<AppContext> appContext);
  ~SQLiteModule() override;
  ModuleDefinition definition() override;

 private:
  // A connection held for one call, with its lock.
  class Use;

  std::int64_t open(const std::string& name);
  void close(std::int64_t handle);
  void closeAll();
  // Throws the module error for a handle that is not open.
  Use use(std::int64_t handle) const;

  mutable std::mutex databasesMutex_;  // guards databases_ and nextHandle_
  std::map<std::int64_t, std::shared_ptr<SQLiteConnection>> databases_;
  std::int64_t nextHandle_ = 1;
  // Declared after what its work reads, so that it stops first.
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.sqlite", DispatchQoS::userInitiated);
};

}  // namespace orvanta
