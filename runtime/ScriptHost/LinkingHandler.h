#pragma once
// Hands URL opens and web-browsing user activities to the running script as "url" events.

#include <functional>
#include <memory>

#include "Foundation/NSURL.h"
#include "Foundation/NSUserActivity.h"
#include "UIKit/UIApplication.h"

namespace orvanta {

class LinkingHandler {
 public:
  // A URL open. True when a running script host took the URL for delivery.
  static bool application(const std::shared_ptr<UIApplication>& application,
                          const std::shared_ptr<NSURL>& url,
                          const UIApplicationOpenURLOptions& options);
  // A user activity: only a web-browsing activity with a web page URL becomes a "url" event.
  // The restoration handler is not called.
  static bool application(const std::shared_ptr<UIApplication>& application,
                          const std::shared_ptr<NSUserActivity>& activity,
                          const UIUserActivityRestorationHandler& restorationHandler);

  // Whoever delivers links (a running script host) observes them here; the handler answers true
  // when any observer took the URL. Returns a token for removeObserver.
  using Observer = std::function<bool(const std::shared_ptr<NSURL>& url)>;
  static int addObserver(Observer observer);
  static void removeObserver(int token);
};

}  // namespace orvanta
