#pragma once
// Runs one declared function as the bridge does, on the calling thread, for a module that is
// there, and returns how the call settled.

#include <memory>
#include <string>

#include "ModuleBridge/Module.h"

namespace orvanta::testing {

class PlainModule : public Module {
 public:
  PlainModule() : Module(std::weak_ptr<AppContext>()) {}
  ModuleDefinition definition() override { return {}; }
};

inline ScriptSettlement runFunction(const FunctionDefinition& function, ScriptArray arguments,
                                    const std::string& qualifiedName = "Test.f") {
  const auto module = std::make_shared<PlainModule>();
  ScriptSettlement result;
  Promise promise([&](ScriptSettlement s) { result = std::move(s); });
  try {
    function.prepare(std::move(arguments), qualifiedName, module, promise)();
  } catch (const Exception& e) {
    std::move(promise).reject(e);
  }
  return result;
}

}  // namespace orvanta::testing
