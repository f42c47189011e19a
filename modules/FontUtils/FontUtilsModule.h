#pragma once
// Lists the font families registered through the font loader.

#include "ModuleBridge/Module.h"

namespace orvanta {

class FontUtilsModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;
};

}  // namespace orvanta
