#pragma once
// The base of every native module. The bridge creates it with the app context, reads its
// definition once and keeps it until shutdown.
//
// A function's closure may use its module freely: the bridge holds the module for the call's
// length and does not run a call whose module is gone. What outlives the call (a completion
// handler, work posted to another queue) holds the module weakly, through weakFrom(this), and
// does nothing once it is gone.

#include <memory>
#include <mutex>
#include <string>

#include "ModuleBridge/ModuleDefinition.h"

namespace orvanta {

class AppContext;

class Module : public std::enable_shared_from_this<Module> {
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

 protected:
  // This module, weakly and as its own type.
  template <class Self>
  std::weak_ptr<Self> weakFrom(Self* self) {
    return std::static_pointer_cast<Self>(self->shared_from_this());
  }

 private:
  friend class ModuleBridge;
  void bind(std::string scriptName, std::vector<std::string> events);

  std::weak_ptr<AppContext> appContext_;
  mutable std::mutex mutex_;  // guards scriptName_ and events_
  std::string scriptName_;
  std::vector<std::string> events_;
};

}  // namespace orvanta
