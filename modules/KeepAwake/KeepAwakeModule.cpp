#include "modules/KeepAwake/KeepAwakeModule.h"

#include <optional>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Exception.h"
#include "UIKit/UIApplication.h"

namespace orvanta {

namespace {

// The tag a script gets when it names none.
constexpr const char* kDefaultTag = "default";
constexpr std::size_t kMaxTagLength = 256;

std::string validTag(const std::optional<std::string>& tag, const char* function) {
  if (!tag) return kDefaultTag;
  if (tag->empty() || tag->size() > kMaxTagLength)
    throw ArgumentException(std::string("KeepAwake.") + function +
                            ": argument 1 must be a tag of 1 to 256 characters");
  return *tag;
}

}  // namespace

ModuleDefinition KeepAwakeModule::definition() {
  ModuleDefinition d;
  d.scriptName("KeepAwake");
  // All on the main queue: the application and activeTags_ live there.
  d.asyncFunction("activate",
                  [this](std::optional<std::string> tag) { activate(validTag(tag, "activate")); });
  d.asyncFunction("deactivate", [this](std::optional<std::string> tag) {
    deactivate(validTag(tag, "deactivate"));
  });
  // Asks the application, so the answer is what the screen really does.
  d.asyncFunction("isActive",
                  [] { return UIApplication::sharedApplication()->idleTimerDisabled(); });
  // The screen may sleep again once the script is gone. The bridge keeps the main queue running
  // until what the hook posts has run, and releases the module only after that.
  d.destroyHook([weak = weakFrom(this)] {
    DispatchQueue::main()->async([weak] {
      auto self = weak.lock();
      if (!self || self->activeTags_.empty()) return;
      self->activeTags_.clear();
      UIApplication::sharedApplication()->setIdleTimerDisabled(false);
    });
  });
  return d;
}

void KeepAwakeModule::activate(const std::string& tag) {
  activeTags_.insert(tag);
  UIApplication::sharedApplication()->setIdleTimerDisabled(true);
}

// Releasing a tag that is not active does nothing, so a cleanup path may run twice.
void KeepAwakeModule::deactivate(const std::string& tag) {
  if (activeTags_.erase(tag) == 0 || !activeTags_.empty()) return;
  UIApplication::sharedApplication()->setIdleTimerDisabled(false);
}

}  // namespace orvanta
