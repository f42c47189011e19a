// Synchronous module functions through the real script host: the result is the call's value, the
// module's error is thrown, and the arguments are converted and checked as for async functions.

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/ModuleBridge.h"
#include "ModuleBridge/ModuleErrors.h"
#include "ScriptHost/ScriptRuntime.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

enum class CounterFailure { tooLarge, unnamed };
constexpr ModuleErrorCase<CounterFailure> kCounterFailures[] = {
    {CounterFailure::tooLarge, "TOO_LARGE", "The count would pass its limit"},
    {CounterFailure::unnamed, "", "Something failed"},
};
// The prefix and a case's suffix are joined with an underscore: ERR_COUNTER and TOO_LARGE give
// ERR_COUNTER_TOO_LARGE.
constexpr ModuleErrors counterErrors("ERR_COUNTER", kCounterFailures);

// Shared with the test, which outlives the module.
struct Seen {
  std::mutex mutex;  // guards everything below
  std::optional<ScriptValue> report;
  bool syncOnScriptThread = false;
  bool asyncOnMain = false;
};

class CounterModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Counter");
    // The limit is tested before anything changes, so a refused call leaves the count as it was.
    // With a count of 90, adding 11 makes 101 and throws, while adding 10 makes exactly 100 and is
    // accepted.
    d.syncFunction("add", [this](std::int64_t by) {
      if (count_ + by > 100) throw counterErrors(CounterFailure::tooLarge);
      std::lock_guard lock(seen->mutex);
      seen->syncOnScriptThread = !RunLoop::isMainThread();
      return count_ += by;
    });
    d.syncFunction("fail", [] { throw counterErrors(CounterFailure::unnamed); });
    d.syncFunction("failNative",
                   [] { throw NSError::errorWithDomain(NSCocoaErrorDomain, 4, "No such file"); });
    // The bytes may come as a Uint8Array or as a plain array of numbers that fit a byte, so [1, 2]
    // has size 2 and [256] is refused. The optional parameter lets the script leave the label out.
    d.syncFunction("size", [](ScriptBytes bytes, std::optional<std::string> label) {
      return ScriptDictionary{{"size", std::int64_t(bytes.size())},
                              {"label", label.value_or("none")}};
    });
    // A closure that returns nothing gives the script null.
    d.syncFunction("nothing", [] {});
    // Async beside them: the same state, read through a promise.
    d.asyncFunction("current", [this] {
      std::lock_guard lock(seen->mutex);
      seen->asyncOnMain = RunLoop::isMainThread();
      return count_;
    });
    // Taking a plain ScriptValue lets a test report a value of mixed shape in one call. Storing it
    // is also what ends the wait in runReporting.
    d.syncFunction("report", [this](ScriptValue value) {
      std::lock_guard lock(seen->mutex);
      seen->report = std::move(value);
    });
    return d;
  }

  // Static because the provider names only the class, so the test has no instance to hand this to.
  // SetUp fills it before the bridge is created.
  static inline std::shared_ptr<Seen> seen;

 private:
  std::int64_t count_ = 0;  // on the JS thread and the main queue, one after the other
};

class CounterProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<CounterModule>(), std::nullopt}};
  }
};

class SyncFunctionTest : public ::testing::Test {
 protected:
  // The calling thread has to count as the main one before any async function runs, since those
  // are expected on the main queue that runReporting drives.
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    CounterModule::seen = seen;
    bridge = ModuleBridge::create(std::make_shared<CounterProvider>());
  }
  void TearDown() override {
    // The runtime stops first, since its script can call into the bridge, and seen is released
    // last because the module's functions dereference it. The runtime is null in a test that runs
    // no script.
    if (runtime) runtime->stop();
    bridge->shutdown();
    CounterModule::seen.reset();
  }

  // Runs the bundle and waits for what it passes to Counter.report.
  std::optional<ScriptValue> runReporting(const std::string& source) {
    ScriptRuntime::Options options;
    options.modules = bridge;
    options.onExit = [](int) {};
    runtime = std::make_unique<ScriptRuntime>(std::move(options));
    // The name registered after the source must match the "main" passed here. The source sees the
    // module as C and can await inside an async function, as bundles are classic scripts.
    runtime->run("const C = host.modules.Counter;\n" + source +
                     "\nhost.registerApplication('main', () => {});",
                 "/bundles/sync.jsbundle", "main", ScriptDictionary{}, nullptr);
    // Waiting here runs the main queue, which async functions need: a plain blocking wait would
    // leave an awaited C.current() pending. If nothing is reported within ten seconds the result
    // is empty, and the tests stop at ASSERT_TRUE(report).
    RunLoop::runUntil(
        [&] {
          std::lock_guard lock(seen->mutex);
          return seen->report.has_value();
        },
        10s);
    std::lock_guard lock(seen->mutex);
    return seen->report;
  }

  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  std::shared_ptr<ModuleBridge> bridge;
  std::unique_ptr<ScriptRuntime> runtime;
};

