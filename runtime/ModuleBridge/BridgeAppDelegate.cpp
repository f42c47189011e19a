/*
 * Forwards each application-delegate callback unchanged to the manager's static overload with the
 * same parameters and returns its answer. It keeps no state, so the order of subscribers and the
 * combining of their answers are settled in the manager, which expects the main thread.
 */
#include "ModuleBridge/BridgeAppDelegate.h"

#include "ModuleBridge/AppDelegateSubscriberManager.h"

namespace orvanta {

bool BridgeAppDelegate::application(
    const std::shared_ptr<UIApplication>& application,
    const std::optional<UIApplicationLaunchOptions>& launchOptions) {
  return AppDelegateSubscriberManager::application(application, launchOptions);
}

// The type of the second argument, a URL and not an activity, selects the overload that stops at
// the first taker.
bool BridgeAppDelegate::application(const std::shared_ptr<UIApplication>& application,
                                    const std::shared_ptr<NSURL>& url,
                                    const UIApplicationOpenURLOptions& options) {
  return AppDelegateSubscriberManager::application(application, url, options);
}

bool BridgeAppDelegate::application(const std::shared_ptr<UIApplication>& application,
                                    const std::shared_ptr<NSUserActivity>& activity,
                                    const UIUserActivityRestorationHandler& restorationHandler) {
  return AppDelegateSubscriberManager::application(application, activity, restorationHandler);
}

// The handler is passed on uncalled; calling it here as well would run it twice.
void BridgeAppDelegate::application(const std::shared_ptr<UIApplication>& application,
                                    const std::string& identifier,
                                    const std::function<void()>& completionHandler) {
  AppDelegateSubscriberManager::application(application, identifier, completionHandler);
}

}  // namespace orvanta
