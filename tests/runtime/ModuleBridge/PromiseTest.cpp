#include <gtest/gtest.h>

#include "ModuleBridge/ModuleDefinition.h"
#include "ModuleBridge/Promise.h"

namespace orvanta {
namespace {

class DiskFullException : public Exception {
 public:
  std::string reason() const override { return "The disk is full"; }
};
class HTTPErrorException : public Exception {};

TEST(Promise, SettlesOnceAndFirstSettlementWins) {
  std::vector<ScriptSettlement> seen;
  {
    Promise promise([&](ScriptSettlement s) { seen.push_back(std::move(s)); });
    Promise copy = promise;
    copy.resolve(std::int64_t{1});
    promise.reject("ERR_X", "late");
    promise.resolve(std::int64_t{2});
    EXPECT_TRUE(promise.isSettled());
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].fulfilled);
  EXPECT_EQ(seen[0].value, ScriptValue(std::int64_t{1}));
}

TEST(Promise, DroppedUnsettledRejectsInsteadOfHanging) {
  std::vector<ScriptSettlement> seen;
  {
    Promise promise([&](ScriptSettlement s) { seen.push_back(std::move(s)); });
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].fulfilled);
  EXPECT_EQ(seen[0].error.code, "ERR_PROMISE_DROPPED");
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
  auto& unexpected = d.asyncFunction("c", [] { throw std::runtime_error("secret-value"); });
  auto& selfSettled = d.asyncFunction("d", [](Promise p) { p.reject("ERR_OWN", "own"); });
  struct Case {
    const AsyncFunctionDefinition& function;
    ScriptError error;
  };
  const Case cases[] = {
      {module, {"ERR_DISK_FULL", "The disk is full"}},
      {nsError, {"NSCocoaErrorDomain:260", "The file doesn't exist."}},
      {unexpected, {"ERR_UNEXPECTED", "Test.f failed unexpectedly"}},
      {selfSettled, {"ERR_OWN", "own"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.code);
    ScriptSettlement result;
    Promise promise([&](ScriptSettlement s) { result = std::move(s); });
    c.function.prepare({}, "Test.f")(promise);
    EXPECT_FALSE(result.fulfilled);
    EXPECT_EQ(result.error.code, c.error.code);
    EXPECT_EQ(result.error.message, c.error.message);
  }
}

}  // namespace
}  // namespace orvanta