TEST_F(SyncFunctionTest, ReturnsTheResultAtOnceAndSharesStateWithAsyncFunctions) {
  // The count starts at 0, so the calls give 2, then 2 + 40 = 42, and the promise reads the same
  // 42.
  const auto report = runReporting(R"JS(
    (async () => {
      const first = C.add(2);
      const second = C.add(40);
      const viaPromise = await C.current();
      C.report([first, second, viaPromise, C.size(new Uint8Array(5)), C.size([1, 2], 'x'),
                C.nothing(), C.add instanceof Function]);
    })();
  )JS");
  ASSERT_TRUE(report);
  // Numbers that have passed through the script come back as doubles, hence 2.0 and 5.0 although
  // the module returned integers.
  EXPECT_EQ(*report, ScriptValue(ScriptArray{
                         2.0, 42.0, 42.0,
                         ScriptDictionary{{"size", 5.0}, {"label", "none"}},
                         ScriptDictionary{{"size", 2.0}, {"label", "x"}}, nullptr, true}));
  std::lock_guard lock(seen->mutex);
  EXPECT_TRUE(seen->syncOnScriptThread);
  EXPECT_TRUE(seen->asyncOnMain);
}

// Errors are thrown where the call stands, as an Error with the module's code and message; the
// arguments are checked before the function runs, and a failed call leaves the state alone.
TEST_F(SyncFunctionTest, ThrowsModuleAndArgumentErrorsAsExceptions) {
  // The count is 90 before the first outcome. The last call returns 100 only if none of the failed
  // calls before it changed the count.
  const auto report = runReporting(R"JS(
    const outcome = (f) => {
      try { return ['returned', f()]; }
      catch (e) { return [e instanceof Error, e.code, e.message]; }
    };
    C.add(90);
    C.report([
      outcome(() => C.add(11)),
      outcome(() => C.fail()),
      outcome(() => C.failNative()),
      outcome(() => C.add('1')),
      outcome(() => C.add(1.5)),
      outcome(() => C.add()),
      outcome(() => C.add(1, 2)),
      outcome(() => C.size([256])),
      outcome(() => C.size(new Uint8Array(1), 7)),
      outcome(() => C.add(() => 1)),
      outcome(() => C.add(10)),
    ]);
  )JS");
  ASSERT_TRUE(report);
  const auto& rows = report->as<ScriptArray>();
  // One row for each outcome call in the script, in the same order; a thrown error gives true for
  // instanceof Error, then its code and message.
  const ScriptArray expected[] = {
      {true, "ERR_COUNTER_TOO_LARGE", "The count would pass its limit"},
      {true, "ERR_COUNTER", "Something failed"},
      {true, "NSCocoaErrorDomain:4", "No such file"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.add: argument 1 must be an integer"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.add: argument 1 must be an integer"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.add: argument 1 is missing; expected an integer"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.add takes 1 arguments but got 2"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.size: argument 1 must be a byte array"},
      {true, "ERR_INVALID_ARGUMENT", "Counter.size: argument 2 must be a string"},
      {true, "ERR_INVALID_ARGUMENT",
       "Counter.add: argument 1 is or contains a function, which cannot be passed to native code"},
      {"returned", 100.0},
  };
  // Must hold before the loop, which indexes both arrays by the same number.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i], ScriptValue(expected[i]));
  }
}

TEST_F(SyncFunctionTest, BridgeDescribesWhichFunctionsAreSynchronous) {
  const auto& description = bridge->modules()[0];
  EXPECT_EQ(description.functions, (std::vector<std::string>{"add", "fail", "failNative", "size",
                                                              "nothing", "current", "report"}));
  // Runs parallel to functions: the single false stands at index 5, where current is.
  EXPECT_EQ(description.synchronous,
            (std::vector<bool>{true, true, true, true, true, false, true}));
  // Called the async way, a synchronous function settles before the call returns.
  std::optional<ScriptSettlement> settled;
  // Module 0, function 0 is Counter.add. The double 1.0 is accepted as an integer because it is
  // whole, and the value compared below is still an int64 since it never passed through the
  // script.
  bridge->call(0, 0, {1.0}, [&](ScriptSettlement s) { settled = std::move(s); });
  ASSERT_TRUE(settled);
  EXPECT_EQ(settled->value, ScriptValue(std::int64_t{1}));
  ScriptArray none;
  // Index 5 exists but is async, so a synchronous call is answered as if there were no such
  // function.
  EXPECT_EQ(bridge->callSynchronously(0, 5, none).error.code, "ERR_UNKNOWN_FUNCTION");
}

}  // namespace
}  // namespace orvanta
