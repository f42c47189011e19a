#pragma once
// Runs a script in a real script host and collects the cases it failed: the harness of the web
// globals' tables of cases.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "FakeModuleHost.h"
#include "ScriptHost/ScriptRuntime.h"

namespace orvanta::testing {

// check(name, ok); same(name, actual, expected) compares by JSON; throws(name, fn, errorName)
// expects fn to throw an error of that name; rejects(name, promise, errorName) likewise.
inline constexpr const char* kWebScriptHelpers = R"JS(
const failures = [];
function check(name, ok) { if (!ok) failures.push(name); }
function show(v) {
  try { return typeof v === 'string' ? JSON.stringify(v) : JSON.stringify(v, (k, x) => typeof x === 'bigint' ? x + 'n' : x); }
  catch (_) { return String(v); }
}
function same(name, actual, expected) {
  if (show(actual) !== show(expected)) failures.push(name + ': got ' + show(actual) + ', expected ' + show(expected));
}
function errorName(e) { return e === null || e === undefined ? String(e) : e.name; }
function throws(name, fn, expected) {
  try { fn(); failures.push(name + ': did not throw'); }
  catch (e) { if (errorName(e) !== expected) failures.push(name + ': threw ' + errorName(e) + ' (' + (e && e.message) + '), expected ' + expected); }
}
async function rejects(name, promise, expected) {
  try { await promise; failures.push(name + ': did not reject'); }
  catch (e) { if (errorName(e) !== expected) failures.push(name + ': rejected with ' + errorName(e) + ' (' + (e && e.message) + '), expected ' + expected); }
}
const bytes = (...list) => new Uint8Array(list);
const utf8 = (text) => new TextEncoder().encode(text);
async function readAll(stream) {
  const out = [];
  for await (const chunk of stream) out.push(chunk);
  return out;
}
const P = host.modules.Probe;
)JS";

class WebScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { RunLoop::adoptCurrentThreadAsMain(); }
  void TearDown() override {
    if (runtime) runtime->stop();
  }

  // Runs `body` as the inside of an async function and returns the failed cases, or the reason
  // the script did not finish.
  std::vector<std::string> failuresOf(const std::string& body) {
    ScriptRuntime::Options options;
    options.modules = modules;
    runtime = std::make_unique<ScriptRuntime>(std::move(options));
    const std::string source = std::string(kWebScriptHelpers) + "(async () => {\n" + body +
                               "\n})().then(() => P.record('done', failures),\n"
                               "  (e) => P.record('done', [...failures, 'threw ' + e + '\\n' + "
                               "e.stack]));\nhost.registerApplication('main', () => {});\n";
    struct Done {
      std::mutex mutex;  // guards result
      std::optional<ScriptRuntime::LoadResult> result;
    };
    auto done = std::make_shared<Done>();
    runtime->run(source, "/bundles/web.jsbundle", "main", ScriptDictionary{},
                 [done](ScriptRuntime::LoadResult result) {
                   std::lock_guard lock(done->mutex);
                   done->result = std::move(result);
                 });
    if (!modules->waitForRecords(1, std::chrono::seconds(60))) {
      std::lock_guard lock(done->mutex);
      return {"the script did not finish: " + (done->result ? done->result->message : "")};
    }
    const auto records = modules->records();
    std::vector<std::string> out;
    for (const auto& item : records[0][1].as<ScriptArray>())
      out.push_back(item.as<std::string>());
    return out;
  }

  std::shared_ptr<FakeModuleHost> modules = std::make_shared<FakeModuleHost>();
  std::unique_ptr<ScriptRuntime> runtime;
};

inline std::string joinedFailures(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "\n  " + line;
  return out;
}

#define EXPECT_NO_SCRIPT_FAILURES(list)                          \
  do {                                                                              \
    const auto failures_ = (list);                                                  \
    EXPECT_TRUE(failures_.empty()) << ::orvanta::testing::joinedFailures(failures_); \
  } while (0)

}  // namespace orvanta::testing
