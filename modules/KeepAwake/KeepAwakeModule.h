#pragma once
// Keeps the screen on: while any tag is active the application's idle timer is off. Tags let
// independent parts of a script ask and release without undoing each other.

#include <set>
#include <string>

#include "ModuleBridge/Module.h"

namespace orvanta {

class KeepAwakeModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

 private:
  void activate(const std::string& tag);
  void deactivate(const std::string& tag);

  // Touched only on the main queue, where the application lives.
  std::set<std::string> activeTags_;
};

}  // namespace orvanta
