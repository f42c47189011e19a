#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "OrvantaFusionAuth/OrvantaFusionAuthBridge.h"
#include "RecordingSdk.h"
#include "UIKit/UIViewController.h"

namespace orvanta {
namespace {

// The SDK reports on its own threads while the module tears the set-up down, or stops the started
// template, on the main one. Once destroy or the stop has returned, not one report may reach the
// module, and none of the delegate's fields may be touched by two threads at once.
TEST(OrvantaFusionAuthRace, NoReportReachesTheModuleOnceDestroyHasReturned) {
  RunLoop::adoptCurrentThreadAsMain();
  const auto controller = std::make_shared<UIViewController>();
  for (int round = 0; round < 100; ++round) {
    const bool byStop = round % 2 == 1;
    auto sdk = std::make_shared<testing::RecordingSdk>();
    std::atomic<bool> destroyed{false};
    std::atomic<int> delivered{0}, late{0};
    auto bridge = OrvantaFusionAuthBridge::initWithSchemeCode(
        "scheme", "token",
        [&](const std::string&, auto&, auto&, auto&) {
          // A report takes a while to deliver; it must be over before destroy returns.
          const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
          while (std::chrono::steady_clock::now() < until) {
          }
          if (destroyed.load()) ++late;
          ++delivered;
        },
        sdk);
    auto delegate = bridge->delegate();
    auto handler = sdk->lastHandler;
    bridge->startWithTemplateId("t", controller);
    std::atomic<bool> stop{false};
    std::vector<std::thread> reporters;
    for (int t = 0; t < 2; ++t)
      reporters.emplace_back([&] {
        auto event = std::make_shared<numberauth::NumberAuthEvent>(NSString::stringWithString("1"),
                                                                   nullptr, "");
        while (!stop.load()) {
          delegate->verifyDidSucceed(*handler, "node", "masked", event);
          delegate->halfwayVerifyDidSucceed(*handler, "node", "masked", event, [](bool) {});
          (void)delegate->tokenForRefresh(*handler);
        }
      });
    while (delivered.load() < 20) std::this_thread::yield();
    bridge->updateToken("updated");
    bridge->continueSceneWithTemplateId("t", true);
    if (byStop)
      bridge->stopWithTemplateId("t");
    else
      bridge->destroy();
    destroyed = true;
    // Keep reporting a little after destroy, as a late SDK thread would.
    const int after = delivered.load();
    for (int spin = 0; spin < 1000; ++spin) std::this_thread::yield();
    stop = true;
    for (auto& r : reporters) r.join();
    EXPECT_EQ(late.load(), 0) << "round " << round << (byStop ? ", stopped" : ", destroyed");
    EXPECT_EQ(delivered.load(), after) << "round " << round << (byStop ? ", stopped" : ", destroyed");
  }
}

}  // namespace
}  // namespace orvanta
