#include "ModuleBridge/AppDelegateSubscriberManager.h"

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/ModulesProvider.h"

namespace orvanta {

namespace {
std::vector<std::shared_ptr<AppDelegateSubscriber>>& repository() {
  static std::vector<std::shared_ptr<AppDelegateSubscriber>> subscribers = [] {
    std::vector<std::shared_ptr<AppDelegateSubscriber>> list;
    if (auto provider = createModulesProvider())
      for (const auto& subscriberClass : provider->subscriberList())
        list.push_back(subscriberClass.create());
    return list;
  }();
  return subscribers;
}
}  // namespace

bool AppDelegateSubscriberManager::application(
    const std::shared_ptr<UIApplication>& application,
    const std::optional<UIApplicationLaunchOptions>& launchOptions) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  bool handled = false;
  for (const auto& s : subscribers())
    handled = s->application(application, launchOptions) || handled;
  return handled;
}

bool AppDelegateSubscriberManager::application(const std::shared_ptr<UIApplication>& application,
                                               const std::shared_ptr<NSURL>& url,
                                               const UIApplicationOpenURLOptions& options) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  for (const auto& s : subscribers())
    if (s->application(application, url, options)) return true;
  return false;
}

bool AppDelegateSubscriberManager::application(
    const std::shared_ptr<UIApplication>& application,
    const std::shared_ptr<NSUserActivity>& activity,
    const UIUserActivityRestorationHandler& restorationHandler) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  bool handled = false;
  for (const auto& s : subscribers())
    handled = s->application(application, activity, restorationHandler) || handled;
  return handled;
}

void AppDelegateSubscriberManager::registerSubscriber(
    std::shared_ptr<AppDelegateSubscriber> subscriber) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  repository().push_back(std::move(subscriber));
}

std::vector<std::shared_ptr<AppDelegateSubscriber>> AppDelegateSubscriberManager::subscribers() {
  // A copy: a subscriber may register another while it is being called.
  return repository();
}

}  // namespace orvanta
