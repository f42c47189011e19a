#pragma once
// An application-event subscriber: a module's way to hear the application's life-cycle events.
// Each handler answers whether it handled the event; the defaults handle nothing.

#include <memory>
#include <optional>

#include "UIKit/UIApplication.h"

namespace orvanta {

class AppDelegateSubscriber {
 public:
  virtual ~AppDelegateSubscriber() = default;
  virtual bool application(const std::shared_ptr<UIApplication>&,
                           const std::optional<UIApplicationLaunchOptions>&) {
    return false;
  }
  virtual bool application(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>&,
                           const UIApplicationOpenURLOptions&) {
    return false;
  }
  virtual bool application(const std::shared_ptr<UIApplication>&,
                           const std::shared_ptr<NSUserActivity>&,
                           const UIUserActivityRestorationHandler&) {
    return false;
  }
  // A background URL session's events; a subscriber that does not take them calls the handler.
  virtual void application(const std::shared_ptr<UIApplication>&, const std::string& identifier,
                           const std::function<void()>& completionHandler) {
    (void)identifier;
    completionHandler();
  }
};

}  // namespace orvanta
