#pragma once
// What the script may know of the device: a model name, the operating system underneath, and
// the screen of the device profile. There is no phone hardware here, so the model says so and
// isDevice is false, as on a simulator; the system is the one the shell really runs on.

#include "ModuleBridge/Module.h"

namespace orvanta {

class DeviceModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
