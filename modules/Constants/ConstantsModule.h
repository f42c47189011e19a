#pragma once
// What a script reads once at start: the application's name and version, the launch's session
// id, the platform, and the status bar's height on the device profile's screen.

#include <string>

#include "Foundation/NSUUID.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class ConstantsModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

 private:
  // The bridge makes the module once per launch, so this is one id per launch.
  const std::string sessionId_ = NSUUID().UUIDString();
};

}  // namespace orvanta
