/*
 * Checks that draining the inbox of a ScriptEngine from outside its JS queue ends the process with
 * a message naming the method.
 */
#include <gtest/gtest.h>

#include "ScriptHost/ScriptEngine.h"

namespace orvanta {
namespace {

TEST(ScriptEngineThreadDeathTest, AnEntryPointOffTheJSThreadAbortsInEveryBuild) {
  // This style starts the test program afresh for the child instead of only forking, which matters
  // when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto queue = DispatchQueue::make("net.orvanta.test.js");
  ScriptEngine engine(*queue, ScriptInbox::make(), ScriptRuntime::Options{});
  EXPECT_DEATH(engine.drainInbox(), "ScriptEngine::drainInbox must run on the JS thread");
}

}  // namespace
}  // namespace orvanta
