#pragma once
// Hosts DOM components in a web view where the platform has a web engine. This one has none, so
// the module only says so; a script checks isAvailable() before it mounts a DOM component.

#include "ModuleBridge/Module.h"

namespace orvanta {

class DomWebViewModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
