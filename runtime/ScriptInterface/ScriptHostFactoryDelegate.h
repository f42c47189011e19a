#pragma once
// The script host's default factory delegate: answers where the bundle is and what native
// modules the host gets. Applications subclass it.

#include <memory>

#include "Foundation/NSURL.h"
#include "ScriptInterface/DependencyProvider.h"
#include "ScriptInterface/NativeModuleHost.h"
#include "ScriptInterface/ScriptHostBridge.h"

namespace orvanta {

class ScriptHostFactoryDelegate {
 public:
  virtual ~ScriptHostFactoryDelegate() = default;

  // The bundle to run for this bridge object. The default asks bundleURL().
  virtual std::shared_ptr<NSURL> sourceURLForBridge(const ScriptHostBridge& bridge);
  // The default bundle location; none by default.
  virtual std::shared_ptr<NSURL> bundleURL();
  // The native modules the host exposes as host.modules; none by default. Called once per host,
  // on the main thread, before the bundle runs.
  virtual std::shared_ptr<NativeModuleHost> createNativeModuleHost();

  std::shared_ptr<DependencyProvider> dependencyProvider() const { return dependencyProvider_; }
  void setDependencyProvider(std::shared_ptr<DependencyProvider> provider) {
    dependencyProvider_ = std::move(provider);
  }

 private:
  std::shared_ptr<DependencyProvider> dependencyProvider_;
};

}  // namespace orvanta
