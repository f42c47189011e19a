#pragma once
// The app package's resources: "resolve" turns a resource name ("main.jsbundle",
// "fonts/Inter.ttf") into the file URL of that file inside the package. A name that would lead
// out of the package, by "..", as an absolute path or through a symbolic link, is refused.

#include <memory>

#include "Dispatch/Dispatch.h"
#include "ModuleBridge/Module.h"

namespace orvanta {

class AssetModule : public Module {
 public:
  using Module::Module;
  ModuleDefinition definition() override;

  // The file URL of the resource, or an AssetInvalidName, AssetOutsidePackage or AssetNotFound
  // exception.
  static std::string resolve(const std::string& name);

 private:
  std::shared_ptr<DispatchQueue> queue_ =
      DispatchQueue::make("net.orvanta.asset.resolve", DispatchQoS::userInitiated);
};

}  // namespace orvanta
