/*
 * Supplies the answers for events a delegate does not override: the launch is accepted, URLs and
 * activities are reported as unhandled, and there is no window. The defaults still assert the main
 * thread, as the application's own accessors do.
 */
#include "UIKit/UIApplicationDelegate.h"

#include "Dispatch/Dispatch.h"

// A pure virtual destructor needs a body all the same, because derived destructors call it.
UIApplicationDelegate::~UIApplicationDelegate() = default;

bool UIApplicationDelegate::application(const std::shared_ptr<UIApplication>&,
                                        const std::optional<UIApplicationLaunchOptions>&) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // True lets UIApplicationMain go on to deliver a launch URL as an open.
  return true;
}

bool UIApplicationDelegate::application(const std::shared_ptr<UIApplication>&,
                                        const std::shared_ptr<NSURL>&,
                                        const UIApplicationOpenURLOptions&) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return false;
}

bool UIApplicationDelegate::application(const std::shared_ptr<UIApplication>&,
                                        const std::shared_ptr<NSUserActivity>&,
                                        const UIUserActivityRestorationHandler&) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return false;
}

void UIApplicationDelegate::application(const std::shared_ptr<UIApplication>&, const std::string&,
                                        const std::function<void()>& completionHandler) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  // The test matters because calling an empty std::function throws.
  if (completionHandler) completionHandler();
}

std::shared_ptr<UIWindow> UIApplicationDelegate::window() const {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  return nullptr;
}

// The window is dropped, so window() still answers null; a delegate that keeps a window overrides
// both.
void UIApplicationDelegate::setWindow(std::shared_ptr<UIWindow>) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}

void UIApplicationDelegate::applicationWillTerminate(const std::shared_ptr<UIApplication>&) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
}
