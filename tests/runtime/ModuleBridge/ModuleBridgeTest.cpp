#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "ModuleBridge/ModuleBridge.h"

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// What the module saw, kept by the module and shared with the test, which may outlive it.
struct Record {
  std::atomic<bool> ranOnQueue{false};
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> hookOffMain{false};
  std::atomic<bool> hookWorkRan{false};
};

class EchoModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Echo");
    d.events({"onPing"});
    d.asyncFunction("onQueue", [record = record_, queue = queue_](std::int64_t n) {
       record->ranOnQueue = queue->isCurrent();
       return n + 1;
     }).queue(queue_);
    d.asyncFunction("onMain", [record = record_] { record->ranOnMain = RunLoop::isMainThread(); });
    d.asyncFunction("ping", [this](std::string text) {
      // From another thread, as SDKs report.
      std::thread([this, text] {
        sendEvent("onPing", {{"text", text}});
        sendEvent("undeclared", {});
      }).join();
    });
    d.destroyHook([record = record_] {
      record->hookOffMain = !RunLoop::isMainThread();
      // Waits as a hook that needs the main queue would, but not for ever: a bridge that stops
      // the main queue during the hooks fails the test instead of hanging it.
      auto ran = std::make_shared<std::promise<void>>();
      auto done = ran->get_future();
      DispatchQueue::main()->async([record, ran] {
        record->hookWorkRan = true;
        ran->set_value();
      });
      done.wait_for(5s);
    });
    return d;
  }

  const std::shared_ptr<Record>& record() const { return record_; }

 private:
  std::shared_ptr<Record> record_ = std::make_shared<Record>();
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::make("net.orvanta.test.echo");
};

class SilentModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Silent");
    return d;
  }
};

class TestProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<EchoModule>(), std::nullopt}, {moduleClass<SilentModule>(), "Renamed"}};
  }
};

class ModuleBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunLoop::adoptCurrentThreadAsMain();
    bridge_ = ModuleBridge::create(std::make_shared<TestProvider>());
    record_ = std::dynamic_pointer_cast<EchoModule>(bridge_->appContext()->modules()[0])->record();
  }

  ScriptSettlement call(std::size_t module, std::size_t function, ScriptArray arguments) {
    std::atomic<bool> done{false};
    ScriptSettlement result;
    bridge_->call(module, function, std::move(arguments), [&](ScriptSettlement s) {
      result = std::move(s);
      done = true;
    });
    EXPECT_TRUE(RunLoop::runUntil([&] { return done.load(); }, 5s));
    return result;
  }

  std::shared_ptr<ModuleBridge> bridge_;
  std::shared_ptr<Record> record_;
};

TEST_F(ModuleBridgeTest, DescribesModulesInRegistryOrderUnderTheirNames) {
  const auto& modules = bridge_->modules();
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_EQ(modules[0].name, "Echo");
  EXPECT_EQ(modules[0].functions, (std::vector<std::string>{"onQueue", "onMain", "ping"}));
  EXPECT_EQ(modules[0].events, std::vector<std::string>{"onPing"});
  EXPECT_EQ(modules[1].name, "Renamed");
}

TEST_F(ModuleBridgeTest, RunsEachFunctionOnItsDeclaredQueue) {
  auto result = call(0, 0, {41.0});
  EXPECT_TRUE(result.fulfilled);
  EXPECT_EQ(result.value, ScriptValue(std::int64_t{42}));
  EXPECT_TRUE(record_->ranOnQueue);
  EXPECT_TRUE(call(0, 1, {}).fulfilled);
  EXPECT_TRUE(record_->ranOnMain);
}

TEST_F(ModuleBridgeTest, ArgumentErrorsAndUnknownFunctionsReject) {
  auto bad = call(0, 0, {"41"});
  EXPECT_EQ(bad.error.code, "ERR_INVALID_ARGUMENT");
  EXPECT_EQ(bad.error.message, "Echo.onQueue: argument 1 must be an integer");
  EXPECT_FALSE(record_->ranOnQueue);
  EXPECT_EQ(call(0, 9, {}).error.code, "ERR_UNKNOWN_FUNCTION");
}

TEST_F(ModuleBridgeTest, DeliversDeclaredEventsFromAnyThread) {
  std::vector<std::string> seen;
  bridge_->setEventSink([&](const std::string& module, const std::string& event, ScriptValue body) {
    seen.push_back(module + "." + event + ":" +
                   body.as<ScriptDictionary>().at("text").as<std::string>());
  });
  EXPECT_TRUE(call(0, 2, {"hi"}).fulfilled);
  EXPECT_EQ(seen, std::vector<std::string>{"Echo.onPing:hi"});
}

TEST_F(ModuleBridgeTest, ShutdownRunsHooksOffMainAndDrainsWhatTheyPosted) {
  auto context = std::weak_ptr<AppContext>(bridge_->appContext());
  std::weak_ptr<Module> module = bridge_->appContext()->modules()[0];
  bridge_->shutdown();
  EXPECT_TRUE(record_->hookOffMain);
  EXPECT_TRUE(record_->hookWorkRan);
  EXPECT_TRUE(module.expired());
}

