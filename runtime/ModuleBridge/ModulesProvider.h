#pragma once
// The base of the application's module registry. The bridge finds the registry by the class name
// "AppModulesProvider", creates it and reads its four lists.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "ModuleBridge/AppDelegateSubscriber.h"
#include "ModuleBridge/RuntimeName.h"
#include "ScriptInterface/ScriptValue.h"

namespace orvanta {

class AppContext;
class Module;

inline constexpr const char* kModulesProviderClassName = "AppModulesProvider";

// A class that meets the module protocol: its runtime name and how to create it.
struct ModuleClass {
  std::string name;
  std::function<std::shared_ptr<Module>(std::weak_ptr<AppContext>)> create;
};

template <class T>
ModuleClass moduleClass() {
  return {runtimeClassName<T>(), [](std::weak_ptr<AppContext> context) {
            return std::make_shared<T>(std::move(context));
          }};
}

struct ModuleEntry {
  ModuleClass moduleClass;
  // Absent: the module is known by the script name its definition declares.
  std::optional<std::string> name;
};

struct AppDelegateSubscriberClass {
  std::string name;
  std::function<std::shared_ptr<AppDelegateSubscriber>()> create;
};

template <class T>
AppDelegateSubscriberClass appDelegateSubscriberClass() {
  return {runtimeClassName<T>(), [] { return std::make_shared<T>(); }};
}

// Told when a script host has been created. This shell lists none.
class ScriptHostCreationHandler {
 public:
  virtual ~ScriptHostCreationHandler() = default;
  virtual void scriptHostDidCreate() {}
};

struct ScriptHostCreationHandlerClass {
  std::string name;
  std::function<std::shared_ptr<ScriptHostCreationHandler>()> create;
};

// What the application declares to its modules about its code-signing entitlements.
class AppCodeSignEntitlements {
 public:
  // Parses a JSON object; throws std::invalid_argument when the text is not one.
  static AppCodeSignEntitlements fromJSON(const std::string& text);
  const ScriptDictionary& values() const { return values_; }

 private:
  ScriptDictionary values_;
};

class ModulesProvider : public NSObject {
 public:
  virtual std::vector<ModuleEntry> moduleList() { return {}; }
  virtual std::vector<AppDelegateSubscriberClass> subscriberList() { return {}; }
  virtual std::vector<ScriptHostCreationHandlerClass> scriptHostCreationHandlerList() { return {}; }
  virtual AppCodeSignEntitlements codeSigningEntitlements() {
    return AppCodeSignEntitlements::fromJSON("{}");
  }
};

// Creates the application's registry by its class name; null when the application has none.
std::shared_ptr<ModulesProvider> createModulesProvider();

}  // namespace orvanta
