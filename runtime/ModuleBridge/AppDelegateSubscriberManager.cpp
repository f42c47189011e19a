/*
 * Passes application events on to a process-wide list of subscribers, in list order and on the
 * main thread. The list is filled from the modules provider on first use, and registerSubscriber
 * appends to it. Launch and user-activity events reach every subscriber, an opened URL stops at
 * the first that takes it, and a background session's completion waits until all have called their
 * handlers.
 */
#include "ModuleBridge/AppDelegateSubscriberManager.h"

#include <atomic>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/ModulesProvider.h"

namespace orvanta {

namespace {
std::vector<std::shared_ptr<AppDelegateSubscriber>>& repository() {
  // The initialiser runs once, whichever call comes first, so the provider's subscribers precede
  // any registered by hand. With no provider the list starts empty.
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
  // The call stands to the left of ||, so every subscriber hears the event; the other way round,
  // the first to handle it would silence the rest.
  for (const auto& s : subscribers())
    handled = s->application(application, launchOptions) || handled;
  return handled;
}

bool AppDelegateSubscriberManager::application(const std::shared_ptr<UIApplication>& application,
                                               const std::shared_ptr<NSURL>& url,
                                               const UIApplicationOpenURLOptions& options) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  // Order matters here: an earlier subscriber that returns true keeps the URL from the later ones.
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

void AppDelegateSubscriberManager::application(const std::shared_ptr<UIApplication>& application,
                                               const std::string& identifier,
                                               const std::function<void()>& completionHandler) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  // One copy serves both the count and the loop, so the two agree even if a subscriber registers
  // another meanwhile.
  const auto all = subscribers();
  // With nobody to call a handler, the countdown below would never finish, so the completion runs
  // here.
  if (all.empty()) {
    if (completionHandler) completionHandler();
    return;
  }
  // Shared by the subscribers' handlers; each may be called on any thread, once.
  struct Pending {
    std::atomic<std::size_t> remaining;
    std::function<void()> completion;
  };
  auto pending = std::make_shared<Pending>();
  // Set to the full count before the first call, since a subscriber may call its handler at once.
  // With three subscribers it goes 3, 2, 1, and the handler that finds 1 runs the completion, on
  // its own thread.
  pending->remaining = all.size();
  pending->completion = completionHandler;
  for (const auto& s : all) {
    // One flag per subscriber: a repeated call is ignored and does not use up another's share of
    // the count.
    auto called = std::make_shared<std::atomic<bool>>(false);
    s->application(application, identifier, [pending, called] {
      if (called->exchange(true)) return;
      if (pending->remaining.fetch_sub(1) == 1 && pending->completion) pending->completion();
    });
  }
}

void AppDelegateSubscriberManager::registerSubscriber(
    std::shared_ptr<AppDelegateSubscriber> subscriber) {
  dispatchAssertMainThread("AppDelegateSubscriberManager");
  // A subscriber added while an event is being delivered first hears the next one.
  repository().push_back(std::move(subscriber));
}

std::vector<std::shared_ptr<AppDelegateSubscriber>> AppDelegateSubscriberManager::subscribers() {
  // A copy: a subscriber may register another while it is being called.
  return repository();
}

}  // namespace orvanta
