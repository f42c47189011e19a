#pragma once
// Passes application events to the subscribers: those the module registry lists, created on
// first use, and any registered since. Main thread only.

#include <memory>
#include <optional>
#include <vector>

#include "ModuleBridge/AppDelegateSubscriber.h"

namespace orvanta {

class AppDelegateSubscriberManager {
 public:
  // Every subscriber hears the launch; true when any answered true.
  static bool application(const std::shared_ptr<UIApplication>& application,
                          const std::optional<UIApplicationLaunchOptions>& launchOptions);
  // Subscribers are asked in order until one takes the URL; true when one did.
  static bool application(const std::shared_ptr<UIApplication>& application,
                          const std::shared_ptr<NSURL>& url,
                          const UIApplicationOpenURLOptions& options);
  // Every subscriber hears the activity; true when any answered true.
  static bool application(const std::shared_ptr<UIApplication>& application,
                          const std::shared_ptr<NSUserActivity>& activity,
                          const UIUserActivityRestorationHandler& restorationHandler);

  // Every subscriber hears the session's events; the application's completion handler runs once,
  // when the last subscriber has called the handler it was given.
  static void application(const std::shared_ptr<UIApplication>& application,
                          const std::string& identifier,
                          const std::function<void()>& completionHandler);

  static void registerSubscriber(std::shared_ptr<AppDelegateSubscriber> subscriber);
  static std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers();
};

}  // namespace orvanta
