#pragma once
// The file-system module's application-event subscriber: it keeps the completion handler that a
// background URL-session event hands the application until that session has finished. It wants
// the launch and takes no URL opens or user activities, so those reach the script.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "ModuleBridge/AppDelegateSubscriber.h"

namespace orvanta {

class FileSystemBackgroundTransferHandler : public AppDelegateSubscriber {
 public:
  bool application(const std::shared_ptr<UIApplication>&,
                   const std::optional<UIApplicationLaunchOptions>&) override {
    return true;
  }
  bool application(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>&,
                   const UIApplicationOpenURLOptions&) override {
    return false;
  }
  bool application(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSUserActivity>&,
                   const UIUserActivityRestorationHandler&) override {
    return false;
  }

  // The application's background-session event: keeps the handler until the session finishes.
  // A newer event for the same session ends the earlier batch, so its handler is called then.
  void application(const std::shared_ptr<UIApplication>&, const std::string& identifier,
                   const std::function<void()>& completionHandler) override;
  // The session finished its events: its handler is called once and dropped. Nothing happens for
  // a session that has no handler kept.
  void backgroundSessionDidFinishEvents(const std::string& identifier);
  bool hasCompletionHandler(const std::string& identifier) const;

 private:
  std::map<std::string, std::function<void()>> completionHandlers_;  // main thread only
};

}  // namespace orvanta
