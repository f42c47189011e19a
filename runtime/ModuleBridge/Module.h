#pragma once
// The base of every native module. The bridge creates it with the app context, reads its
// definition once and keeps it until shutdown.

#include <memory>
#include <mutex>
#include <string>

#include "ModuleBridge/ModuleDefinition.h"

namespace orvanta {

class AppContext;

class Module {
 public:
  explicit Module(std::weak_ptr<AppContext> appContext) : appContext_(std::move(appContext)) {}
  virtual ~Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  virtual ModuleDefinition definition() = 0;

  // Null once the bridge has shut down.
  std::shared_ptr<AppContext> appContext() const { return appContext_.lock(); }

  // Sends an event to the script's listeners; callable from any thread. Dropped when the event is
  // not declared or the bridge has shut down.
  void sendEvent(const std::string& name, ScriptDictionary body) const;

 private:
  friend class ModuleBridge;
  void bind(std::string scriptName, std::vector<std::string> events);

  std::weak_ptr<AppContext> appContext_;
  mutable std::mutex mutex_;  // guards scriptName_ and events_
  std::string scriptName_;
  std::vector<std::string> events_;
};

}  // namespace orvanta
