#pragma once
// The application's module registry, found by the module bridge under this class's name.

#include "ModuleBridge/ModulesProvider.h"

namespace orvanta {

class AppModulesProvider : public ModulesProvider {
 public:
  std::vector<ModuleEntry> moduleList() override;
  std::vector<AppDelegateSubscriberClass> subscriberList() override;
  std::vector<ScriptHostCreationHandlerClass> scriptHostCreationHandlerList() override;
  AppCodeSignEntitlements codeSigningEntitlements() override;
};

}  // namespace orvanta
