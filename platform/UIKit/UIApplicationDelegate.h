#pragma once
// The role of the object to which UIApplication hands the application's life-cycle events.
// Every event has a default, so a delegate overrides only what it handles. The three event
// handlers are overloads of application(): a class that overrides one of them must add
// `using UIApplicationDelegate::application;` (or its base's) to keep the others visible.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Foundation/NSObject.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserActivity.h"
#include "UIKit/UIApplicationLaunchOptionsKey.h"
#include "UIKit/UIApplicationOpenURLOptionsKey.h"

class UIApplication;
class UIWindow;

// Receives the objects that can restore the continued activity's state; absent for none.
using UIUserActivityRestorationHandler =
    std::function<void(std::optional<std::vector<std::shared_ptr<NSObject>>>)>;

class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = 0;

  // didFinishLaunchingWithOptions. The options are absent when nothing particular caused the
  // launch. Answering false when launched with a URL stops that URL being delivered as an open.
  virtual bool application(const std::shared_ptr<UIApplication>& application,
                           const std::optional<UIApplicationLaunchOptions>& launchOptions);
  // openURL:options:. True when the URL was handled.
  virtual bool application(const std::shared_ptr<UIApplication>& application,
                           const std::shared_ptr<NSURL>& url,
                           const UIApplicationOpenURLOptions& options);
  // continueUserActivity:restorationHandler:. True when the activity was handled.
  virtual bool application(const std::shared_ptr<UIApplication>& application,
                           const std::shared_ptr<NSUserActivity>& userActivity,
                           const UIUserActivityRestorationHandler& restorationHandler);

  // handleEventsForBackgroundURLSession:completionHandler:. The events of the background session
  // `identifier` are waiting; the completion handler is to be called once they are handled. The
  // default calls it at once.
  virtual void application(const std::shared_ptr<UIApplication>& application,
                           const std::string& identifier,
                           const std::function<void()>& completionHandler);

  virtual std::shared_ptr<UIWindow> window() const;
  virtual void setWindow(std::shared_ptr<UIWindow> window);

  virtual void applicationWillTerminate(const std::shared_ptr<UIApplication>& application);
};
