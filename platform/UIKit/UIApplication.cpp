/*
 * Holds the one application object and brings events from other threads to its delegate on the
 * main queue. Each deliver method queues a block that holds the application weakly and reads the
 * delegate only when it runs, so a delegate set in between gets the event. Ending takes two steps:
 * terminateWithStatus claims the end through an atomic flag on the calling thread, then
 * terminateNow runs the hooks on the main queue, records the status and stops the run loop. The
 * other fields have no lock, which is why the accessors and setters assert the main thread.
 */
#include "UIKit/UIApplication.h"

#include <cstdio>
#include <utility>

#include "Dispatch/Dispatch.h"
#include "ProcessExit/ProcessExit.h"
#include "UIKit/UIWindowScene.h"

namespace {
// Main thread only, like everything it points to.
std::shared_ptr<UIApplication>& sharedSlot() {
  // Null until the first set or the first sharedApplication() call; being local to the function,
  // it is built when first needed.
  static std::shared_ptr<UIApplication> application;
  return application;
}
}  // namespace

UIApplication::UIApplication() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  scenes_.push_back(std::make_shared<UIWindowScene>());
}

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  auto& slot = sharedSlot();
  // An empty slot, including one cleared with setSharedApplication(nullptr), is filled with a new
  // application that has a scene but no delegate and no launch arguments.
  if (!slot) slot = std::make_shared<UIApplication>();
  return slot;
}

void UIApplication::setSharedApplication(std::shared_ptr<UIApplication> application) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  sharedSlot() = std::move(application);
}

std::shared_ptr<UIApplicationDelegate> UIApplication::delegate() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return delegate_;
}

void UIApplication::setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  delegate_ = std::move(delegate);
}

const std::vector<std::shared_ptr<UIWindowScene>>& UIApplication::connectedScenes() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return scenes_;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The constructor puts a scene in the list, and the check keeps front() from being called on an
  // empty vector, which is undefined.
  return scenes_.empty() ? nullptr : scenes_.front()->keyWindow();
}

const UILaunchArguments& UIApplication::launchArguments() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return launchArguments_;
}

void UIApplication::addLaunchOption(UIApplicationLaunchOptionsKey key,
                                    std::shared_ptr<NSObject> value) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // A second value under the same key replaces the first. The launch block in UIApplicationMain
  // copies this map, so an option added after that does not reach the launch handler.
  addedLaunchOptions_[std::move(key)] = std::move(value);
}

bool UIApplication::idleTimerDisabled() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return idleTimerDisabled_;
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  idleTimerDisabled_ = disabled;
}

void UIApplication::deliverOpenURL(std::shared_ptr<NSURL> url, UIApplicationOpenURLOptions options,
                                   std::function<void(bool)> completion) {
  auto weak = std::weak_ptr<UIApplication>(sharedAs<UIApplication>());
  DispatchQueue::main()->async([weak, url = std::move(url), options = std::move(options),
                                completion = std::move(completion)]() mutable {
    auto app = weak.lock();
    if (!app) return;
    // The local copy keeps the delegate alive through the call even if its handler replaces it
    // with setDelegate.
    auto delegate = app->delegate_;
    const bool handled = delegate && delegate->application(app, url, options);
    // Emptying the capture first means the completion is destroyed as soon as it has run, not when
    // the queue lets go of the block. This is why the lambda is mutable.
    if (auto done = std::exchange(completion, nullptr)) done(handled);
  });
}

void UIApplication::deliverUserActivity(std::shared_ptr<NSUserActivity> userActivity,
                                        UIUserActivityRestorationHandler restorationHandler,
                                        std::function<void(bool)> completion) {
  // Calling an empty std::function throws, so the delegate is given one it can call without
  // checking.
  if (!restorationHandler) restorationHandler = [](auto) {};
  auto weak = std::weak_ptr<UIApplication>(sharedAs<UIApplication>());
  DispatchQueue::main()->async([weak, userActivity = std::move(userActivity),
                                restorationHandler = std::move(restorationHandler),
                                completion = std::move(completion)]() mutable {
    auto app = weak.lock();
    if (!app) return;
    auto delegate = app->delegate_;
    const bool handled = delegate && delegate->application(app, userActivity, restorationHandler);
    if (auto done = std::exchange(completion, nullptr)) done(handled);
  });
}

void UIApplication::deliverBackgroundURLSessionEvents(std::string identifier,
                                                      std::function<void()> completionHandler) {
  auto weak = std::weak_ptr<UIApplication>(sharedAs<UIApplication>());
  DispatchQueue::main()->async(
      [weak, identifier = std::move(identifier), completionHandler = std::move(completionHandler)] {
        auto app = weak.lock();
        if (!app) return;
        // The handler receives references to the block's own captures, so a delegate that finishes
        // later must copy the completion handler.
        if (auto delegate = app->delegate_)
          delegate->application(app, identifier, completionHandler);
      });
}

bool UIApplication::terminateWithStatus(int status, ProcessEndCause cause,
                                        const std::string& line) {
  // The exchange is atomic, so when two threads race just one sees false and goes on; the other
  // leaves before writing its line or touching the exit status.
  if (terminationRequested_.exchange(true)) return false;
  if (!line.empty()) std::fprintf(stderr, "%s\n", line.c_str());
  // From here the process ends by the deadline, even if work below never returns.
  beginProcessExit(status, cause);
  auto weak = std::weak_ptr<UIApplication>(sharedAs<UIApplication>());
  DispatchQueue::main()->async([weak, status] {
    if (auto app = weak.lock()) app->terminateNow(status);
  });
  return true;
}

void UIApplication::addWillTerminateObserver(std::function<void()> observer) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // An empty function is dropped here because calling it in terminateNow would throw.
  if (observer) willTerminateObservers_.push_back(std::move(observer));
}

void UIApplication::setUnfinishedWorkStatus(int status) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The last value set wins. terminateNow reads it after the observers have run, so an observer
  // can still set it.
  unfinishedWorkStatus_ = status;
}

void UIApplication::terminateNow(int status) {
  processExitPickedUp();
  auto self = sharedAs<UIApplication>();  // a hook may drop the last other reference
  if (auto delegate = delegate_) delegate->applicationWillTerminate(self);
  // An observer may add another; it runs too, after the ones already waiting.
  while (!willTerminateObservers_.empty()) {
    // The batch is moved out before it runs, since an observer that adds another would otherwise
    // grow the vector being iterated and could invalidate the loop.
    auto observers = std::exchange(willTerminateObservers_, {});
    for (auto& observer : observers) observer();
  }
  // Only a 0 is replaced: with an unfinished status of 3, a status of 0 becomes 3 while 1 stays 1.
  // It is stored before the loop stops because UIApplicationMain reads it once run() returns.
  terminationStatus_ = status == 0 && unfinishedWorkStatus_ ? *unfinishedWorkStatus_ : status;
  RunLoop::stop();
}