// A call that is still running, and one queued behind it, when the bridge lets go of the module.
class SlowModule : public Module {
 public:
  explicit SlowModule(std::weak_ptr<AppContext> context) : Module(std::move(context)) {
    calls_.reserve(4);  // on the heap, so that a use after the module has gone shows
  }
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Slow");
    d.asyncFunction("count", [this] {
       if (!gate_->startedOnce.exchange(true)) gate_->starter.set_value();
       gate_->opened.wait();
       calls_.push_back(1);  // the module's own state, after the bridge has released it
       return static_cast<std::int64_t>(calls_.size());
     }).queue(queue_);
    return d;
  }

  struct Gate {
    std::atomic<bool> startedOnce = false;
    std::promise<void> starter;  // the first call is running on the queue
    std::shared_future<void> started = starter.get_future().share();
    std::promise<void> opener;
    std::shared_future<void> opened = opener.get_future().share();
  };
  const std::shared_ptr<Gate>& gate() const { return gate_; }
  const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

 private:
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
  std::vector<int> calls_;
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::make("net.orvanta.test.slow");
};

class SlowProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<SlowModule>(), std::nullopt}};
  }
};

TEST(ModuleBridgeLifetime, AModuleReleasedWithWorkOnItsQueueSettlesEachCallOnce) {
  RunLoop::adoptCurrentThreadAsMain();
  auto bridge = ModuleBridge::create(std::make_shared<SlowProvider>());
  std::weak_ptr<SlowModule> module =
      std::dynamic_pointer_cast<SlowModule>(bridge->appContext()->modules()[0]);
  const auto gate = module.lock()->gate();
  const auto queue = module.lock()->queue();  // kept, so the queue outlives the module either way

  std::mutex mutex;  // guards settlements
  std::vector<std::vector<ScriptSettlement>> settlements(2);
  for (std::size_t i = 0; i < 2; ++i)
    bridge->call(0, 0, {}, [&, i](ScriptSettlement s) {
      std::lock_guard lock(mutex);
      settlements[i].push_back(std::move(s));
    });
  // Only a call that has begun keeps its module; wait for it, or the first call may still be
  // queued when the bridge lets go and find the module gone like the second.
  ASSERT_TRUE(RunLoop::runUntil(
      [&] { return gate->started.wait_for(0s) == std::future_status::ready; }, 5s));
  bridge->shutdown();
  gate->opener.set_value();

  auto settledBoth = [&] {
    std::lock_guard lock(mutex);
    return !settlements[0].empty() && !settlements[1].empty();
  };
  ASSERT_TRUE(RunLoop::runUntil(settledBoth, 5s));
  queue->sync([] {});
  std::lock_guard lock(mutex);
  ASSERT_EQ(settlements[0].size(), 1u);
  ASSERT_EQ(settlements[1].size(), 1u);
  // The running call keeps its module to the end; the one behind it finds the module gone.
  EXPECT_TRUE(settlements[0][0].fulfilled);
  EXPECT_EQ(settlements[0][0].value, ScriptValue(std::int64_t{1}));
  EXPECT_EQ(settlements[1][0].error.code, "ERR_MODULE_RELEASED");
  EXPECT_TRUE(module.expired());
}

// Modules each with a queue of its own and a destroy hook that waits for that queue, as the
// published modules' hooks do.
struct ShutdownRecord {
  std::atomic<int> hooksRun{0};
};
ShutdownRecord shutdownRecord;

template <int N>
class BusyModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("Busy" + std::to_string(N));
    d.asyncFunction("work", [](std::int64_t n) {
       std::this_thread::sleep_for(std::chrono::microseconds(200));  // the work itself
       return n;
     }).queue(queue_);
    d.destroyHook([queue = queue_] {
      queue->sync([] {});
      ++shutdownRecord.hooksRun;
    });
    return d;
  }

 private:
  std::shared_ptr<DispatchQueue> queue_ = DispatchQueue::make("net.orvanta.test.busy");
};

class BusyProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<BusyModule<1>>(), std::nullopt},
            {moduleClass<BusyModule<2>>(), std::nullopt},
            {moduleClass<BusyModule<3>>(), std::nullopt},
            {moduleClass<BusyModule<4>>(), std::nullopt}};  // never called
  }
};

TEST(ModuleBridgeLifetime, ShutdownWithWorkInFlightOnSeveralQueuesSettlesEveryCallOnce) {
  RunLoop::adoptCurrentThreadAsMain();
  shutdownRecord.hooksRun = 0;
  auto bridge = ModuleBridge::create(std::make_shared<BusyProvider>());
  constexpr int kCalls = 40;
  std::mutex mutex;  // guards settlements
  std::vector<std::vector<ScriptSettlement>> settlements(3 * kCalls);
  for (std::size_t module = 0; module < 3; ++module)
    for (int i = 0; i < kCalls; ++i)
      bridge->call(module, 0, {std::int64_t{i}},
                   [&, slot = module * kCalls + i](ScriptSettlement s) {
                     std::lock_guard lock(mutex);
                     settlements[slot].push_back(std::move(s));
                   });
  bridge->shutdown();
  EXPECT_EQ(shutdownRecord.hooksRun, 4);
  // The hooks waited for each queue, so every call has ended: with its value, or, for those the
  // release overtook, with the module's release.
  std::lock_guard lock(mutex);
  for (std::size_t slot = 0; slot < settlements.size(); ++slot) {
    SCOPED_TRACE(slot);
    ASSERT_EQ(settlements[slot].size(), 1u);
    const auto& s = settlements[slot][0];
    if (s.fulfilled)
      EXPECT_EQ(s.value, ScriptValue(static_cast<std::int64_t>(slot % kCalls)));
    else
      EXPECT_EQ(s.error.code, "ERR_MODULE_RELEASED");
  }
}

}  // namespace
}  // namespace orvanta
