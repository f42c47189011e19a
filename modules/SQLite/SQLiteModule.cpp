/*
 * Gives the script numbered handles to open databases and runs its SQL on them, from the module's
 * queue or directly on the script's thread. A call turns its handle into a Use, which keeps the
 * connection alive and locked while one of the shared operations works on it. Two kinds of lock
 * are involved: databasesMutex_ guards the handle map and is held briefly, while each connection's
 * own mutex is held for a whole operation.
 */
#include "modules/SQLite/SQLiteModule.h"

#include <filesystem>
#include <optional>

#include "Foundation/NSFileManager.h"
#include "modules/SQLite/SQLiteConnection.h"
#include "modules/SQLite/SQLiteErrors.h"
#include "modules/SQLite/SQLiteOperations.h"

namespace orvanta {

namespace {

// Returns a reference to avoid copying the parameters, so the result is good only while params
// lives.
const ScriptArray& orNone(const std::optional<ScriptArray>& params) {
  static const ScriptArray none;
  return params ? *params : none;
}

}  // namespace

// A locked hold on one connection. The member order matters: the lock is released before the
// reference is dropped, and dropping it may destroy the connection together with its mutex. The
// mutex is not recursive, so a thread must not make a second Use of the same connection while it
// holds one.
class SQLiteModule::Use {
 public:
  explicit Use(std::shared_ptr<SQLiteConnection> connection)
      : connection_(std::move(connection)), lock_(connection_->mutex()) {}
  SQLiteConnection& operator*() const { return *connection_; }

 private:
  std::shared_ptr<SQLiteConnection> connection_;  // kept open while in use, even when closed
  std::unique_lock<std::mutex> lock_;
};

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
     // The temporary Use lives until the whole expression ends, so the lock covers the complete
     // operation.
     return executeStatement(*use(handle), sql, orNone(params));
   }).queue(queue_);
  d.asyncFunction("query", [this](std::int64_t handle, const std::string& sql,
                                  const std::optional<ScriptArray>& params) {
     return queryStatement(*use(handle), sql, orNone(params));
   }).queue(queue_);
  d.asyncFunction("executeTransaction", [this](std::int64_t handle, const ScriptList& statements) {
     // One lock spans the list, so a synchronous call on the same handle cannot slip a statement
     // into the middle of the transaction.
     return executeTransactionList(*use(handle), statements);
   }).queue(queue_);
  d.asyncFunction("executeMany", [this](std::int64_t handle, const std::string& sql,
                                        const ScriptArray& rows) {
     return executeManyRows(*use(handle), sql, rows);
   }).queue(queue_);
  d.asyncFunction("close", [this](std::int64_t handle) { close(handle); }).queue(queue_);
  // The same on the script's thread: they wait for the connection while an async call uses it.
  d.syncFunction("executeSync", [this](std::int64_t handle, const std::string& sql,
                                       const std::optional<ScriptArray>& params) {
    return executeStatement(*use(handle), sql, orNone(params));
  });
  d.syncFunction("querySync", [this](std::int64_t handle, const std::string& sql,
                                     const std::optional<ScriptArray>& params) {
    return queryStatement(*use(handle), sql, orNone(params));
  });
  d.syncFunction("executeTransactionSync",
                 [this](std::int64_t handle, const ScriptList& statements) {
                   return executeTransactionList(*use(handle), statements);
                 });
  d.syncFunction("executeManySync",
                 [this](std::int64_t handle, const std::string& sql, const ScriptArray& rows) {
                   return executeManyRows(*use(handle), sql, rows);
                 });
  // The hook waits until the closing has run on the queue. It holds the module weakly, so it does
  // not prolong its life; if the module is already gone, the destructor has closed everything.
  d.destroyHook([weak = weakFrom(this), queue = queue_] {
    queue->sync([weak] {
      if (auto self = weak.lock()) self->closeAll();
    });
  });
  return d;
}

// Opening the same name twice gives two separate connections, each with its own handle.
std::int64_t SQLiteModule::open(const std::string& name) {
  if (!SQLiteConnection::isValidName(name)) throw sqliteFailure("Invalid database name");
  const auto container = std::filesystem::path(NSFileManager::defaultManager().containerPath());
  const auto folder = container / "SQLite";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw sqliteFailure("Cannot create the database folder");
  // The container's own temporary folder, where the platform keeps an app's temporary files.
  auto connection = std::make_shared<SQLiteConnection>(
      folder.lexically_normal().string(), name, (container / "tmp").lexically_normal().string());
  // Taken only after the file is open, so a slow open does not hold up lookups of other handles.
  std::lock_guard lock(databasesMutex_);
  const auto handle = nextHandle_++;
  databases_.emplace(handle, std::move(connection));
  return handle;
}

// The map lock is dropped before Use waits for the connection. Otherwise a long statement on one
// database would block calls on all the others.
SQLiteModule::Use SQLiteModule::use(std::int64_t handle) const {
  std::shared_ptr<SQLiteConnection> connection;
  {
    std::lock_guard lock(databasesMutex_);
    auto it = databases_.find(handle);
    if (it == databases_.end()) throw sqliteFailure("Unknown database handle");
    connection = it->second;
  }
  return Use(std::move(connection));
}

void SQLiteModule::close(std::int64_t handle) {
  // Declared outside the locked block, so that a connection closed here is destroyed after the map
  // lock is released.
  std::shared_ptr<SQLiteConnection> closing;
  {
    std::lock_guard lock(databasesMutex_);
    auto it = databases_.find(handle);
    if (it == databases_.end()) throw sqliteFailure("Unknown database handle");
    closing = std::move(it->second);
    databases_.erase(it);
  }
  // Closed here unless a synchronous call still has it, which then closes it when it is done.
}

// May run twice, from the destroy hook and then the destructor; the second run finds an empty map.
// Locals go in reverse order, so the lock is released before the swapped-out connections close.
void SQLiteModule::closeAll() {
  std::map<std::int64_t, std::shared_ptr<SQLiteConnection>> closing;
  std::lock_guard lock(databasesMutex_);
  closing.swap(databases_);
}

}  // namespace orvanta
