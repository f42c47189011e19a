#pragma once
// Tells the script host where the bundle is: the location the host already carries, else the
// "main.jsbundle" resource inside the application package.

#include "ModuleBridge/BridgeFactoryDelegate.h"

namespace orvanta {

class HostDelegate : public BridgeFactoryDelegate {
 public:
  std::shared_ptr<NSURL> sourceURLForBridge(const ScriptHostBridge& bridge) override;
  std::shared_ptr<NSURL> bundleURL() override;
  HostDelegate() = default;
};

}  // namespace orvanta
