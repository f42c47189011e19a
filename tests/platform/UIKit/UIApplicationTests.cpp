/*
 * Checks that user activities handed over on a worker thread reach the delegate through the main
 * run loop. The worker only queues the delivery. The test thread, adopted as main, then runs the
 * loop until the answer arrives, and the delegate's record and both callbacks are compared.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIResponder.h"

namespace {

class ActivityDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  using UIApplicationDelegate::application;
  std::shared_ptr<NSUserActivity> seen;
  bool application(const std::shared_ptr<UIApplication>&,
                   const std::shared_ptr<NSUserActivity>& activity,
                   const UIUserActivityRestorationHandler& restore) override {
    seen = activity;
    // Passes no objects, which the test's handler turns into restored = true.
    restore(std::nullopt);
    return activity->activityType() == NSUserActivityTypeBrowsingWeb;
  }
};

TEST(UIApplication, DeliversUserActivitiesFromAnyThreadOnTheMainThread) {
  RunLoop::adoptCurrentThreadAsMain();
  auto app = UIApplication::sharedApplication();
  auto delegate = std::make_shared<ActivityDelegate>();
  app->setDelegate(delegate);

  struct Case {
    const char* type;
    bool handled;
  } cases[] = {{NSUserActivityTypeBrowsingWeb, true}, {"net.orvanta.other", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto activity = std::make_shared<NSUserActivity>(c.type);
    std::optional<bool> answer;
    bool restored = false;
    // Joining first makes the next check free of races: delivery has returned, but the main loop
    // has not yet run.
    std::thread([&] {
      app->deliverUserActivity(
          activity, [&](auto objects) { restored = !objects.has_value(); },
          [&](bool handled) { answer = handled; });
    }).join();
    EXPECT_FALSE(answer.has_value());  // not before the main queue runs it
    ASSERT_TRUE(RunLoop::runUntil([&] { return answer.has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(*answer, c.handled);
    EXPECT_EQ(delegate->seen, activity);
    EXPECT_TRUE(restored);
  }
  // The shared application outlives this test, so its delegate is cleared.
  app->setDelegate(nullptr);
}

}  // namespace
