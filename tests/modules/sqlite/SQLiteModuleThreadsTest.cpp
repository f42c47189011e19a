// The module's functions called as the bridge calls them, without the script engine, so that the
// suite runs under ThreadSanitizer: an async call on a queue's thread and synchronous calls on
// the script's thread use one connection.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "Foundation/NSFileManager.h"
#include "RunApp.h"
#include "modules/SQLite/SQLiteModule.h"

namespace orvanta {
namespace {

class SQLiteModuleThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container_ = testing::makeTemporaryFolder();
    NSFileManager::defaultManager().setContainerPath(container_);
    module_ = std::make_shared<SQLiteModule>(std::weak_ptr<AppContext>());
    definition_ = module_->definition();
  }
  void TearDown() override {
    module_.reset();
    std::filesystem::remove_all(container_);
  }

  const FunctionDefinition& function(const std::string& name) {
    for (const auto& f : definition_.functions())
      if (f.name() == name) return f;
    throw std::runtime_error("no function " + name);
  }
  ScriptSettlement callAsync(const std::string& name, ScriptArray arguments) {
    ScriptSettlement result;
    Promise promise([&](ScriptSettlement s) { result = std::move(s); });
    function(name).prepare(std::move(arguments), "SQLite." + name, module_, promise)();
    return result;
  }
  ScriptValue callSync(const std::string& name, ScriptArray arguments) {
    return function(name).invoke(arguments, "SQLite." + name);
  }
  std::int64_t count(std::int64_t db) {
    const auto rows = callSync("querySync", {db, "SELECT COUNT(*) FROM t"}).as<ScriptRecords>();
    return rows.values.at(0).as<std::int64_t>();
  }

  std::string container_;
  std::shared_ptr<SQLiteModule> module_;
  ModuleDefinition definition_;
};

TEST_F(SQLiteModuleThreadsTest, SynchronousCallsWaitForAnAsyncCallOnTheSameConnection) {
  const auto opened = callAsync("open", {"threads.db"});
  ASSERT_TRUE(opened.fulfilled) << opened.error.message;
  const std::int64_t db = opened.value.as<std::int64_t>();
  callSync("executeSync", {db, "CREATE TABLE t (x)"});

  constexpr std::int64_t kRows = 20000;
  ScriptArray rows;
  for (std::int64_t i = 0; i < kRows; ++i) rows.emplace_back(ScriptArray(1, ScriptValue(i)));
  ScriptSettlement many;
  std::thread queue([&] {
    many = callAsync("executeMany", {db, "INSERT INTO t VALUES (?)", rows});
  });
  // Asked until one sees the list's work: it sees all of it.
  std::int64_t seen = 0;
  for (int i = 0; i < 1000000 && seen == 0; ++i) seen = count(db);
  queue.join();
  EXPECT_TRUE(many.fulfilled) << many.error.message;
  EXPECT_EQ(seen, kRows);

  // Closed from the queue while the script's thread is using it: the use finishes first.
  std::thread closer([&] { EXPECT_TRUE(callAsync("close", {db}).fulfilled); });
  for (int i = 0; i < 1000; ++i) {
    try {
      EXPECT_EQ(count(db), kRows);
    } catch (const Exception& e) {
      EXPECT_EQ(e.code(), "ERR_SQLITE");
      break;
    }
  }
  closer.join();
  EXPECT_THROW(count(db), Exception);
}

}  // namespace
}  // namespace orvanta
