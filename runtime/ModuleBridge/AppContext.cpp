/*
 * Finds the frontmost view controller by following presentations from the key window's root, and
 * hands module events to the event sink.
 */
#include "ModuleBridge/AppContext.h"

#include "UIKit/UIApplication.h"
#include "UIKit/UIViewController.h"
#include "UIKit/UIWindow.h"

namespace orvanta {

std::shared_ptr<UIViewController> AppUtilities::currentViewController() const {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return nullptr;
  auto controller = window->rootViewController();
  while (controller && controller->presentedViewController())
    controller = controller->presentedViewController();
  return controller;
}

void AppContext::sendEvent(const std::string& module, const std::string& event,
                           ScriptDictionary body) const {
  NativeModuleHost::EventSink sink;
  {
    // The sink is copied under the lock and called after its release, so a sink may take a while
    // or lead to another sendEvent without deadlock.
    std::lock_guard lock(sinkMutex_);
    sink = sink_;
  }
  // Without a sink the event is dropped.
  if (sink) sink(module, event, std::move(body));
}

}  // namespace orvanta
