/*
 * Gives an app's delegate class event forwarding by inheritance: UIKit calls the overrides, and
 * each hands its event to the subscribers.
 */
#pragma once
// The application-delegate base: takes UIKit's application-delegate role and passes each
// application event on to the subscriber manager.

#include "UIKit/UIApplication.h"
#include "UIKit/UIApplicationDelegate.h"
#include "UIKit/UIResponder.h"

namespace orvanta {

// A subclass that overrides one of these must call the base version, or the subscribers miss that
// event. Declaring one also hides the other overloads from calls made through the subclass type,
// though calls through UIApplicationDelegate still reach them.
class BridgeAppDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::optional<UIApplicationLaunchOptions>& launchOptions) override;
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::shared_ptr<NSURL>& url,
                   const UIApplicationOpenURLOptions& options) override;
  bool application(const std::shared_ptr<UIApplication>& application,
                   const std::shared_ptr<NSUserActivity>& activity,
                   const UIUserActivityRestorationHandler& restorationHandler) override;
  void application(const std::shared_ptr<UIApplication>& application, const std::string& identifier,
                   const std::function<void()>& completionHandler) override;
};

}  // namespace orvanta
