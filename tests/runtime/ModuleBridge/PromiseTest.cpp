/*
 * Checks that a call settles once however many Promise handles share it, and that what a module
 * function throws becomes a rejection with a code and a message. The Promise tests pass in a
 * callback that collects settlements, then settle, share, move or drop handles and look at what
 * arrived. The Exception tests first ask error objects for their code, then run declared functions
 * through testing::runFunction. That helper works on the calling thread, so each result can be
 * read as soon as it returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ModuleBridge/ModuleDefinition.h"
#include "ModuleBridge/Promise.h"
#include "RunFunction.h"

namespace orvanta {
namespace {

class DiskFullException : public Exception {
 public:
  std::string reason() const override { return "The disk is full"; }
};
// A run of capitals stays one word in the derived code: the trailing Exception is dropped and
// HTTPError becomes HTTP_ERROR, giving ERR_HTTP_ERROR.
class HTTPErrorException : public Exception {};

TEST(Promise, SettlesOnceAndFirstSettlementWins) {
  std::vector<ScriptSettlement> seen;
  {
    // The callback writes to seen by reference, so seen is declared outside the block. Both
    // handles are gone before the count is checked, which means an extra rejection on drop would
    // be counted too.
    Promise promise([&](ScriptSettlement s) { seen.push_back(std::move(s)); });
    Promise kept = promise.share();
    std::move(kept).resolve(std::int64_t{1});
    EXPECT_TRUE(promise.isSettled());
    ::testing::internal::CaptureStderr();
    std::move(promise).reject("ERR_X", "late");
    std::move(promise).resolve(std::int64_t{2});  // a handle already used
    ::testing::internal::GetCapturedStderr();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].fulfilled);
  EXPECT_EQ(seen[0].value, ScriptValue(std::int64_t{1}));
}

TEST(Promise, ASecondSettlementIsReportedInDebugBuilds) {
#ifdef NDEBUG
  // The skip returns from the test, so nothing below runs when NDEBUG is defined.
  GTEST_SKIP() << "reported in debug builds only";
#endif
  Promise promise([](ScriptSettlement) {});
  Promise kept = promise.share();
  std::move(promise).resolve();
  ::testing::internal::CaptureStderr();
  std::move(kept).resolve();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("settled a second time"),
            std::string::npos);
}

TEST(Promise, DroppedUnsettledRejectsOnceTheLastHandleGoes) {
  std::vector<ScriptSettlement> seen;
  {
    Promise promise([&](ScriptSettlement s) { seen.push_back(std::move(s)); });
    { Promise kept = promise.share(); }
    EXPECT_TRUE(seen.empty());
    // A move hands the share over. The emptied handle does not count as a dropped one, and the
    // rejection waits until moved goes at the end of the block.
    Promise moved = std::move(promise);
    EXPECT_TRUE(seen.empty());
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].fulfilled);
  EXPECT_EQ(seen[0].error.code, "ERR_PROMISE_DROPPED");
}

TEST(Promise, SettledFromTwoThreadsAtOnceOneSettlementReachesTheScript) {
  ::testing::internal::CaptureStderr();  // the losers' reports, in debug builds
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> settlements{0};
    std::atomic<bool> fulfilled{false};
    Promise first([&](ScriptSettlement s) {
      settlements.fetch_add(1);
      fulfilled = s.fulfilled;
    });
    Promise second = first.share();
    // Both threads spin on this flag so that they settle at nearly the same moment; otherwise the
    // first could finish while the second is still being created.
    std::atomic<bool> go{false};
    std::thread a([&] {
      while (!go) std::this_thread::yield();
      std::move(first).resolve(std::int64_t{1});
    });
    std::thread b([&] {
      while (!go) std::this_thread::yield();
      std::move(second).reject("ERR_X", "x");
    });
    go = true;
    a.join();
    b.join();
    // Either thread may win, so only the number of settlements is checked, after both joins.
    ASSERT_EQ(settlements.load(), 1) << "round " << round;
  }
  ::testing::internal::GetCapturedStderr();
}

TEST(Exception, CodeDerivesFromTheClassName) {
  EXPECT_EQ(DiskFullException().code(), "ERR_DISK_FULL");
  EXPECT_EQ(DiskFullException().reason(), "The disk is full");
  EXPECT_EQ(HTTPErrorException().code(), "ERR_HTTP_ERROR");
  EXPECT_EQ(ModuleError("ERR_MINE", "m").code(), "ERR_MINE");
}

TEST(Exception, ThrownErrorsBecomeRejections) {
  ModuleDefinition d;
  auto& module = d.asyncFunction("a", []() -> std::int64_t { throw DiskFullException(); });
  auto& nsError = d.asyncFunction("b", [] {
    throw NSError::errorWithDomain(NSCocoaErrorDomain, 260, "The file doesn't exist.");
  });
  // The text of an ordinary C++ exception must not reach the script: the expected message names
  // only the function, Test.f.
  auto& unexpected = d.asyncFunction("c", [] { throw std::runtime_error("secret-value"); });
  auto& selfSettled =
      d.asyncFunction("d", [](Promise p) { std::move(p).reject("ERR_OWN", "own"); });
  // The closure took the promise, but what it throws still rejects the call.
  auto& tookAndThrew = d.asyncFunction("e", [](Promise) { throw DiskFullException(); });
  struct Case {
    const FunctionDefinition& function;
    ScriptError error;
  };
  const Case cases[] = {
      {module, {"ERR_DISK_FULL", "The disk is full"}},
      {nsError, {"NSCocoaErrorDomain:260", "The file doesn't exist."}},
      {unexpected, {"ERR_UNEXPECTED", "Test.f failed unexpectedly"}},
      {selfSettled, {"ERR_OWN", "own"}},
      {tookAndThrew, {"ERR_DISK_FULL", "The disk is full"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.code);
    // No arguments are passed even for the closures that take a Promise, because that parameter is
    // not one the script supplies.
    const ScriptSettlement result = testing::runFunction(c.function, {});
    EXPECT_FALSE(result.fulfilled);
    EXPECT_EQ(result.error.code, c.error.code);
    EXPECT_EQ(result.error.message, c.error.message);
  }
}

}  // namespace
}  // namespace orvanta
