// SDK reports travelling to the script's "onEvent" listener through the real delegate, module,
// bridge and script host. Latency: the SDK thread makes one report and waits until the listener
// has answered through a native call, so each figure is an upper bound on the one-way trip.
// Throughput: the SDK thread makes reports as fast as it can while the listener does a little
// work for each. Run: fusion_bench [--bundle bench/fusion/fusion.jsbundle]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Foundation/NSString.h"
#include "ModuleBridge/AppContext.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/ModulesProvider.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthModule.h"
#include "ScriptBenchAppDelegate.h"
#include "UIKit/UIApplicationMain.h"
#include "sdk/NumberAuth/NumberAuthQueue.h"

namespace orvanta {

using Clock = std::chrono::steady_clock;

class FusionBenchModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override {
    ModuleDefinition d;
    d.scriptName("FusionBench");
    d.asyncFunction("latency", [this](std::int64_t count, Promise promise) {
      latency(count, std::move(promise));
    });
    d.asyncFunction("throughput", [this](std::int64_t count, Promise promise) {
      throughput(count, std::move(promise));
    });
    // Answers from the listener, on a queue of their own so the main queue is not in the way.
    d.asyncFunction("ack", [this]() {
       acks_.fetch_add(1, std::memory_order_release);
     }).queue(ackQueue_);
    return d;
  }

 private:
  struct Reporter {
    std::shared_ptr<OrvantaFusionAuthDelegate> delegate;
    std::shared_ptr<numberauth::NumberAuthHandler> handler;
    std::shared_ptr<numberauth::NumberAuthEvent> event;
    void report() const { delegate->verifyDidSucceed(*handler, "node", "MT-1", event); }
  };

  // Main queue: the verification module's live set-up.
  Reporter reporter() const {
    for (const auto& module : appContext()->modules())
      if (auto fusion = std::dynamic_pointer_cast<OrvantaFusionAuthModule>(module))
        if (fusion->bridge())
          return {fusion->bridge()->delegate(), fusion->bridge()->handler(),
                  std::make_shared<numberauth::NumberAuthEvent>(
                      NSString::stringWithString("600000"), NSString::stringWithString("-1"), "")};
    return {};
  }

  void latency(std::int64_t count, Promise promise) {
    auto r = reporter();
    if (!r.delegate) return std::move(promise).reject("ERR_BENCH", "initialize first");
    // Queued work is copyable, the promise is not: it travels in a shared box.
    auto box = std::make_shared<Promise>(std::move(promise));
    numberauth::numberAuthQueue()->async([this, r, count, box] {
      std::vector<double> micros;
      micros.reserve(count);
      for (std::int64_t i = 0; i < count; ++i) {
        const auto before = acks_.load(std::memory_order_acquire);
        const auto t0 = Clock::now();
        r.report();
        while (acks_.load(std::memory_order_acquire) == before) {
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
      }
      std::sort(micros.begin(), micros.end());
      std::move(*box).resolve(ScriptDictionary{
          {"median", micros[micros.size() / 2]},
          {"p99", micros[micros.size() * 99 / 100]},
      });
    });
  }

  void throughput(std::int64_t count, Promise promise) {
    auto r = reporter();
    if (!r.delegate) return std::move(promise).reject("ERR_BENCH", "initialize first");
    auto box = std::make_shared<Promise>(std::move(promise));
    numberauth::numberAuthQueue()->async([this, r, count, box] {
      const auto before = acks_.load(std::memory_order_acquire);
      const auto t0 = Clock::now();
      for (std::int64_t i = 0; i < count; ++i) r.report();
      // The listener answers once it has seen them all.
      while (acks_.load(std::memory_order_acquire) == before) std::this_thread::yield();
      const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
      std::move(*box).resolve(static_cast<double>(count) / seconds);
    });
  }

  std::shared_ptr<DispatchQueue> ackQueue_ = DispatchQueue::make("bench.fusion.ack");
  std::atomic<std::uint64_t> acks_{0};
};

class AppModulesProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override {
    return {{moduleClass<OrvantaFusionAuthModule>(), std::nullopt},
            {moduleClass<FusionBenchModule>(), std::nullopt}};
  }
};
NS_REGISTER_CLASS(AppModulesProvider);

NS_REGISTER_CLASS(ScriptBenchAppDelegate);

}  // namespace orvanta

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string bundle = FUSION_BUNDLE;
  std::string flag = "--bundle";
  bool hasBundle = false;
  for (int i = 1; i < argc; ++i) hasBundle = hasBundle || flag == argv[i];
  if (!hasBundle) {
    args.push_back(flag.data());
    args.push_back(bundle.data());
  }
  args.push_back(nullptr);
  return UIApplicationMain(static_cast<int>(args.size()) - 1, args.data(), nullptr,
                           "ScriptBenchAppDelegate");
}
