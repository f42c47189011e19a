#pragma once

#include "ModuleBridge/Module.h"

namespace orvanta {

class SharingModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
