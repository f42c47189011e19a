/*
 * Holds a module's script name and declared events, and checks each event sent against them.
 */
#include "ModuleBridge/Module.h"

#include <algorithm>

#include "ModuleBridge/AppContext.h"

namespace orvanta {

void Module::bind(std::string scriptName, std::vector<std::string> events) {
  std::lock_guard lock(mutex_);
  scriptName_ = std::move(scriptName);
  events_ = std::move(events);
}

void Module::sendEvent(const std::string& name, ScriptDictionary body) const {
  std::string scriptName;
  {
    std::lock_guard lock(mutex_);
    // The list is empty until bind runs, so events sent before then are dropped.
    if (std::find(events_.begin(), events_.end(), name) == events_.end()) return;
    scriptName = scriptName_;
  }
  // Called with mutex_ released, so this may lead back into sendEvent without deadlock.
  if (auto context = appContext()) context->sendEvent(scriptName, name, std::move(body));
}

}  // namespace orvanta
