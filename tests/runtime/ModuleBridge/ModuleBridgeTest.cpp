#include <gtest/gtest.h>

#include <atomic>
#include <future>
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

}  // namespace
}  // namespace orvanta
