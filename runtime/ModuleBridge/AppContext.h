#pragma once
// What modules share of the running application: the module instances, event delivery to the
// script and the lookup of the view controller in front.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ScriptInterface/NativeModuleHost.h"

class UIViewController;

namespace orvanta {

class Module;

class AppUtilities {
 public:
  // The key window's root view controller, followed through what each presents. Main thread.
  std::shared_ptr<UIViewController> currentViewController() const;
};

class AppContext {
 public:
  const std::vector<std::shared_ptr<Module>>& modules() const { return modules_; }
  const AppUtilities& utilities() const { return utilities_; }

  void sendEvent(const std::string& module, const std::string& event, ScriptDictionary body) const;

 private:
  friend class ModuleBridge;
  std::vector<std::shared_ptr<Module>> modules_;  // written before the first call, then fixed
  AppUtilities utilities_;
  mutable std::mutex sinkMutex_;  // guards sink_
  NativeModuleHost::EventSink sink_;
};

}  // namespace orvanta
