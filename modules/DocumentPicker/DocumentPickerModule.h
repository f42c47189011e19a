#pragma once

#include "ModuleBridge/Module.h"

namespace orvanta {

class DocumentPickerModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
