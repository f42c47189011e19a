#pragma once
// The module bridge: creates the modules the registry lists, converts and runs the script's calls
// on each function's queue, and carries events to the script.

#include <chrono>
#include <memory>
#include <vector>

#include "ModuleBridge/AppContext.h"
#include "ModuleBridge/Module.h"
#include "ModuleBridge/ModulesProvider.h"
#include "ScriptInterface/NativeModuleHost.h"

namespace orvanta {

class ModuleBridge : public NativeModuleHost {
 public:
  // A bridge over the registry's modules, in its order; no modules without a registry.
  static std::shared_ptr<ModuleBridge> create(const std::shared_ptr<ModulesProvider>& provider);

  const std::vector<NativeModuleDescription>& modules() const override { return descriptions_; }
  void call(std::size_t module, std::size_t function, ScriptArray arguments,
            SettleCallback settle) override;
  ScriptSettlement callSynchronously(std::size_t module, std::size_t function,
                                     ScriptArray& arguments) override;
  void setEventSink(EventSink sink) override;
  // Runs every destroy hook on a thread of its own, keeps the main queue running until the work
  // the hooks posted there has run, then releases the modules. Main thread; once.
  void shutdown() override { shutdown(kDestroyHookTurn); }
  // The same, giving the hooks `turn` to finish: hooks still running then are left behind with
  // their modules (reported on standard error), so shutdown never waits on stuck work.
  void shutdown(std::chrono::milliseconds turn);

  static constexpr std::chrono::milliseconds kDestroyHookTurn{750};

  const std::shared_ptr<AppContext>& appContext() const { return context_; }

 private:
  struct Entry {
    std::shared_ptr<Module> module;
    ModuleDefinition definition;
    // Of the same module, never destroyed: the calls' work refers to it by address.
    const std::weak_ptr<Module>* weakModule;
  };

  std::shared_ptr<AppContext> context_;
  std::vector<Entry> entries_;
  std::vector<NativeModuleDescription> descriptions_;
  // "Module.function", per function, never released.
  std::vector<std::vector<const std::string*>> qualifiedNames_;
};

}  // namespace orvanta
